#pragma once

// The switches on a design's panel: the plain switch picks one input when the design is
// compiled; the multi-switch switches several sections at once, at compile time or, with
// FastUpdate, live through one selector engine per voice.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spmodules/gui_control.h"

inline constexpr int32_t kSwitchType = 29;
inline constexpr int32_t kMultiSwitchType = 89;

class TSPSwitchBase : public TSPGuiController {
public:
    TSPSwitchBase();

    // Both follow the selected input to the module that feeds it, which the compile passes
    // then take as the consumer's source.
    bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount) override;
    bool GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount) override;
    // The loop searches follow only the selected input of a switch routed at compile time.
    bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter) override;
    void PropagateLoopMark(TSPBAse* Module) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void ValueChanged() override;
    const TSPThemeControlList* ThemeList(const TSPTheme& Theme) override;
    void Paint(TCanvas& Canvas, const TSPTheme& Theme) override;
    std::string FormatValue(float Value) override;

    // Inputs per position; 1 for the plain switch.
    virtual int16_t Sections() const { return 1; }
    // True when the selection is resolved by compiling (always for the plain switch, which
    // has no engine to switch live).
    virtual bool RoutesAtCompile() const { return true; }
    int32_t Position() const;
    // The name of the first input of position K; "Unknown" without one.
    std::string PositionName(int32_t K);

    uint8_t FastUpdate = 0;

protected:
    void ReleasedInRunMode(int32_t Button, int32_t Y, bool Moved) override;
    // Adds or removes inputs at the end until there are Count; new ones get Label and Name.
    void FitInputs(int32_t Count, const char* Label, const char* Name);
    // Sets a value without the recompile a user's change causes.
    void SetValueQuietly(float Value);

    bool FQuiet = false;

private:
    // The input of section Section at the current position; none outside the inputs.
    TSPIOPort* SelectedInput(int16_t Section);
    bool SelectedSource(bool LiveMark, TSPBAse*& Source, int16_t& Output, int16_t Count);
};

class TSPSwitch : public TSPSwitchBase {
public:
    TSPSwitch();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void ResetInputValue(int16_t Input) override {}
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
};

class TSPMultiSwitch : public TSPSwitchBase {
public:
    TSPMultiSwitch();

    int16_t Sections() const override;
    bool RoutesAtCompile() const override { return FastUpdate == 0; }
    int16_t Positions() const;
    bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount) override;
    bool GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount) override;
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    // A pulled section: the selected set copied once per block, whichever section is asked.
    void GetOutputBlock(TSPBlockRequest& Request) override;
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void PropertiesChanged() override;
    void CreateEngine(int16_t Voice) override;
    void EnginesCreated() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
};
