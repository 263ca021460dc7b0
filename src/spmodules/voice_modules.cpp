/*
 * Sums the voices of a polyphonic signal into one block and detects released voices that have gone
 * silent. While the design is compiled, the combiner's CollectProcessors gives each voice's engine
 * its own list of upstream routines; at run time CombineVoices runs those lists voice by voice and
 * adds up the results. SetInfo has to allocate the sum block before GetOutputPointer can hand it
 * out. The reduction has no output: AttachVoices binds its engines to the watched signal, and
 * CheckVoices then counts silence and returns a bit mask without ending a voice itself. Both
 * depend on the VoiceManager for the state of the voices.
 */
#include "spmodules/voice_modules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/design_voices.h"
#include "dsp/float4.h"
#include "foundation/hot_code.h"
#include "foundation/stream_helpers.h"

namespace {

constexpr int32_t kLongestTimeout = 10000;
// The counter grows by this much for every silent sample of a check.
constexpr float kSilenceStep = 10.0f;
constexpr uint8_t kSinkBoxStyle = 2;

} // namespace

// The routine stores this engine's address, so the engine must not move; CreateEngine keeps it
// behind a unique_ptr.
TDSPVoiceCombiner::TDSPVoiceCombiner() { BlockRoutine = {&RunList, this}; }

TLV_HOT void TDSPVoiceCombiner::RunList(TDSPControl& Self)
{
    for (const TRTProcEntry& e : static_cast<TDSPVoiceCombiner&>(Self).List)
        e.Routine();
}

TSPVoiceCombiner::TSPVoiceCombiner()
    : FRoutine(*this, [](TSPBAse& M) { static_cast<TSPVoiceCombiner&>(M).CombineVoices(); })
{
    SetPortCounts(2, 1);
    Input(0).Name = "In";
    Input(0).Label = "In";
    Input(0).Description = "Source of a polyphonic signal";
    Input(1).Name = "Max";
    Input(1).Label = "Max";
    Input(1).Description = "Max processable voices. Put knob so user can choose to save CPU.";
    Output(0).Name = "Out";
    Output(0).Label = "O";
    Output(0).Description = "Polyphonic signal combined";
    Name = "VoiceCombiner";
    Caption = "VC";
    Description = "Processes the inputs for each voice and adds the results together. \r\nIf the inputs are not "
                  "Polyphonic, then the result will be a sum of \r\nthe same signal";
    HelpContext = 1180;
}

void TSPVoiceCombiner::SetInfo(TDSPRateInfo& Record)
{
    TSignalProcessor::SetInfo(Record);
    const int32_t n = 2 * dsp::OwnBlockSamples(*Info);
    float* p = FCombined.Allocate(n);
    // Clears the size the block reports rather than n, so a reader that comes before the first sum
    // gets silence.
    std::memset(p, 0, size_t(FCombined.Samples()) * sizeof(float));
}

void TSPVoiceCombiner::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPVoiceCombiner>(); }

// The cast holds because CreateEngine makes no other kind of engine here. A voice without an
// engine gives null, which callers must check.
TLV_HOT TDSPVoiceCombiner* TSPVoiceCombiner::CombinerEngine(int16_t Voice) const
{
    return static_cast<TDSPVoiceCombiner*>(Engine(Voice));
}

int32_t TSPVoiceCombiner::TotalVoices() const { return VoiceManager ? VoiceManager->Polyphony : VoiceCount; }

// The combined sum is computed every block whenever something feeds it, also from a source
// that only pushes its values (a note's velocity).
bool TSPVoiceCombiner::MarkLive(int16_t Output, bool Region)
{
    // Region is ignored and true passed on, since what feeds the combiner belongs to the voices'
    // side whoever asks.
    bool live = TSignalProcessor::MarkLive(Output, true);
    if (!Disabled && !Input(0).Connections.empty()) live = true;
    Live = live;
    CachedResult = live;
    // Not run, its block is still read by what it fed: that must hear silence, not the last
    // block it summed before its source went.
    if (!live && FCombined.Data()) std::memset(FCombined.Data(), 0, size_t(FCombined.Samples()) * sizeof(float));
    // With Max connected, the limit is left to the values pushed into that input.
    if (Input(1).Connections.empty()) SetMaxVoices(TotalVoices());
    return live;
}

// The base's answer is dropped: a connected input 0 is enough, matching the condition in MarkLive,
// so a source that only pushes values counts too.
bool TSPVoiceCombiner::MarkCriticalInputs(int16_t Output)
{
    TSignalProcessor::MarkCriticalInputs(Output);
    return !Disabled && !Input(0).Connections.empty();
}

