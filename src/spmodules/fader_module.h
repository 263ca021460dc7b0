#pragma once

// The fader or knob on a design's panel: one value per preset, shown linear on the panel
// and sent through its response curve to the output.

#include <cstdint>
#include <span>
#include <string>

#include "spmodules/gui_control.h"

inline constexpr int32_t kFaderType = 26;

namespace spm {

struct FaderDataTypeName {
    const char* Name;
    int32_t Code;
};
// The data types the properties dialog offers, in its order.
std::span<const FaderDataTypeName> FaderDataTypes();
// The code of a data type name; 8 ("Range") for a name the list lacks.
// Kept for its callers: the way back from a data type's name to its code.
int32_t FaderDataTypeCode(const std::string& Name);
// The output of a normalised value n on Minimum..Maximum by the curve of DataType.
float FaderCurve(int32_t DataType, float Normalized, float Minimum, float Maximum);

} // namespace spm

class TSPFader : public TSPGuiController {
public:
    TSPFader();

    void NonCriticalUpdate() override;
    void PropertiesChanged() override;
    bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount) override;
    void GetOutputValue(TSPSampleRequest& Request) override { Request.Value = FOutputValue; }
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    const TSPThemeControlList* ThemeList(const TSPTheme& Theme) override;
    void Paint(TCanvas& Canvas, const TSPTheme& Theme) override;
    std::string FormatValue(float Value) override;

    float Percent() const;
    float OutputValue() const { return FOutputValue; }

protected:
    void ReleasedInRunMode(int32_t Button, int32_t Y, bool Moved) override;

private:
    float FOutputValue = 0.0f;
};
