#pragma once

// What the designer's small dialogs show and store, without their windows: the module and
// port properties, the design information, the design settings and the free sample rate.
// Each model loads from the design, validates what the user typed and stores it; the windows
// (registered in DesignerDialogWindows) only show a model and report how it was closed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "structure/value_names.h"

class TSPBAse;
class TSPList;
class TSPMaster;
struct TSPIOPort;

namespace sct {

// ---- module properties ----

enum class PropertySection : uint8_t {
    None,
    Controller,
    Picture,
    VoicedMidi,
    MidiController,
    Tempo,
    OneNumber,
    OneSampleDelay,
    WhiteNoise,
    AAOscillator,
    VoiceReduction,
    Custom,
    EnvGen,
    Delay,
    Envelope,
    RampOsc,
    MultiRelay,
};

enum class ControllerKind : uint8_t { Fader, Switch, MultiSwitch, Meter };

// Which controls of the controller section a kind shows, and their captions.
struct ControllerView {
    bool ValueShown = true;
    bool MinShown = true;
    std::string MaxLabel = "Max";
    bool IncrementShown = true;
    std::string IncrementLabel = "Increment";
    bool SliderShown = true;
    std::string SliderCaption = "Slider";
    std::string SliderHint;
    std::string HorizontalCaption = "Horizontal";
    std::string HorizontalHint;
    bool FastUpdateShown = false;
    bool MidiGroupShown = true;
    bool VUMethodShown = false;
};
ControllerView ControllerViewFor(ControllerKind Kind);

struct ProcessorProperties {
    std::string Name;
    std::string Caption;
    std::string Description;
    // The module's help page, which the dialog's Help opens.
    int32_t HelpContext = 0;
    PropertySection Section = PropertySection::None;

    // Controller section (faders, switches, multi-switches, meters).
    ControllerKind Kind = ControllerKind::Fader;
    ControllerView View;
    std::string Value, Min, Max, Increment;
    bool Horizontal = false, Slider = false, ValueEdit = false, ShowCaption = true, ShowValue = true;
    bool FastUpdate = false;
    std::string ControlOrder, MidiNumber;
    TNameList MidiTypes, DataTypes, VUMethods;
    int32_t MidiType = 0, DataType = 0, VUMethod = 0; // chosen lines
    bool InPresets = false;

    // Picture.
    TNameList DrawStyles;
    int32_t DrawStyle = 0;
    bool PictureTransparent = false;

    // Voiced MIDI sources: key range and the gate's and velocity's switches.
    std::string MinimumKey, MaximumKey;
    bool IsGate = false, IsVelocity = false;
    bool UseVelocity = false, RespondToNoteOn = false, RespondToNoteOff = false, UseOnForOff = false;

    // MIDI controllers; pitch bend has no number to edit.
    std::string ControllerNumber, ControllerMin, ControllerMax;
    bool ControllerNumberEnabled = true;

    // Tempo.
    bool IncludeTempoPercent = false;

    // One number: its label and text.
    std::string NumberLabel, NumberText;

    // One-sample delay: initial value, reset and the undenormalize kind (a list position).
    std::string InitialValue;
    bool ResetForNoteOn = false;
    TNameList UndenormalizeKinds;
    int32_t Undenormalize = 0;

    // White noise; anti-aliased oscillators; voice reduction.
    std::string RandomSeed, NoiseAverage;
    bool PureRandom = false;
    std::string NyquistAttenuation, IntegratorCutoff;
    std::string VoiceTimeout;

    // Custom processor.
    bool InParentPanel = false, IconTransparent = false;

    // Envelope generator.
    std::string OnSections, ReleaseSections;
    // Delays and the reverb (which has no loop or interpolation).
    std::string MaxDelay;
    TNameList TimeUnits;
    int32_t TimeUnit = 0;
    bool DelayOptionsShown = true;
    bool Interpolate = false, Loop = false;
    // Envelopes.
    bool Logarithmic = false;
    // Ramp oscillator.
    std::string RampCount, TableLength, Oversample;
    bool Bandlimited = false, Blend = false;
    // Multi relay.
    std::string SectionCount;
    bool Sync = false;

    void LoadFromProcessor(TSPBAse& Module);
    // False, with the message shown, when the module cannot take the values.
    bool Validate() const;
    void SaveToProcessor(TSPBAse& Module) const;
};

// ---- port properties ----

struct PortProperties {
    std::string Name, Label, Description, TypeText;
    void LoadPort(const TSPIOPort& Port);
    // Shows "Must have a label" and "Must have a name" for each empty one.
    bool Validate() const;
    void SavePort(TSPIOPort& Port) const;
};

// ---- design information ----

struct DesignInfo {
    std::string Designer, Email, Website, Caption, Info, VSTId;
    bool ShowVSTId = false;
    void LoadInfo(TSPList& Level);
    void SaveInfo(TSPList& Level) const;
};

// ---- design settings ----

struct DesignSettings {
    int32_t FeedbackMethod = 0;
    int32_t UndenormalizationMethod = 0;
    void Load(const TSPMaster& Master);
    void Defaults();
    void Apply(TSPMaster& Master) const;
};

// ---- custom sample rate ----

inline constexpr int32_t kMinimumRate = 4000;
inline constexpr int32_t kMaximumRate = 10000000;

struct CustomSampleRate {
    std::string Text;
    std::vector<std::string> Rates;
    explicit CustomSampleRate(int32_t Start = 44100);
    // The edited rate: the text as a number (0 when it is none), odd rates raised by one.
    int32_t GetRate() const;
    void ChooseRate(int32_t Index);
    void Times2();
    void Half();
    void TimesOneAndAHalf();
    // True when the rate may be taken; else the limit's message is shown.
    bool Ok() const;
};

// ---- the windows, filled by the designer's Qt part; an empty entry answers "cancelled" ----

struct DesignerDialogWindows {
    std::function<bool(ProcessorProperties&)> ProcessorProperties;
    std::function<bool(PortProperties&)> PortProperties;
    std::function<bool(DesignInfo&)> DesignInfo;
    std::function<bool(DesignSettings&)> DesignSettings;
    std::function<bool(CustomSampleRate&)> CustomSampleRate;
};
DesignerDialogWindows& DialogWindows();

} // namespace sct

// The dialogs as the designer opens them; each answers whether it was closed with OK.
bool ShowProcessorProperties(TSPBAse& Module);
bool ShowPortProperties(TSPIOPort& Port);
bool ShowDesignInfo(TSPList& Level);
bool ShowDesignSettings(TSPMaster& Master);
// The chosen rate in Hz, or -1 when cancelled.
int32_t ShowCustomSampleRateDialog(int32_t StartRate);
