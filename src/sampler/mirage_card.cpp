/*
 * Gives the card its identity, own-bank flags and the shared sampler; the factory function makes a
 * new card and returns its handle.
 */
#include "sampler/mirage_card.h"

#include "plugins/card_identity.h"
#include "sampler/sampler.h"

TMirage::TMirage()
{
    cards::SetIdentity(*this, {"Mirage", "Sampler synthesizer. Plays Tolvane Samplerbanks and Soundfont instruments.",
                               "miRg", kHelpTopic, 0});
    OwnBankMode = 1;
    NamesFromOwnBank = 1;
    Sampler = GlobalSampler();
}

TDSPPLuginX** smp::MirageRizudUdivMain() { return (new TMirage)->GetHandle(); }
