#include "sampler/mirage_card.h"

#include "sampler/sampler.h"

TMirage::TMirage()
{
    EffectName = ProductString = "Mirage";
    Description = "Sampler synthesizer. Plays Tolvane Samplerbanks and Soundfont instruments.";
    SetUniqueId('m', 'i', 'R', 'g');
    Version = 1;
    HelpContext = kHelpTopic;
    OwnBankMode = 1;
    NamesFromOwnBank = 1;
    Sampler = GlobalSampler();
}

TDSPPLuginX** smp::MirageRizudUdivMain() { return (new TMirage)->GetHandle(); }
