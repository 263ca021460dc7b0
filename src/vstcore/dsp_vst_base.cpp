/*
 * Connects a host's table of C callbacks to a plug-in object and answers the host's general
 * requests. The bridge functions find the object behind the handle, set the floating-point control
 * word for the call and stop exceptions at the border. Dispatcher requests and parameter calls go
 * through WithDesign, with a second path for when the design cannot be had; a parameter set then
 * is queued and applied later by SetLateParameters. The rest turns MIDI into card events, follows
 * the host's tempo and sample rate, and sizes and clears the sample rings.
 */
#include "vstcore/dsp_vst_base.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "foundation/streams.h"
#include "plugins/param_display.h"

namespace {

intptr_t DispatcherBridge(AEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    // Many hosts hand over a list at every block, most often an empty one: taken as it is, with
    // no switch of the control word and no lock. What waits from earlier plays before the next
    // block all the same.
    if (Opcode == effProcessEvents && Effect && Ptr && static_cast<const VstEvents*>(Ptr)->numEvents <= 0) return 1;
    vst::HostCallGuard fpu(vst::kCoreControlWord);
    TDSPVSTBase* self = Effect ? TDSPVSTBase::Of(Effect) : nullptr;
    if (!self) return 0;
    try {
        if (Opcode == effClose) {
            {
                // The claim is a member of the object, so this lock must be released before the
                // object is deleted; the inner block sees to that.
                const std::lock_guard claim(self->Claim);
                self->CloseEditor();
            }
            // The host's handle ends here: the object goes with it.
            std::unique_ptr<TDSPVSTBase> owned(self);
            // The object is deleted on the way out, so nothing after this may use self.
            return 1;
        }
        // The events take the design as the audio call does, and hold what they cannot play.
        if (Opcode == effProcessEvents) return self->Dispatch(Opcode, Index, Value, Ptr, Opt);
        // One callable serves both ways, so the answer is worked out alike whether the design is
        // had at once or waited for.
        const auto call = [&] { return self->Dispatch(Opcode, Index, Value, Ptr, Opt); };
        // An answer the audio thread asked for waits for the editor, as it did under the lock.
        return self->WithDesign(call, [&] {
            const std::lock_guard claim(self->Claim);
            return call();
        });
    } catch (...) {
        // The caller is a C interface that cannot take an exception; a failed request reads as not
        // handled.
        return 0;
    }
}

// Differs from the replacing entry below only in the last argument to ProcessAudio. An exception
// ends the block without a word to the host.
void ProcessBridge(AEffect* Effect, float** Inputs, float** Outputs, int32_t Frames)
{
    vst::HostCallGuard fpu(vst::kAudioControlWord);
    try {
        TDSPVSTBase::Of(Effect)->ProcessAudio(Inputs, Outputs, Frames, false);
    } catch (...) {
    }
}

void ProcessReplacingBridge(AEffect* Effect, float** Inputs, float** Outputs, int32_t Frames)
{
    vst::HostCallGuard fpu(vst::kAudioControlWord);
    try {
        TDSPVSTBase::Of(Effect)->ProcessAudio(Inputs, Outputs, Frames, true);
    } catch (...) {
    }
}

void SetParameterBridge(AEffect* Effect, int32_t Index, float Value)
{
    vst::HostCallGuard fpu(vst::kCoreControlWord);
    try {
        TDSPVSTBase::Of(Effect)->HostSetParameter(Index, Value);
    } catch (...) {
    }
}

float GetParameterBridge(AEffect* Effect, int32_t Index)
{
    vst::HostCallGuard fpu(vst::kCoreControlWord);
    try {
        return TDSPVSTBase::Of(Effect)->HostGetParameter(Index);
    } catch (...) {
        // The same value HostGetParameter gives for an index that is not valid.
        return 0.0f;
    }
}

// " ReceiveVstEvents" becomes "receivevstevents". A null pointer and a text of only spaces and
// tabs both give an empty string.
std::string TrimmedLower(const char* Text)
{
    std::string s = Text ? Text : "";
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    s = s.substr(a, s.find_last_not_of(" \t") - a + 1);
    // std::tolower is undefined for negative values, so the characters are taken as unsigned.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

TDSPVSTBase::TDSPVSTBase() : Rate(MakeRateInfo(kDefaultSampleRate, kDefaultSampleRate / 1000))
{
    // Info points into this very object, as do the handle and the MIDI callback below, so the
    // object must stay at one address for its whole life.
    Info = &Rate;
    FEffect.magic = kEffectMagic;
    FEffect.object = this;
    FEffect.dispatcher = &DispatcherBridge;
    FEffect.process = &ProcessBridge;
    FEffect.processReplacing = &ProcessReplacingBridge;
    FEffect.setParameter = &SetParameterBridge;
    FEffect.getParameter = &GetParameterBridge;
    FEffect.ioRatio = 1.0f;
    MidiHandler.OnEvent = [this](const TMidiDecodedEvent& Event, int32_t) { HandleMidiEvent(Event); };
}

TDSPVSTBase::~TDSPVSTBase()
{
    SetNumInputs(0);
    SetNumOutputs(0);
}

void TDSPVSTBase::SetAudioMaster(VstHostCallback Master)
{
    FMaster = Master;
    // The counts are cleared before the test, so a null Master resets them too but leaves inputs,
    // outputs and flags alone.
    FEffect.numPrograms = 0;
    FEffect.numParams = 0;
    if (!Master) return;
    SetNumInputs(0);
    SetNumOutputs(0);
    // An assignment, not an addition: flags set earlier, such as the one for a synth, are lost and
    // must be set after this call.
    FEffect.flags = effFlagsCanReplacing;
    FEffect.uniqueID = FourCC('K', 'v', '2', 't');
}

void TDSPVSTBase::HostSetParameter(int32_t Index, float Value)
{
    WithDesign(
        [&] {
            if (ValidParameter(Index)) SetParameterNormalized(Index, Value);
        },
        [&] {
            // A full queue drops the newest value, as every queue of the audio side does.
            if (LateParameters.Push({Index, Value})) {
                // Raised after the push, so whoever sees the flag finds the value in the queue.
                LatePending.store(true, std::memory_order_release);
                MarkAudioSteps(vst::kStepLateValues);
            }
        });
}

float TDSPVSTBase::HostGetParameter(int32_t Index)
{
    // Refused while the editor rebuilds the design: nothing there can be read then.
    return WithDesign([&] { return ValidParameter(Index) ? GetParameterNormalized(Index) : 0.0f; },
                      [] { return 0.0f; });
}

void TDSPVSTBase::SetLateParameters()
{
    // Cleared before the queue is emptied: a value pushed meanwhile raises it again. Cleared
    // afterwards, it could hide a value that came in after the last Pop.
    LatePending.store(false, std::memory_order_relaxed);
    vst::LateParameter p;
    // The index is checked here and not when it was queued, because the check reads the design,
    // which the queueing side did not hold.
    while (LateParameters.Pop(p))
        if (ValidParameter(p.Index)) SetParameterNormalized(p.Index, p.Value);
}

std::string TDSPVSTBase::HelpFilePath() const
{
    // Asked for only when help is shown: the data folder is not touched at load.
    return GetDataFolder() + "help/" + std::filesystem::path(OwnPath).stem().string() + ".chm";
}

intptr_t TDSPVSTBase::Text(void* Ptr, const std::string& Value)
{
    if (!Ptr) return 0;
    // Longer text is cut to kHostTextLength bytes and a zero follows, so the host's buffer must
    // hold one byte more than that.
    const size_t n = std::min(Value.size(), vst::kHostTextLength);
    std::memcpy(Ptr, Value.data(), n);
    static_cast<char*>(Ptr)[n] = 0;
    return 1;
}

// Runs one host request and answers 0 for opcodes it does not know. Exceptions may leave it: the
// bridge that calls it catches them.
intptr_t TDSPVSTBase::Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    switch (Opcode) {
    case effSetProgram:
        SetProgram(int32_t(Value));
        return 0;
    case effGetProgram:
        return CurrentProgram;
    case effSetProgramName:
        if (ValidProgram(CurrentProgram) && Ptr) SetProgramName(CurrentProgram, static_cast<const char*>(Ptr));
        return 0;
    case effGetProgramName:
        return Text(Ptr, GetProgramName(CurrentProgram));
    case effGetProgramNameIndexed:
        if (Index < 0 || Index >= ProgramCount || !ValidProgram(Index)) {
            // The buffer is emptied as well, so a host that ignores the answer does not show an
            // old name.
            Text(Ptr, {});
            return 0;
        }
        return Text(Ptr, GetProgramName(Index));
    case effCopyProgram: {
        const int32_t n = int32_t(Value);
        if (!ValidProgram(n) || !ValidProgram(CurrentProgram)) return 0;
        // The current program is the source and Value names the target.
        Programs[size_t(n)] = Programs[size_t(CurrentProgram)];
        return 1;
    }
    case effBeginSetProgram:
    case effEndSetProgram:
        return 1;
    case effGetParamName:
    case effGetParamLabel:
        if (!ValidParameter(Index)) return 0;
        return Text(Ptr, ParamInfo(Index).Name);
    case effGetParamDisplay: {
        if (!ValidParameter(Index)) return 0;
        const TParamInfo& info = ParamInfo(Index);
        std::string text;
        FormatParamValue(info.Kind, text, GetParameter(Index), info.Min, info.Max);
        return Text(Ptr, text);
    }
    case effGetEffectName:
    case effGetProductString:
        return Text(Ptr, EffectName);
    case effGetVendorString:
        return Text(Ptr, VendorString);
    case effGetVendorVersion:
        return Version;
    case effGetVstVersion:
        return vst::kVstVersion;
    case effGetPlugCategory:
        return FEffect.flags & effFlagsIsSynth ? vst::kPlugCategSynth : vst::kPlugCategEffect;
    case effCanDo: {
        const std::string what = TrimmedLower(static_cast<const char*>(Ptr));
        // The comparison ignores case and outer blanks. 1 means yes and -1 a definite no, where 0
        // would mean not known.
        return what == "receivevstevents" || what == "receivevstmidievent" ? 1 : -1;
    }
    case vst::effGetOutputProperties:
    case vst::effGetInputProperties: {
        const bool output = Opcode == vst::effGetOutputProperties;
        // The index is checked against the side asked for, so an output index is not judged by the
        // number of inputs.
        if (!Ptr || Index < 0 || Index >= (output ? FEffect.numOutputs : FEffect.numInputs)) return 0;
        auto* pin = static_cast<vst::VstPinProperties*>(Ptr);
        std::memset(pin, 0, sizeof(*pin));
        std::snprintf(pin->label, sizeof(pin->label), "IO %d", Index + 1);
        std::snprintf(pin->shortLabel, sizeof(pin->shortLabel), "IO %d", Index + 1);
        // Only the first two pins, 0 and 1, are marked as a stereo pair; their labels count from
        // 1.
        pin->flags = vst::kVstPinIsActive | (Index < 2 ? vst::kVstPinIsStereo : 0);
        return 1;
    }
    case effMainsChanged:
        if (Value == 0)
            SuspendAudio();
        else
            ResumeAudio();
        return 0;
    case effSetBlockSize:
        HostBlockSize = int32_t(Value);
        return 0;
    case effSetSampleRate:
        // The rate arrives as a float and is rounded, so 44099.998 becomes 44100 rather than
        // 44099.
        SetSampleRate(int32_t(std::lround(Opt)));
        return 0;
    case effProcessEvents:
        return Ptr ? ProcessEvents(*static_cast<const VstEvents*>(Ptr)) : 0;
    case effGetChunk: {
        if (!Ptr) return 0;
        TMemoryStream s;
        WriteChunk(s, Index != 0);
        // The host reads the bytes after this call has returned, so they live in a member. The
        // pointer given out holds until the next request replaces them.
        FChunk = s.TakeBytes();
        *static_cast<void**>(Ptr) = FChunk.data();
        return intptr_t(FChunk.size());
    }
    case effSetChunk: {
        if (!Ptr || Value <= 0) return 0;
        // The stream works on its own copy of the host's bytes. Value is their count, which is why
        // zero and negative ones are refused above.
        TMemoryStream s(
            std::vector<uint8_t>(static_cast<const uint8_t*>(Ptr), static_cast<const uint8_t*>(Ptr) + Value));
        return ReadChunk(s, Value, Index != 0) > 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

intptr_t TDSPVSTBase::ProcessEvents(const VstEvents& Events)
{
    for (int32_t i = 0; i < Events.numEvents; ++i) {
        const VstEvent* e = Events.events[i];
        // Empty slots and events of other types are passed over; they do not change the answer.
        if (!e || e->type != kVstMidiType) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        // The status goes into the low byte: 0x90, 60, 100 become 0x643C90. The casts to unsigned
        // come first, since a status byte has its top bit set and would otherwise spread ones over
        // the upper bytes.
        MidiHandler.HandleMessage(uint32_t(uint8_t(m->midiData[0])) | uint32_t(uint8_t(m->midiData[1])) << 8 |
                                  uint32_t(uint8_t(m->midiData[2])) << 16);
    }
    return 1;
}

void TDSPVSTBase::HandleMidiEvent(const TMidiDecodedEvent& Event)
{
    TCardMidiEvent e;
    e.Kind = Event.Kind;
    e.Channel = Event.Channel;
    switch (Event.Kind) {
    case cards::kKindChannelPressure:
        // Cards read a channel pressure's amount from the number field.
        e.Number = e.Value = int16_t(Event.Data1);
        break;
    case cards::kKindPitchBend:
        // Only the value is set for a bend; the number keeps what the event was created with.
        e.Value = int16_t(Event.Data2);
        break;
    default:
        e.Number = int16_t(Event.Data1);
        e.Value = int16_t(Event.Data2);
        break;
    }
    ReceiveEvent(e);
}

void TDSPVSTBase::SetSampleRate(int32_t SampleRate)
{
    // A rate out of range is ignored and the last one stays in force.
    if (SampleRate < kMinSampleRate || SampleRate > kMaxSampleRate) return;
    // The second figure is a whole number of samples per millisecond: 48000 gives 48, and 44100
    // gives 44 with the rest cut off.
    Rate = MakeRateInfo(SampleRate, SampleRate / 1000);
    SetInfo(Rate);
    // Must follow the new rate, because the read position and the size of Held are taken from it.
    ResetRings();
}

void TDSPVSTBase::SuspendAudio()
{
    Suspended = true;
    AllSoundOff(0);
}

void TDSPVSTBase::ResumeAudio()
{
    Suspended = false;
    // The request is made again at every resume, not just once after loading.
    CallHost(audioMasterWantMidi, 0, 1);
}

bool TDSPVSTBase::TakeTimeInfo(const VstTimeInfo* t)
{
    // A record equal to this one in every field compared is unchanged for the check above. A
    // tempo that is not a number never compares equal: it is looked at again, as it always was.
    if (t) FLastTime = {t->tempo, t->flags & int32_t(vst::kTimeRequest), t->timeSigNumerator, t->timeSigDenominator};
    // A null record counts as neither tempo nor signature valid, so losing the host's time is a
    // change like any other.
    const bool tempoValid = t && (t->flags & kVstTempoValid);
    const bool signatureValid = t && (t->flags & kVstTimeSigValid);
    // Hosts ask at every block and most blocks bring what the last one did.
    if (tempoValid == TempoValid && signatureValid == SignatureValid && (!tempoValid || t->tempo == HostTempo) &&
        (!signatureValid || (t->timeSigNumerator == HostBeatsPerMeasure && t->timeSigDenominator == HostBeatValue)))
        return false;
    TempoValid = tempoValid;
    SignatureValid = signatureValid;
    if (TempoValid) {
        // Worked out again only when the tempo moves.
        if (!(t->tempo == HostTempo && TickMsOfTempo)) {
            HostTempo = t->tempo;
            // 60000 / tempo is the length of a beat in milliseconds, split into 120 ticks: a tempo
            // of 120 gives 500 / 120, about 4.17. A tempo of zero or below gets a small fixed
            // length instead of a division by it.
            HostTickMs = t->tempo > 0 ? float(60000.0 / t->tempo / 120.0) : 0.001f;
            // Tells that HostTickMs was worked out from HostTempo. Without it a first tempo equal
            // to the starting value of HostTempo would leave the tick length unset.
            TickMsOfTempo = true;
        }
        HostTempoPercent = 100.0f;
    }
    // When the signature is not valid the last one is kept, and only the flag tells that it no
    // longer counts.
    if (SignatureValid) {
        HostBeatsPerMeasure = t->timeSigNumerator;
        HostBeatValue = t->timeSigDenominator;
    }
    return true;
}

namespace {
// Count rings of zeroed samples.
int32_t MakeRings(int32_t Count, std::vector<vst::Ring>& Rings)
{
    // A negative count is taken as zero, and the corrected number is returned so that the handle's
    // count matches the rings made.
    Count = std::max(Count, 0);
    Rings.assign(size_t(Count), vst::Ring{});
    for (auto& r : Rings)
        r.Buffer.assign(vst::kRingLength, 0.0f);
    return Count;
}
} // namespace

void TDSPVSTBase::SetNumInputs(int32_t N)
{
    FEffect.numInputs = MakeRings(N, InputRings);
    // Clears the output rings as well, since their read position depends on whether there are
    // inputs.
    ResetRings();
}

void TDSPVSTBase::SetNumOutputs(int32_t N)
{
    FEffect.numOutputs = MakeRings(N, OutputRings);
    ResetRings();
}

void TDSPVSTBase::ResetRings()
{
    for (auto& r : InputRings) {
        std::fill(r.Buffer.begin(), r.Buffer.end(), 0.0f);
        r.Write = r.Read = 0;
    }
    // An effect's output trails its input by one millisecond.
    const int32_t read = FEffect.numInputs == 0 ? 0 : vst::kRingLength - Rate.SamplesPerMs;
    for (auto& r : OutputRings) {
        std::fill(r.Buffer.begin(), r.Buffer.end(), 0.0f);
        r.Write = 0;
        // At 48 samples per millisecond the reader starts 48 places before the end of the ring
        // while the writer starts at 0, so it passes 48 zeros before the first sample written.
        // Without inputs both start at 0 and there is no delay.
        r.Read = read;
    }
    // Room for one millisecond of each output, sized anew because both the outputs and the rate
    // may have changed.
    Held.assign(OutputRings.size() * size_t(Rate.SamplesPerMs), 0.0f);
    Holding = false;
    InputInBlock = false;
    Processed = 0;
    Received = 0;
}
