/*
 * Turns the ramp oscillator's saved or edited settings into ports and engine configuration.
 * Settings from a file, an old property list or the dialog pass through ValidateSettings, which
 * repairs them in place; RebuildPorts then fits the inputs to the ramp count and EnginesCreated
 * hands the values to each voice's engine. While the design is live, UpdateEngineFlags chooses
 * between the plain player and the table players, and a value pushed to a ramp input rebuilds the
 * tables. Ports and engines both depend on RampCount, so it has to be valid before either is
 * touched.
 */
#include "spmodules/ramp_osc_module.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"
#include "spmodules/module_ports.h"

namespace {

constexpr size_t kOversampleTextLength = 36;

// N & (N - 1) clears the lowest set bit, so the result is zero only when a single bit was set:
// 2048 & 2047 is 0, while 3000 & 2999 is not. The first test keeps out 1, zero and negative
// numbers.
bool PowerOfTwo(int32_t N) { return N >= 2 && (N & (N - 1)) == 0; }

void SetPort(TSPIOPort& P, const char* Label, const char* Description, float Min, float Max, float Default, float Step)
{
    spm::SetPortTexts(P, Label, "", Description, 8, Min, Max, Default, Step);
}

int32_t ClampRamps(int32_t N) { return std::clamp(N, 1, TSPRampOsc::kMaxRamps); }

} // namespace

TSPRampOsc::TSPRampOsc()
{
    SetPortCounts(5, 1);
    SetPort(Input(0), "F", "Frequency (hz)", 0.001f, 8192.0f, 0.0f, 0.01f);
    SetPort(Input(1), "FM", "Linear frequency modulation input signal", -12.0f, 12.0f, 0.0f, 0.01f);
    SetPort(Input(2), "Sync", "Sync signal", -10.0f, 10.0f, 0.0f, 0.01f);
    SetPort(Input(3), "SyncT", "Sync Threshold", -1.0f, 1.0f, 0.0f, 0.01f);
    SetPort(Input(4), "Phase",
            "Start phase of oscillator . Anything (only fraction is used) . Negative makes no difference", -1.0f, 1.0f,
            0.0f, 0.01f);
    Output(0).Label = "O";
    Name = "Ramp";
    Caption = "Ramp";
    Description = "Multiple-ramp oscillator with fm and sync . If ramp section inputs are non-critical , then the "
                  "oscillator can be set to make bandlimited waveforms .";
    HelpContext = 1313;
    ModuleType = kRampOscType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
    // With the initial RampCount of 1 this grows the five fixed inputs to eight.
    RebuildPorts();
}

void TSPRampOsc::ValidateSettings()
{
    RampCount = ClampRamps(RampCount);
    // The trip through 16 bits exposes negative and oversized lengths: 67584 comes back as 2048,
    // differs from TableLength and is therefore replaced below, although its low bits look valid.
    const auto length = int32_t(uint16_t(TableLength));
    // Lengths that are no power of two, or are above 16384, fall back to 2048. Of the accepted
    // ones, 8192 and 16384 are brought down to 4096.
    if (TableLength != length || !PowerOfTwo(length) || length > 16384)
        TableLength = 2048;
    else if (TableLength > 8000)
        TableLength = 4096;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // 0.1. The text is replaced with the number because the text is what WriteDataToStream saves.
    if (!(Oversample >= 0.1f)) {
        Oversample = 0.1f;
        OversampleText = "0.1";
    } else if (Oversample > 1000.0f) {
        Oversample = 1000.0f;
        OversampleText = "1000";
    }
}

void TSPRampOsc::RebuildPorts()
{
    RampCount = ClampRamps(RampCount);
    // Five fixed inputs come first and each ramp adds three, so 4 ramps give 17 inputs. The
    // section ports start at index 5, an offset that SetInputPointer and UpdateEngineFlags also
    // rely on.
    spm::FitInputCount(*this, int16_t(5 + 3 * RampCount));
    spm::NameSectionPorts(*this, 5, RampCount, RampCount);
}

// PropertiesChanged calls this as well, which is how edited settings reach engines that already
// exist.
void TSPRampOsc::EnginesCreated()
{
    TSPAlwaysCritical::EnginesCreated();
    ValidateSettings();
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPRampOsc* e = RampEngine(v)) e->Configure(RampCount, TableLength, Oversample);
}

