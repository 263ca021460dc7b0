// Audio input into the rack: the engine's capture ports reach the sound-input card and the
// audio card through port buffers the rack advances once per rack block; the rack's card
// outputs are offered as record sources.

#include <algorithm>
#include <cctype>
#include <string_view>
#include <thread>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "rack/synth.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/input_converters.h"
#include "soundengine/recorders.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"

namespace {

// The card that plays the audio input through the rack.
constexpr std::string_view kSoundInLibrary = "SPSOUNDINCARD1LIB.DLL";

// The scratch for summing ports; far above any card block.
constexpr int32_t kInputScratchFloats = 16384;

TSPAudioInputBlock PortBlock(float* Buffer, int32_t Floats, int32_t Port)
{
    return {Buffer, Floats, Floats * int32_t(sizeof(float)), nullptr, Port};
}

// Equal ignoring case and surrounding blanks, without a copy: the audio thread asks.
bool SameName(std::string_view a, std::string_view b)
{
    const auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    return std::ranges::equal(trim(a), trim(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool rack::CardView::IsAudioPlayingCard() const { return SameName(record_.LibraryName, rack::kAudioCardLibraryName); }

bool rack::CardView::IsAudioChannelCard() const
{
    const TDSPPLuginX* card = record_.Card();
    return card && card->IsAudioChannelCard();
}

bool rack::CardView::GetAudioInputBuffers(int32_t Block, int32_t Channel, song::AudioInputBuffers& Buffers)
{
    // The channel cards' strips, and the master's own input that frozen tracks play into; every
    // other card gives none.
    TDSPPLuginX* card = record_.Card();
    if (!card) return false;
    Buffers.First = card->GetTrackAudioBuffers(Block, Channel, Buffers.Left, Buffers.Right);
    Buffers.Frames = card->Frames();
    return Buffers.Left && Buffers.Right;
}

void rack::CardView::ChannelStripGains(int32_t Channel, float& Left, float& Right) const
{
    Left = Right = 1.0f;
    if (const TDSPPLuginX* card = record_.Card()) card->ChannelStripGains(Channel, Left, Right);
}

void TSynth::SetAudioInputEnabled(bool Enabled)
{
    if (Enabled == AudioInputEnabled) return;
    std::unique_ptr<TInPortBuffers> fresh;
    if (Enabled) {
        fresh = std::make_unique<TInPortBuffers>(EngineClient);
        fresh->SetInfo(*Info);
        fresh->Rebuild();
        if (InputScratch.empty()) InputScratch.assign(size_t(kInputScratchFloats), 0.0f);
    }
    // Swapped under the lock for the render and by pointer for the capture, and freed once no
    // capture write still uses it: the sound plays on, and neither side sees a freed set.
    {
        std::lock_guard lock(GlobalSection);
        std::swap(InputBuffers, fresh);
        CaptureBuffers.store(InputBuffers.get());
        AudioInputEnabled = Enabled;
    }
    while (CaptureWrites.load() != 0)
        std::this_thread::yield();
}

void TSynth::FeedInputPorts(const TSPAudioInputBlock& Block)
{
    if (Destroying) return;
    // Counted before the set is read, so that a swap that missed the count finds it raised.
    CaptureWrites.fetch_add(1);
    if (TInPortBuffers* buffers = CaptureBuffers.load()) buffers->WriteInput(Block);
    CaptureWrites.fetch_sub(1);
}

void TSynth::AddInputPort(const rack::InputRequest& Request, int32_t Buffer, bool First)
{
    if (First) {
        TSPAudioInputBlock block = PortBlock(Request.Buffer, Request.Floats, Buffer);
        InputBuffers->ReadPort(block);
        return;
    }
    const int32_t n = std::min(Request.Floats, int32_t(InputScratch.size()));
    TSPAudioInputBlock block = PortBlock(InputScratch.data(), n, Buffer);
    InputBuffers->ReadPort(block);
    for (int32_t i = 0; i < n; ++i)
        Request.Buffer[i] += InputScratch[size_t(i)];
}

void TSynth::FillSoundInput(const rack::InputRequest& Request)
{
    const int32_t ports = InputBuffers ? InputBuffers->PortCount() : 0;
    if (!AudioInputEnabled || ports <= 0) {
        std::fill_n(Request.Buffer, Request.Floats, 0.0f);
        return;
    }
    if (Request.Port > 0) {
        AddInputPort(Request, (Request.Port - 1) % ports, true);
        return;
    }
    for (int32_t p = 0; p < ports; ++p)
        AddInputPort(Request, p, p == 0);
}

std::string TSynth::AudioInputPortName(int32_t Port) const { return AudioInPortName(EngineClient, Port); }

bool TSynth::HasSoundInputCard()
{
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (SameName(Cards.RecordAt(i)->LibraryName, kSoundInLibrary)) return true;
    return false;
}

void TSynth::FillAudioTrackInput(const rack::InputRequest& Request, const TDSPPLuginX& Card)
{
    const int32_t ports = InputBuffers ? InputBuffers->PortCount() : 0;
    const song::SongCard* view = nullptr;
    for (int32_t i = 0; i < Cards.Count() && !view; ++i)
        if (Cards.CardAt(i) == &Card) view = &Cards.RecordAt(i)->View;
    if (!AudioInputEnabled || ports <= 0 || !view || !Sequencer) {
        std::fill_n(Request.Buffer, Request.Floats, 0.0f);
        return;
    }
    // Which buffers the armed audio tracks of this card name; port 0 names them all.
    TSequencerTracks& tracks = Sequencer->Tracks();
    const auto named = [&](int32_t buffer) {
        for (int32_t i = 0; i < tracks.Count(); ++i) {
            const TSequencerTrack* t = tracks.GetTrack(i);
            if (t->Plugin != view || !t->IsAudioRecordTrack()) continue;
            if (t->InPort <= 0 || (t->InPort - 1) % ports == buffer) return true;
        }
        return false;
    };
    bool first = true;
    for (int32_t p = 0; p < ports; ++p) {
        if (!named(p)) continue;
        AddInputPort(Request, p, first);
        first = false;
    }
    if (first) std::fill_n(Request.Buffer, Request.Floats, 0.0f);
}

void TSynth::FillRecordSources(TXRecordSources* List, void* Data)
{
    auto& rack = *static_cast<TSynth*>(Data);
    const bool sides = IniReadBool(rack::kAudioRecordSection, "SHOWLEFTRIGHT", false);
    const auto cut = [](std::string s) { return s.substr(0, std::min(s.size(), kRecordSourceNameLength)); };
    for (size_t e = 0; e < rack.Cards.OutputIndex.size(); ++e) {
        const TRizudUdivList::OutputEntry entry = rack.Cards.OutputIndex[e];
        if (entry.Card < 0 || entry.Card >= rack.Cards.Count()) continue;
        const TRizudUdivRecord& record = *rack.Cards.RecordAt(entry.Card);
        const TDSPPLuginX* card = record.Card();
        if (!card || entry.Port < 0 || size_t(entry.Port) >= card->AudioOutputs.size()) continue;
        std::string caption = fnd::TrimBlanks(record.Caption);
        if (caption.empty()) caption = card->EffectName;
        if (caption.empty()) caption = "Plugin?";
        const std::string name = cut(caption + " - Out" + std::to_string(entry.Port + 1));
        const auto index = int16_t(e);
        if (!sides) {
            List->push_back({index, name, 0, 2});
            continue;
        }
        List->push_back({index, cut(name + " Stereo"), 0, 2});
        List->push_back({index, cut(name + " Left"), 1, 2});
        List->push_back({index, cut(name + " Right"), 2, 2});
    }
}

void TSynth::ApplyRateToCards()
{
    std::lock_guard lock(GlobalSection);
    ForEveryCard([this](TDSPPLuginX& card) {
        card.SetInfo(*Info);
        card.BeginUpdate(false);
        card.ApplyAllParameters(false);
        card.EndUpdate(false);
    });
}

bool TSynth::UpdateSampleRate(int32_t ProjectRate)
{
    const TSPPortTable* out = EngineClient && EngineClient->Ports ? EngineClient->Ports->AudioOut : nullptr;
    engine::ClientSuspension pause(EngineClient);
    std::lock_guard lock(GlobalSection);
    if (!out || !out->Format || out->Format->nSamplesPerSec == 0) {
        ShowErrorMessage("Error adjusting samplerate , the format was nil \nYou may need to restart the program ...");
        return false;
    }
    ApplySampleRate(ProjectRate, int32_t(out->Format->nSamplesPerSec));
    return true;
}

void TSynth::RegisterAudioCallback() { SetAudioCallbackActive(true); }
void TSynth::UnregisterAudioCallback() { SetAudioCallbackActive(false); }
