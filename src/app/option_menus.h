#pragma once

// The rules behind the main window's settings menus ("Project", "Options", "AudioX"): which item
// is checked for an engine or song value, which values the settings file accepts, and where the
// song keeps its own rate. The window builds its items from these tables; tests call them directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct TProjectSettings;

namespace app {

struct MenuChoice {
    const char* Name;
    const char* Caption;
    int32_t Tag;
};

// ---- "Project": the song's own rate and bank-select method ----

inline constexpr std::array<int32_t, 16> kProjectRates = {8000,  11025, 16000, 20000, 22050, 24000, 28000, 32000,
                                                          32075, 36000, 40000, 44000, 44100, 48000, 88200, 192000};
inline constexpr int32_t kDriverRateTag = 0;  // "Use Output Driver Samplerate"
inline constexpr int32_t kCustomRateTag = -1; // "Custom Samplerate..."
// The song's save-rate flag and custom rate (0 = the driver's) in its project settings.
int32_t SongCustomRate(const TProjectSettings& Settings);
void SetSongCustomRate(TProjectSettings& Settings, int32_t Rate);
bool SaveRateWithProject(const TProjectSettings& Settings);
void SetSaveRateWithProject(TProjectSettings& Settings, bool On);
// The checked tag of the rate submenu: a listed rate, 0 for the driver's, else the custom item.
int32_t CheckedRateTag(int32_t CustomRate);
// The rate the custom dialog starts with: the song's, or the rack's when the song has none.
int32_t CustomDialogStartRate(int32_t CustomRate, int32_t RackRate);
// The rate the rack runs at after the dialog answered: none when cancelled (negative answer).
std::optional<int32_t> CustomDialogResult(int32_t Answer);

// Method 0 is "Default" globally and "Use The Global Setting" for the song.
inline constexpr int32_t kBankSelectMethodCount = 6;
// The caption of a method in the global (Project false) or the song's menu.
const char* BankSelectCaption(int32_t Method, bool Project);
inline constexpr int32_t kWhatsThisTag = 5000;

// ---- "AudioX": the sound engine's quick settings ----

inline constexpr int32_t kDriverWaveMapper = 0, kDriverAlsa = 1, kDriverJack = 2;
inline constexpr std::array<MenuChoice, 3> kDriverItems = {
    {{"DefaultUseWaveMapper1", "Default ( Use Wave Mapper )", kDriverWaveMapper},
     {"DirectXSequencing1", "DirectX ( Sequencing )", kDriverAlsa},
     {"ASIOLivePerformance1", "ASIO ( Live Performance/Audio Recording )", kDriverJack}}};
inline constexpr std::array<MenuChoice, 4> kQualityItems = {{{"Highest", "Highest - 48000hz", 48000},
                                                              {"High", "High - 44100hz", 44100},
                                                              {"Medium", "Medium - 22050hz", 22050},
                                                              {"Low", "Low - 11025hz", 11025}}};
inline constexpr std::array<MenuChoice, 12> kOutputLatencyItems = {
    {{"OutLat4000", "Longest - 4sec (Best for multi-track sequencing) ", 4000},
     {"OutLat3000", "Very Long - 3sec", 3000},
     {"OutLat2000", "Longer - 2sec", 2000},
     {"OutLat1200", "Long - 1200ms", 1200},
     {"OutLat800", "Medium Long - 800ms", 800},
     {"OutLat400", "Medium Short - 400ms", 400},
     {"OutLat200", "Short - 200ms", 200},
     {"OutLat100", "Shorter - 100ms", 100},
     {"OutLat50", "Very Short - 50ms", 50},
     {"OutLat30", "Very Short 2 - 30ms", 30},
     {"OutLat20", "Ultra Short - 20ms", 20},
     {"OutLat10", "Shortest - 10ms (Best for live playback)", 10}}};
inline constexpr std::array<MenuChoice, 7> kInputLatencyItems = {{{"InLat150", "Medium - 150ms", 150},
                                                                   {"InLat100", "Shorter - 100ms", 100},
                                                                   {"InLat75", "Short - 75ms", 75},
                                                                   {"InLat50", "Very Short - 50ms", 50},
                                                                   {"InLat30", "Very Short 2 - 30ms", 30},
                                                                   {"InLat20", "Ultra Short - 20ms", 20},
                                                                   {"InLat10", "Shortest - 10ms", 10}}};
inline constexpr std::array<int32_t, 10> kBlockSizes = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16};

// The latency item checked for the engine's latency in ms.
int32_t OutputLatencyItem(int32_t Ms);
int32_t InputLatencyItem(int32_t Ms);
// The quality and latency submenus are offered for the ALSA kinds only; JACK sets its own.
bool QualityMenusVisible(int32_t DriverKind);
// The output quality item: the rack's rate, or the engine's output rate when the song runs at a rate of its own.
int32_t OutputQualityItem(int32_t RackRate, int32_t CustomRate, int32_t EngineOutputRate);
// The input quality item: the engine's input rate, 44100 without an input format.
int32_t InputQualityItem(int32_t EngineInputRate);
// The synth block size is fixed at 1 ms whatever item was chosen.
int32_t BlockSizeForItem(int32_t Tag);

// ---- "Options": program-wide values of the settings file ----

inline constexpr std::array<int32_t, 5> kClipBufferLengths = {512, 1024, 2048, 4096, 8192};
inline constexpr std::array<const char*, 3> kClipInterpCaptions = {"Normal - Uses Least CPU", "Higher",
                                                                    "Very High - Requires more CPU"};
inline constexpr std::array<const char*, 6> kSoundFontInterpCaptions = {"Rough",  "Linear", "Point3",
                                                                         "Point4", "Point5", "Point6"};

// Each setter refuses a value outside its menu (false, nothing written); each reader falls back to
// the default when the file holds such a value.
int32_t PcKeyboardChannel();
bool SetPcKeyboardChannel(int32_t Channel);
int32_t GlobalBankSelectMethod();
bool SetGlobalBankSelectMethod(int32_t Method);
int32_t AudioClipBufferLength();
bool SetAudioClipBufferLength(int32_t Length);
int32_t AudioClipInterpQuality();
bool SetAudioClipInterpQuality(int32_t Quality);
int32_t SoundFontInterpDefault();
bool SetSoundFontInterpDefault(int32_t Interp);
bool ShowLeftRightSources();
void SetShowLeftRightSources(bool On);
int32_t VoicesOverride();
bool SetVoicesOverride(int32_t Voices);
int32_t RackTimerLength();
bool SetRackTimerLength(int32_t Ms);
// The support mail link and the maker's web page (settings APP/xSupportAddress, APP/xHomePage).
std::string SupportAddress();
std::string HomePage();
// Opens an address through the desktop; a clear message and false when it cannot.
bool OpenAddress(const std::string& Address);

// Copies the stored interpolation, voices and timer values to what the audio thread reads.
void ApplyStoredAudioOptions();

} // namespace app