void TSPRampOsc::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    // A connected ramp input that is live can change the cycle while it is being rendered, so
    // tables made in advance would not follow it. One such input is enough to select the plain
    // player.
    bool liveSection = false;
    for (int16_t i = 5; i < InputCount(); ++i)
        liveSection = liveSection || (Input(i).Connected && Input(i).LiveCritical);
    const bool bandLimited = Live && !liveSection && Bandlimited;
    const auto player = !bandLimited ? TDSPRampOsc::Player::Plain
                        : Blend      ? TDSPRampOsc::Player::Blended
                                     : TDSPRampOsc::Player::Single;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPRampOsc* e = RampEngine(v)) e->UsePlayer(player);
}

void TSPRampOsc::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPRampOsc* e = RampEngine(Voice);
    if (!e || Input < 0) return;
    if (Input < 5)
        e->Inputs[Input] = Pointer;
    else
        e->SetSectionPointer(Input - 5, Pointer);
}

void TSPRampOsc::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPAlwaysCritical::NonCriticalInputChanged(Record);
    TDSPRampOsc* e = RampEngine(Record.Voice);
    // Only inputs from 5 up shape the cycle. Pushes to frequency, sync or phase leave the tables
    // valid, and an engine that is not band-limited needs no rebuild.
    if (e && Live && Record.Input > 4 && e->BandLimited) e->BuildTables();
}

// The number is parsed from the shortened text so that both describe the same value. Its range is
// not checked until ValidateSettings runs, for example from PropertiesChanged.
void TSPRampOsc::SetOversampleText(const std::string& Text)
{
    OversampleText = Text.substr(0, kOversampleTextLength);
    Oversample = SafeStrToFloat(OversampleText);
}

// Validation comes first because the port count and the engine configuration are both taken from
// the corrected values. The recompile comes last, when the new ports are in place.
void TSPRampOsc::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    ValidateSettings();
    RebuildPorts();
    EnginesCreated();
    if (Level) Level->Recompile(false);
}

// Old properties are identified by position alone, and a short list leaves the remaining settings
// as they are.
void TSPRampOsc::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Converting a float outside the integer range is undefined in C++, so the value is limited
    // first. NaN and infinities become 0, which ValidateSettings then turns into 1 ramp or a
    // length of 2048.
    auto whole = [](float V) { return int32_t(std::isfinite(V) ? std::clamp(V, -1e6f, 1e6f) : 0.0f); };
    if (P.size() > 0) RampCount = whole(P[0].Value);
    if (P.size() > 1) Bandlimited = P[1].Value != 0.0f;
    if (P.size() > 2) TableLength = whole(P[2].Value);
    if (P.size() > 3) Blend = P[3].Value != 0.0f;
    if (P.size() > 4) {
        Oversample = P[4].Value;
        OversampleText = spm::GeneralFloatText(P[4].Value);
    }
    ValidateSettings();
}

void TSPRampOsc::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // Everything is read before anything is kept: a short record changes nothing.
    const int32_t ramps = ReadInt32(Stream);
    const bool bandLimited = ReadByte(Stream) != 0;
    const bool blend = ReadByte(Stream) != 0;
    const int32_t length = ReadInt32(Stream);
    float oversample = 0.0f;
    std::string text;
    // Files from 1.72 on hold the oversampling factor as text, and older ones hold a float. Either
    // way both members get filled.
    if (spm::VersionAtLeast(Version, "1.72")) {
        text = ReadShortStr(Stream);
        oversample = SafeStrToFloat(text);
    } else {
        oversample = ReadFloat(Stream);
        text = spm::GeneralFloatText(oversample);
    }
    RampCount = ramps;
    Bandlimited = bandLimited;
    Blend = blend;
    TableLength = length;
    Oversample = oversample;
    OversampleText = text;
    ValidateSettings();
}

// The order and widths here must match ReadDataFromStream. Oversample itself is not written, since
// reading derives it from the text.
void TSPRampOsc::WriteDataToStream(TStream& Stream)
{
    TSPAlwaysCritical::WriteDataToStream(Stream);
    WriteInt32(Stream, RampCount);
    WriteByte(Stream, Bandlimited ? 1 : 0);
    WriteByte(Stream, Blend ? 1 : 0);
    WriteInt32(Stream, TableLength);
    WriteShortStr(Stream, OversampleText);
}
