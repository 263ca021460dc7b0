// What the song asks of the rack's cards: audio files for the audio cards, a track's editor and
// the chase into an audio event.
#include <mutex>

#include "foundation/global_section.h"
#include "rack/audio_card.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "sampler/melodrum.h"
#include "sampler/multi_channel_synth.h"
#include "song/sequencer.h"

void TSynth::GiveAudioFiles(TDSPPLuginX& Card)
{
    if (auto* audio = dynamic_cast<TAudioCard*>(&Card); audio && Sequencer) audio->OpenRepository(Sequencer->AudioFiles);
}

void TSynth::AudioFilesChanged()
{
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* card = Cards.CardAt(i)) GiveAudioFiles(*card);
}

void TSynth::ShowPluginEditor(int32_t Number, int32_t Channel)
{
    TRizudUdivRecord* record = GetCardRecordById(Number);
    TDSPPLuginX* card = record ? record->Card() : nullptr;
    if (!card) return;
    if (auto* multi = dynamic_cast<TMIDIMultiChannelSynth*>(card)) {
        smp::ShowMelodrumChannel(*multi, Channel);
        if (card->Editor) return;
    }
    if (record->Panel)
        static_cast<TRizudUdivPanel*>(record->Panel)->OpenEditor(-1);
    else if (card->HasEditor())
        card->ShowEditor();
}

void TSynth::ShowControllerMap(int32_t Number)
{
    TRizudUdivRecord* record = GetCardRecordById(Number);
    if (TDSPPLuginX* card = record ? record->Card() : nullptr) card->ShowControllerMap();
}

void TSynth::SeekCard(song::SongCard* Card, int32_t Ms)
{
    for (int32_t i = 0; i < Cards.Count(); ++i) {
        TRizudUdivRecord* record = Cards.RecordAt(i);
        if (&record->View != Card) continue;
        if (auto* audio = dynamic_cast<TAudioCard*>(record->Card())) {
            // The chased note waits in the card's queue for the next block: started now, under
            // the lock that keeps the block out, it is the voice the offset moves.
            std::lock_guard lock(GlobalSection);
            audio->FlushMidiQueue();
            audio->SetStartOffset(Ms);
        }
        return;
    }
}
