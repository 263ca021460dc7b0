#include "spmodules/midi_sources.h"

#include <cstdio>
#include <cstdlib>

#include "dsp/design_voices.h"

namespace {

constexpr int32_t kHighestController = 127;
constexpr int32_t kHighestParameterNumber = 16383;
constexpr float kPitchBendOffset = 8192.0f;
// Closer limits than this leave no usable range for a knob.
constexpr float kMinimumRange = 0.001f;
constexpr float kWidenedRange = 0.01f;
constexpr uint8_t kSourceBoxStyle = 2;

std::string NumberText(float Value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(Value));
    return buffer;
}

// Empty or unreadable text gives 0.
float ParseNumber(const std::string& Text)
{
    const char* begin = Text.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    return end == begin ? 0.0f : v;
}

} // namespace

bool TSPAlwaysCritical::MarkCriticalInputs(int16_t Output)
{
    return TSignalProcessor::MarkCriticalInputs(Output) || !Disabled;
}

bool TSPAlwaysCritical::MarkLive(int16_t Output, bool Region)
{
    const bool live = TSignalProcessor::MarkLive(Output, Region) || !Disabled;
    Live = live;
    return live;
}

bool TSPAlwaysCritical::CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                                          int16_t Voice)
{
    if (TSignalProcessor::CollectProcessors(Requester, Output, Counter, List, Voice)) return true;
    return !Disabled && Live;
}

bool TSPNeverCritical::MarkCriticalInputs(int16_t Output)
{
    FCriticalInputs.clear();
    Active = !Disabled;
    return false;
}

bool TSPNeverCritical::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    if (OwnsEngines) return TSignalProcessor::GetOutputPointer(Pointer, Output, Voice);
    Pointer = OwnBlock(0);
    return Pointer != nullptr;
}

TSPMidiProcessor::TSPMidiProcessor(const char* ModuleName, const char* OutputLabel, int32_t Help, const char* Text)
{
    OwnsEngines = false;
    SetPortCounts(0, 1);
    Output(0).Label = OutputLabel;
    Name = ModuleName;
    Caption = Name;
    Description = Text;
    HelpContext = Help;
    ShowVoiceLamp = true;
    BoxStyle = kSourceBoxStyle;
}

const spm::DesignState* TSPMidiProcessor::State() const { return Level ? Level->State() : nullptr; }

void TSPMidiProcessor::Deliver(float Value)
{
    PushRecord.Value = Value;
    if (float* block = const_cast<float*>(OwnBlock(0))) {
        const int32_t n = std::min(Info->BlockLength, OwnBlockLength());
        for (int32_t i = 0; i < n; ++i)
            block[i] = Value;
    }
    PushValueAllVoices(PushRecord, 0);
}

TSPVoicedMidiProcessor::TSPVoicedMidiProcessor(const char* ModuleName, const char* OutputLabel, int32_t Help,
                                               const char* Text)
    : TSPMidiProcessor(ModuleName, OutputLabel, Help, Text)
{
    OwnsEngines = true;
    Buffered = true;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

bool TSPVoicedMidiProcessor::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    TDSPControl* e = Engine(Voice);
    if (Output != 0 || !e || !e->OutputBlock) return false;
    Pointer = e->OutputBlock;
    return true;
}

void TSPVoicedMidiProcessor::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPControl>(); }

void TSPVoicedMidiProcessor::NonCriticalUpdate()
{
    if (!VoiceManager) return;
    for (int16_t v = 0; v < VoiceCount && v < kDesignVoiceCount; ++v) {
        const TSPVoice& voice = *VoiceManager->Voices[size_t(v)];
        if (voice.Note < MinimumKey || voice.Note > MaximumKey) continue;
        float value = 0.0f;
        if (!VoiceValue(voice, value)) continue;
        if (TDSPControl* e = Engine(v)) {
            e->OutputValue = value;
            if (e->OutputBlock) e->FillBlock(e->OutputBlock, value);
        }
        PushRecord.Voice = v;
        PushRecord.Value = value;
        PushValue(PushRecord, 0);
    }
}

TSPNotePitch::TSPNotePitch()
    : TSPVoicedMidiProcessor("NotePitch", "P", 1166,
                             "Outputs the pitch of a note for a voice - normally between 0..127")
{
}

bool TSPNotePitch::VoiceValue(const TSPVoice& Voice, float& Value)
{
    Value = float(Voice.Note);
    return true;
}

TSPGate::TSPGate() : TSPVoicedMidiProcessor("NoteGate", "G", 1167, "Outputs 1 when a note is on , otherwise 0 .") {}

bool TSPGate::VoiceValue(const TSPVoice& Voice, float& Value)
{
    if (Voice.Status == kVoiceReleased)
        Value = 0.0f;
    else
        Value = UseVelocity ? Voice.Velocity : 1.0f;
    return true;
}

TSPNoteVelocity::TSPNoteVelocity()
    : TSPVoicedMidiProcessor("NoteVelocity", "V", 1168, "Midi velocity (0..127) , scaled to between 0 and 1")
{
}

bool TSPNoteVelocity::VoiceValue(const TSPVoice& Voice, float& Value)
{
    if (Voice.Status == kVoiceHeld && RespondToNoteOn) {
        Value = Voice.Velocity;
        return true;
    }
    if (Voice.Status == kVoiceReleased && RespondToNoteOff) {
        Value = UseOnForOff ? Voice.NoteOnVelocity : Voice.Velocity;
        return true;
    }
    return false;
}

