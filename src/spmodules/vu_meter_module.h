#pragma once

// A panel control that shows the level of a signal as a meter bar or a lamp. It takes no part
// in the audio path: the master attaches it to its source's output block after a compile and
// asks it, on the GUI thread, to measure and repaint.

#include <cstdint>
#include <string>
#include <vector>

#include "spmodules/gui_control.h"

inline constexpr int32_t kVUMeterType = 149;

class TSPVUMeter : public TSPGuiControl {
public:
    TSPVUMeter();

    // Points the meter at the block its connected source writes; false when there is none.
    bool AttachSource();
    // One measurement of the attached block, the hold level and the repaint.
    void UpdateLevel();

    void PropertiesChanged() override;
    const TSPThemeControlList* ThemeList(const TSPTheme& Theme) override;
    void Paint(TCanvas& Canvas, const TSPTheme& Theme) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    static constexpr float kDecay = 0.9f;
    static constexpr float kSilentHold = 1e-6f;

    float LevelValue = 0.0f;
    float HoldLevel = 0.0f;
    float DisplayFraction = 0.0f;
    float DecayFactor = kDecay;
    uint8_t Averaging = 0;
    const float* InputPointer = nullptr;
    float AveragedLevel = 0.0f;
    int32_t SourcePort = 0;
};