void TSPVoiceCombiner::SetMaxVoices(int32_t Count)
{
    // With 8 voices, a Count of 20 becomes 8 and a Count of 0 becomes 1. The inner max keeps the
    // upper bound from falling below the lower one when VoiceCount is 0, which std::clamp does not
    // allow.
    MaxVoices = int16_t(std::clamp<int32_t>(Count, 1, std::max<int32_t>(VoiceCount, 1)));
    if (VoiceManager) VoiceManager->SetActiveVoices(MaxVoices);
}

void TSPVoiceCombiner::ResetInputValue(int16_t Input)
{
    TSignalProcessor::ResetInputValue(Input);
    // Without this the last pushed values would go on being added to every block.
    if (Input == 0) FHeld.fill(0.0f);
    if (Input == 1) SetMaxVoices(TotalVoices());
}

void TSPVoiceCombiner::NonCriticalInputChanged(TSPPushRecord& Record)
{
    if (Record.Input == 1) {
        TSPBAse::NonCriticalInputChanged(Record);
        // Rounds to the nearest whole voice, so a knob at 3.6 allows 4; SetMaxVoices then limits
        // the result.
        SetMaxVoices(int32_t(std::lrint(Record.Value)));
        return;
    }
    // The bounds guard the FHeld index; a push outside them goes to the base class.
    if (Record.Input == 0 && Record.Voice >= 0 && Record.Voice < spm::kMaxVoices) {
        FHeld[size_t(Record.Voice)] = Record.Value;
        return;
    }
    TSignalProcessor::NonCriticalInputChanged(Record);
}

// Answers for voice 0 only, as all voices share one sum. The caller's List gets at most the
// combiner's own routine, while everything upstream goes into the engines' lists. With a
// VoiceCount of 4, the source of a live input is therefore asked four times, once for each voice
// and list.
bool TSPVoiceCombiner::CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                                         int16_t Voice)
{
    if (!Active || Voice != 0) return false;
    if (Live && VisitOrder < 0) VisitOrder = Counter++;
    TSPVisit* visit = FCollectVisits.At(Output, Voice);
    if (!visit) return false;
    // The search has come back here through a loop upstream; answering at once ends the recursion.
    if (visit->Visiting) return true;
    // A further consumer gets the stored result and adds nothing, so the sum does not enter the
    // lists twice.
    if (visit->Count > 0) return visit->Result;
    visit->Count = 1;
    if (Live) {
        TDSPRoutine r;
        if (GetProcessMethod(r, 0)) List.push_back({r, this, false});
    }
    bool result = false;
    for (const auto& in : Inputs) {
        if (!in.Connected || !in.LiveCritical || in.Connections.empty()) continue;
        const TSPConnection& c = in.Connections.front();
        if (!c.ResolvedModule) continue;
        for (int16_t v = 0; v < VoiceCount; ++v) {
            TDSPVoiceCombiner* e = CombinerEngine(v);
            if (!e) continue;
            e->List.clear();
            visit = FCollectVisits.At(Output, Voice);
            visit->Visiting = true;
            const bool hit = c.ResolvedModule->CollectProcessors(this, c.ResolvedPort, Counter, e->List, v);
            visit = FCollectVisits.At(Output, Voice);
            visit->Visiting = false;
            // This voice has nothing to run, so its list is left empty and does not count towards
            // the result.
            if (!hit && e->List.empty()) continue;
            FinishProcessList(e->List, v);
            result = true;
        }
    }
    visit = FCollectVisits.At(Output, Voice);
    visit->Result = result;
    return result;
}

bool TSPVoiceCombiner::GetProcessMethod(TDSPRoutine& Method, int16_t Voice)
{
    if (Voice != 0) return false;
    Method = FRoutine.Routine();
    return true;
}

// The same block is given for whichever voice asks, because the sum no longer belongs to one.
bool TSPVoiceCombiner::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    if (Output != 0 || !Active || !FCombined.Data()) return false;
    Pointer = FCombined.Data();
    return true;
}

