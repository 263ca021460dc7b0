/*
 * Turns engine, song and settings-file values into the menu items to check, and keeps stored
 * numbers within their menus' ranges. The first half is plain arithmetic on its arguments and
 * keeps no state. In the second half a checked integer setting uses the same test for reading and
 * writing. Interpolation and voice count also live in globals: their setters change the global and
 * the file, and ApplyStoredAudioOptions fills the globals from the file.
 */
#include "app/option_menus.h"

#include <algorithm>
#include <mutex>

#include "audiofiles/play_buffer.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "sampler/sample_read.h"
#include "song/sequencer.h"

namespace app {

// ---- song rate ----

int32_t SongCustomRate(const TProjectSettings& Settings) { return std::max(0, Settings.Int32(kPsCustomRate)); }
void SetSongCustomRate(TProjectSettings& Settings, int32_t Rate) { Settings.SetInt32(kPsCustomRate, std::max(0, Rate)); }
bool SaveRateWithProject(const TProjectSettings& Settings) { return Settings.Byte(kPsSaveRate) == 1; }
void SetSaveRateWithProject(TProjectSettings& Settings, bool On) { Settings.SetByte(kPsSaveRate, On ? 1 : 0); }

int32_t CheckedRateTag(int32_t CustomRate)
{
    // 0 means the song has no rate of its own, so the driver item is checked. 44100 is listed and
    // checks itself; 12345 is not and checks the custom item, tag -1.
    if (CustomRate == 0) return kDriverRateTag;
    const bool listed = std::find(kProjectRates.begin(), kProjectRates.end(), CustomRate) != kProjectRates.end();
    return listed ? CustomRate : kCustomRateTag;
}

int32_t CustomDialogStartRate(int32_t CustomRate, int32_t RackRate) { return CustomRate > 0 ? CustomRate : RackRate; }

std::optional<int32_t> CustomDialogResult(int32_t Answer)
{
    if (Answer < 0) return std::nullopt;
    return Answer;
}

const char* BankSelectCaption(int32_t Method, bool Project)
{
    static constexpr const char* kNames[kBankSelectMethodCount] = {"Default",
                                                                   "Bank Select CC 0 Only (128 Banks)",
                                                                   "Bank Select CC 32 Only (128 Banks)",
                                                                   "Bank Select CC 0 And 32 (16384 Banks)",
                                                                   "Progam Change 100..127",
                                                                   "As Defined In MIDI Instruments Setup"};
    // The range check must precede the lookup: method 6 or -1 yields an empty caption instead of a
    // read outside kNames. Only method 0 differs between the two menus.
    if (Method < 0 || Method >= kBankSelectMethodCount) return "";
    return Method == 0 && Project ? "Use The Global Setting" : kNames[Method];
}

// ---- engine checks ----

int32_t OutputLatencyItem(int32_t o)
{
    struct Step {
        int32_t From;
        int32_t Item;
    };
    // Rows must stay in descending order of From, because the first one reached wins. Each
    // threshold lies below its item, so a latency slightly short of an item still checks it: 350
    // stops at the 300 row and gives item 400, while 600 gives 800.
    static constexpr Step kSteps[] = {{3600, 4000}, {2600, 3000}, {1700, 2000}, {1000, 1200}, {600, 800}, {300, 400},
                                      {150, 200},   {75, 100},    {38, 50},     {25, 30},     {15, 20}};
    for (const Step& s : kSteps)
        if (o >= s.From) return s.Item;
    return 10;
}

// Uses steps of its own that end at 150 ms: 101 gives 100, 102 and above give 150, and 15 is the
// lowest value that gives 20.
int32_t InputLatencyItem(int32_t i)
{
    if (i >= 102) return 150;
    if (i >= 75) return 100;
    if (i >= 50) return 75;
    if (i >= 38) return 50;
    if (i >= 25) return 30;
    if (i > 14) return 20;
    return 10;
}

bool QualityMenusVisible(int32_t DriverKind) { return DriverKind < kDriverJack; }

int32_t OutputQualityItem(int32_t RackRate, int32_t CustomRate, int32_t EngineOutputRate)
{
    return CustomRate > 0 ? EngineOutputRate : RackRate;
}

int32_t InputQualityItem(int32_t EngineInputRate) { return EngineInputRate > 0 ? EngineInputRate : 44100; }

int32_t BlockSizeForItem(int32_t) { return 1; }

// ---- settings file ----

namespace {

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Valid is applied to the number read but not to Default, so a caller must pass a default that is
// itself in range. A refused number stays in the file until a setter overwrites it.
int32_t ReadChecked(const char* Section, const char* Key, int32_t Default, bool (*Valid)(int32_t))
{
    const int32_t v = IniReadInt(Section, Key, Default);
    return Valid(v) ? v : Default;
}

bool ValidChannel(int32_t v) { return InRange(v, 0, 15); }
bool ValidMethod(int32_t v) { return InRange(v, 0, kBankSelectMethodCount - 1); }
bool ValidBuffer(int32_t v)
{
    return std::find(kClipBufferLengths.begin(), kClipBufferLengths.end(), v) != kClipBufferLengths.end();
}
bool ValidClipInterp(int32_t v) { return InRange(v, 0, int32_t(kClipInterpCaptions.size()) - 1); }
// This scale starts at 1, so six captions allow 1 to 6 and 0 is refused. The clip quality above
// starts at 0, so its three captions allow 0 to 2.
bool ValidSoundFontInterp(int32_t v) { return InRange(v, 1, int32_t(kSoundFontInterpCaptions.size())); }
bool ValidVoices(int32_t v) { return v == -1 || InRange(v, 1, 16); }
bool ValidTimer(int32_t v) { return InRange(v, 1, 5); }

} // namespace

int32_t PcKeyboardChannel() { return ReadChecked("KEYBOARD", "CHANNEL", 0, ValidChannel); }
bool SetPcKeyboardChannel(int32_t Channel)
{
    return ValidChannel(Channel) && IniWriteInt("KEYBOARD", "CHANNEL", Channel);
}

int32_t GlobalBankSelectMethod() { return ReadChecked("MIDI", "GBANKSELECTMETHOD", 0, ValidMethod); }
bool SetGlobalBankSelectMethod(int32_t Method)
{
    return ValidMethod(Method) && IniWriteInt("MIDI", "GBANKSELECTMETHOD", Method);
}

int32_t AudioClipBufferLength() { return ReadChecked("GLOBAL", "AUDIOCLIPBUFLEN", 1024, ValidBuffer); }
bool SetAudioClipBufferLength(int32_t Length)
{
    return ValidBuffer(Length) && IniWriteInt("GLOBAL", "AUDIOCLIPBUFLEN", Length);
}

int32_t AudioClipInterpQuality() { return ReadChecked("GLOBAL", "AUDIOCLIPINTERPX", 0, ValidClipInterp); }
bool SetAudioClipInterpQuality(int32_t Quality)
{
    if (!ValidClipInterp(Quality)) return false;
    // The running value changes before the file is written, so the new quality stays in force even
    // when the write returns false. The relaxed store is atomic but orders no other data with it.
    AudioClipInterpolation.store(Quality, std::memory_order_relaxed);
    return IniWriteInt("GLOBAL", "AUDIOCLIPINTERPX", Quality);
}

int32_t SoundFontInterpDefault() { return ReadChecked("GLOBAL", "SOUNDFONTINTERPX", 2, ValidSoundFontInterp); }
bool SetSoundFontInterpDefault(int32_t Interp)
{
    if (!ValidSoundFontInterp(Interp)) return false;
    {
        // Sampler voices read the default while rendering.
        TSequencer::LockSequencer();
        DefaultInterpolation = uint8_t(Interp);
        TSequencer::UnlockSequencer();
    }
    return IniWriteInt("GLOBAL", "SOUNDFONTINTERPX", Interp);
}

bool ShowLeftRightSources() { return IniReadBool("AUDIORECORD", "SHOWLEFTRIGHT", false); }
void SetShowLeftRightSources(bool On) { IniWriteBool("AUDIORECORD", "SHOWLEFTRIGHT", On); }

int32_t VoicesOverride() { return ReadChecked("VOICES", "fxOverrideVoiceCount", -1, ValidVoices); }
bool SetVoicesOverride(int32_t Voices)
{
    if (!ValidVoices(Voices)) return false;
    cards::VoiceOverride.store(Voices);
    if (TheApplication) TheApplication->Settings.FxOverrideVoiceCount = int16_t(Voices);
    return IniWriteInt("VOICES", "fxOverrideVoiceCount", Voices);
}

int32_t RackTimerLength() { return ReadChecked("SYNTH", "MIDITIMERLEN", 1, ValidTimer); }
bool SetRackTimerLength(int32_t Ms) { return ValidTimer(Ms) && IniWriteInt("SYNTH", "MIDITIMERLEN", Ms); }

std::string SupportAddress() { return IniReadStr("APP", "xSupportAddress", "mailto:support@tolvane.org"); }
std::string HomePage() { return IniReadStr("APP", "xHomePage", "https://tolvane.org"); }

bool OpenAddress(const std::string& Address)
{
    if (plat::IsOpenableUrl(Address) && plat::CurrentUserInterface().OpenUrl(Address)) return true;
    ShowErrorMessage("Could not open \"" + Address + "\" .");
    return false;
}

// Goes through the checked readers, so a number out of range becomes the default here: 0 for clip
// quality, -1 for voices, 2 for sound fonts. DefaultInterpolation is written under the sequencer
// lock, as in SetSoundFontInterpDefault, because voices read it while rendering.
void ApplyStoredAudioOptions()
{
    AudioClipInterpolation.store(AudioClipInterpQuality(), std::memory_order_relaxed);
    cards::VoiceOverride.store(VoicesOverride());
    TSequencer::LockSequencer();
    DefaultInterpolation = uint8_t(SoundFontInterpDefault());
    TSequencer::UnlockSequencer();
}

} // namespace app
