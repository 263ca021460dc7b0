#include "spmodules/midi_sources.h"

#include <charconv>

#include "dsp/design_voices.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"

namespace {

constexpr int32_t kHighestController = 127;
constexpr int32_t kHighestParameterNumber = 16383;
constexpr float kPitchBendOffset = 8192.0f;
// Closer limits than this leave no usable range for a knob.
constexpr float kMinimumRange = 0.001f;
constexpr float kWidenedRange = 0.01f;
constexpr uint8_t kSourceBoxStyle = 2;

// The shortest text that reads back as the same float.
std::string NumberText(float Value)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, r.ptr);
}

bool OldFlag(const std::vector<TSPOldProperty>& P, size_t I, bool Default)
{
    return I < P.size() ? P[I].Value != 0.0f : Default;
}

// Module data of files before this version is not read.
constexpr const char* kDataSince = "1.63";
constexpr const char* kTextLimitsSince = "1.72";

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
    Minimum = SafeStrToFloat(Text);
}

void TSPMidiControllerBase::SetMaximumText(const std::string& Text)
{
    MaximumText = Text;
    Maximum = SafeStrToFloat(Text);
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

// ---- design-file data ----
// Each reader reads its whole record before keeping anything, so a short record changes nothing.

void TSPVoicedMidiProcessor::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPMidiProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, kDataSince)) return;
    const int16_t low = ReadInt16(Stream);
    const int16_t high = ReadInt16(Stream);
    MinimumKey = low;
    MaximumKey = high;
}

void TSPVoicedMidiProcessor::WriteDataToStream(TStream& Stream)
{
    TSPMidiProcessor::WriteDataToStream(Stream);
    WriteInt16(Stream, MinimumKey);
    WriteInt16(Stream, MaximumKey);
}

void TSPVoicedMidiProcessor::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.size() > 0) MinimumKey = int16_t(P[0].Value);
    if (P.size() > 1) MaximumKey = int16_t(P[1].Value);
}

void TSPGate::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPVoicedMidiProcessor::ReadDataFromStream(Stream, Version);
    if (spm::VersionAtLeast(Version, kDataSince)) UseVelocity = ReadByte(Stream) != 0;
}

void TSPGate::WriteDataToStream(TStream& Stream)
{
    TSPVoicedMidiProcessor::WriteDataToStream(Stream);
    WriteByte(Stream, UseVelocity ? 1 : 0);
}

void TSPGate::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    TSPVoicedMidiProcessor::AssignOldProperties(P);
    UseVelocity = OldFlag(P, 2, UseVelocity);
}

void TSPNoteVelocity::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPVoicedMidiProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, kDataSince)) return;
    const bool on = ReadByte(Stream) != 0;
    const bool off = ReadByte(Stream) != 0;
    const bool onForOff = ReadByte(Stream) != 0;
    RespondToNoteOn = on;
    RespondToNoteOff = off;
    UseOnForOff = onForOff;
}

void TSPNoteVelocity::WriteDataToStream(TStream& Stream)
{
    TSPVoicedMidiProcessor::WriteDataToStream(Stream);
    WriteByte(Stream, RespondToNoteOn ? 1 : 0);
    WriteByte(Stream, RespondToNoteOff ? 1 : 0);
    WriteByte(Stream, UseOnForOff ? 1 : 0);
}

void TSPNoteVelocity::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    TSPVoicedMidiProcessor::AssignOldProperties(P);
    RespondToNoteOn = OldFlag(P, 2, RespondToNoteOn);
    RespondToNoteOff = OldFlag(P, 3, RespondToNoteOff);
    UseOnForOff = OldFlag(P, 4, UseOnForOff);
}

void TSPMidiControllerBase::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPMidiProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, kDataSince)) return;
    const int32_t number = ReadInt32(Stream);
    std::string low;
    std::string high;
    if (spm::VersionAtLeast(Version, kTextLimitsSince)) {
        low = ReadShortStr(Stream);
        high = ReadShortStr(Stream);
    } else {
        const float a = ReadFloat(Stream);
        const float b = ReadFloat(Stream);
        low = NumberText(a);
        high = NumberText(b);
    }
    ControllerNumber = number;
    SetMinimumText(low);
    SetMaximumText(high);
}

void TSPMidiControllerBase::WriteDataToStream(TStream& Stream)
{
    TSPMidiProcessor::WriteDataToStream(Stream);
    WriteInt32(Stream, ControllerNumber);
    WriteShortStr(Stream, MinimumText);
    WriteShortStr(Stream, MaximumText);
}

void TSPMidiControllerBase::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.size() > 0) ControllerNumber = int32_t(P[0].Value);
    if (P.size() > 1) SetMinimumText(NumberText(P[1].Value));
    if (P.size() > 2) SetMaximumText(NumberText(P[2].Value));
}

void TSPPitchBend::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    ControllerNumber = 0;
    if (P.size() > 0) SetMinimumText(NumberText(P[0].Value));
    if (P.size() > 1) SetMaximumText(NumberText(P[1].Value));
}

void TSPTempo::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPSongValue::ReadDataFromStream(Stream, Version);
    if (spm::VersionAtLeast(Version, kDataSince)) IncludeTempoPercent = ReadByte(Stream) != 0;
}

void TSPTempo::WriteDataToStream(TStream& Stream)
{
    TSPSongValue::WriteDataToStream(Stream);
    WriteByte(Stream, IncludeTempoPercent ? 1 : 0);
}

void TSPTempo::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    IncludeTempoPercent = OldFlag(P, 0, IncludeTempoPercent);
}