TLV_HOT void TSPVoiceCombiner::CombineVoices()
{
    float* out = FCombined.Data();
    const int32_t n = std::min(Info->BlockLength, FCombined.Samples());
    std::memset(out, 0, size_t(n) * sizeof(float));
    const bool pulled = Input(0).LiveCritical;
    // Voices from this number on are neither run nor added, which is how Max saves CPU.
    const int16_t last = std::min<int16_t>(MaxVoices, VoiceCount);
    for (int16_t v = 0; v < last; ++v) {
        // A finished voice is skipped before its list runs, so it costs nothing. The comparison
        // with kDesignVoiceCount keeps the index inside the manager's table.
        if (VoiceManager && v < kDesignVoiceCount && VoiceManager->Voices[size_t(v)]->Finished) continue;
        TDSPVoiceCombiner* e = CombinerEngine(v);
        if (!e) continue;
        // Must come before the input is read, since the list computes this voice's signal for the
        // current block.
        e->BlockRoutine();
        // Four at a time: at -O2 a plain loop over two buffers stays one addition per sample.
        // Each sample reads its input before it is written, as the plain loop does.
        if (pulled) {
            if (const float* in = e->Inputs[0])
                dsp::Lanes(n, [&](auto L, int32_t i) { L.Put(out + i, L.Get(out + i) + L.Get(in + i)); });
            continue;
        }
        // A pushed value counts as a constant signal: voices holding 0.5, 0.25 and 0.25 give 1.0
        // in every sample.
        const float held = FHeld[size_t(v)];
        dsp::Lanes(n, [&](auto L, int32_t i) { L.Put(out + i, L.Get(out + i) + held); });
    }
}

TSPVoiceReduction::TSPVoiceReduction()
{
    SetPortCounts(1, 0);
    Input(0).Name = "Input";
    Input(0).Label = "In";
    Input(0).Description =
        "Voice off detection . Connect this to envelope outputs to turn voices off upon envelope completion";
    Name = "Voice Reduction";
    Caption = "VR";
    Description = "When the input signal reaches zero , the voice is turned off . If there are many VR processors , "
                  "then the voice will only turn off when they have all detected a zero signal . Normally this gets "
                  "connected to envelope signals . The signal is not changed .";
    HelpContext = 1179;
    MultiVoice = true;
    MultiVoiceToggleAllowed = false;
    ShowVoiceLamp = false;
    BoxStyle = kSinkBoxStyle;
}

void TSPVoiceReduction::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    VoiceTimeout = std::clamp(VoiceTimeout, 1, kLongestTimeout);
}

bool TSPVoiceReduction::AttachVoices()
{
    TSPIOPort& in = Input(0);
    if (in.Connections.empty() || Disabled) return false;
    TSPBAse* source = in.Connections[0].Module;
    int16_t port = in.Connections[0].Port;
    // The source variable goes in as the direct neighbour and comes back as the module that really
    // delivers the signal, for instance behind a switch. On failure nothing has been bound yet.
    if (!source || !source->GetLiveSource(source, port, VoiceCount)) return false;
    in.Connected = true;
    in.Connections[0].ResolvedModule = source;
    in.Connections[0].ResolvedPort = port;
    for (int16_t v = 0; v < VoiceCount; ++v) {
        const float* pointer = nullptr;
        // Each engine gets its own voice's pointer; CheckVoices passes over engines whose pointer
        // is null.
        if (TDSPControl* e = Engine(v); e && source->GetOutputPointer(pointer, port, v)) e->Inputs[0] = pointer;
    }
    ResolvedOutput = port;
    return true;
}

uint32_t TSPVoiceReduction::CheckVoices()
{
    uint32_t detected = 0;
    if (!VoiceManager) return detected;
    const int32_t active = std::clamp(VoiceManager->ActiveVoices, 1, kDesignVoiceCount);
    for (int16_t v = 0; v < active; ++v) {
        const TSPVoice& voice = *VoiceManager->Voices[size_t(v)];
        TDSPControl* e = Engine(v);
        // Only a released voice is examined, so a held note whose envelope rests at zero is not
        // reported.
        if (voice.Finished || voice.Status != kVoiceReleased || !e || !e->Inputs[0]) continue;
        for (int32_t i = 0; i < Info->BlockLength; ++i) {
            if (e->Inputs[0][0] != 0.0f) {
                e->OutputValue = 0.0f;
                continue;
            }
            // OutputValue serves as the silence counter and lasts from one check to the next. It
            // is tested before it grows: with a timeout of 10 it reads 0, 10 and 20 on successive
            // silent steps, and the third sets the voice's bit.
            if (e->OutputValue > float(VoiceTimeout)) detected |= 1u << v;
            e->OutputValue += kSilenceStep;
        }
    }
    return detected;
}

void TSPVoiceReduction::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    // Earlier streams do not hold this field; reading it anyway would take bytes that belong to
    // whatever follows. The timeout then keeps its present value.
    if (spm::VersionAtLeast(Version, "1.63")) VoiceTimeout = ReadInt32(Stream);
}

void TSPVoiceReduction::WriteDataToStream(TStream& Stream)
{
    TSPAlwaysCritical::WriteDataToStream(Stream);
    WriteInt32(Stream, VoiceTimeout);
}

void TSPVoiceReduction::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // The fraction is cut off, so 12.7 becomes 12. The range is enforced in PropertiesChanged, not
    // here.
    if (!P.empty()) VoiceTimeout = int32_t(P[0].Value);
}