TSPMidiControllerBase::TSPMidiControllerBase(const char* ModuleName, int32_t Help, const char* Text, float Min,
                                             float Max, int32_t HighestNumber)
    : TSPMidiProcessor(ModuleName, "O", Help, Text), Maximum(Max), Minimum(Min), MaximumText(NumberText(Max)),
      MinimumText(NumberText(Min)), FHighestNumber(HighestNumber)
{
}

void TSPMidiControllerBase::PropertiesChanged()
{
    TSPMidiProcessor::PropertiesChanged();
    if (!(Maximum > Minimum)) {
        Maximum = Minimum + 1.0f;
        MaximumText = NumberText(Maximum);
    }
    if (Maximum - Minimum < kMinimumRange) {
        Maximum = Minimum + kWidenedRange;
        MaximumText = NumberText(Maximum);
    }
    if (ControllerNumber < 0 || ControllerNumber > FHighestNumber) ControllerNumber = 0;
}

void TSPMidiControllerBase::SetMinimumText(const std::string& Text)
{
    MinimumText = Text;
    Minimum = ParseNumber(Text);
}

void TSPMidiControllerBase::SetMaximumText(const std::string& Text)
{
    MaximumText = Text;
    Maximum = ParseNumber(Text);
}

void TSPMidiControllerBase::NonCriticalUpdate()
{
    const spm::DesignState* s = State();
    if (!s) return;
    float range = 1.0f;
    const float raw = RawValue(*s, range);
    Value = range > 0.0f ? Minimum + (Maximum - Minimum) * raw / range : Minimum;
    Deliver(Value);
}

TSPMidiController::TSPMidiController()
    : TSPMidiControllerBase("MidiController", 1169, "", 0.0f, 127.0f, kHighestController)
{
}

float TSPMidiController::RawValue(const spm::DesignState& S, float& Range) const
{
    Range = float(kHighestController);
    if (ControllerNumber < 0 || ControllerNumber > kHighestController) return 0.0f;
    return float(S.Controllers[size_t(ControllerNumber)]);
}

namespace {

float ParameterValue(const std::unique_ptr<std::array<int16_t, spm::kParameterNumberCount>>& Table, int32_t Number)
{
    if (!Table || Number < 0 || Number > kHighestParameterNumber) return 0.0f;
    return float((*Table)[size_t(Number)]);
}

} // namespace

TSPMidiRPN::TSPMidiRPN()
    : TSPMidiControllerBase("MidiRPN", 1170, "Registered Parameter Number", 0.0f, 16383.0f, kHighestParameterNumber)
{
}

float TSPMidiRPN::RawValue(const spm::DesignState& S, float& Range) const
{
    Range = float(kHighestParameterNumber);
    return ParameterValue(S.RPNValues, ControllerNumber);
}

TSPMidiNRPN::TSPMidiNRPN()
    : TSPMidiControllerBase("MidiNRPN", 1171,
                            "Non registered parameter Number - This can be used to synchronise to the fading of a "
                            "plugin connection volume",
                            0.0f, 16383.0f, kHighestParameterNumber)
{
}

float TSPMidiNRPN::RawValue(const spm::DesignState& S, float& Range) const
{
    Range = float(kHighestParameterNumber);
    return ParameterValue(S.NRPNValues, ControllerNumber);
}

TSPPitchBend::TSPPitchBend()
    : TSPMidiControllerBase("Pitchbend", 1172,
                            "Pitchbend with adjustable range - The output is the Pitchbend amount for the plugin "
                            "hosting the design, scaled to a range that can be set in the properties",
                            -2.0f, 2.0f, 0)
{
}

float TSPPitchBend::RawValue(const spm::DesignState& S, float& Range) const
{
    Range = float(kHighestParameterNumber);
    return S.PitchBend + kPitchBendOffset;
}

TSPSongValue::TSPSongValue(const char* ModuleName, int32_t Help, const char* Text, Read Reader)
    : TSPMidiProcessor(ModuleName, "O", Help, Text), FRead(Reader)
{
}

void TSPSongValue::NonCriticalUpdate()
{
    if (const spm::DesignState* s = State()) Deliver(FRead(*s, *this));
}

TSPTickLength::TSPTickLength()
    : TSPSongValue("TickLength", 1173, "The length, in milliseconds, of a midi tick at the current tempo for 480 TPQN.",
                   [](const spm::DesignState& S, const TSPSongValue&) { return S.TickLength; })
{
}

TSPBeatsPerMeasure::TSPBeatsPerMeasure()
    : TSPSongValue("BeatsPerMeasure", 1174, "Beats Per Measure at current position in song",
                   [](const spm::DesignState& S, const TSPSongValue&) { return S.BeatsPerMeasure; })
{
}

TSPBeatValue::TSPBeatValue()
    : TSPSongValue("BeatValue", 1175, "Beat Value at current position in song",
                   [](const spm::DesignState& S, const TSPSongValue&) { return S.BeatValue; })
{
}

TSPSampleRate::TSPSampleRate()
    : TSPSongValue("Samplerate", 1176, "The Samplerate of the selected wave-out device for the synthesizer",
                   [](const spm::DesignState&, const TSPSongValue& Self) { return float(Self.Info->SampleRate); })
{
}

TSPTempo::TSPTempo()
    : TSPSongValue("Tempo", 1177,
                   "Tempo at current position in song with option to include tempo percentage modifier as well",
                   [](const spm::DesignState& S, const TSPSongValue& Self) {
                       const bool percent = static_cast<const TSPTempo&>(Self).IncludeTempoPercent;
                       return percent ? S.Tempo * S.TempoPercent / 100.0f : S.Tempo;
                   })
{
}
