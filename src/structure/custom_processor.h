#pragma once

// A module whose work is done by a nested design level. Its ports are the custom input and
// output modules placed inside that level. At compile time the processor and its port
// modules pass every source, getter and loop question across the boundary, so process lists
// hold only real modules; pushed values cross through the port modules.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/stream_helpers.h"
#include "spmodules/signal_processor.h"
#include "structure/sp_list.h"

namespace sct {
inline constexpr int32_t kCustomOutputType = 3;
inline constexpr int32_t kCustomInputType = 4;
inline constexpr int32_t kHighestPortIndex = 1024;
inline constexpr int32_t kNotifyInputModuleAdded = 2;
inline constexpr int32_t kNotifyOutputModuleAdded = 3;
inline constexpr int32_t kNotifyPortModuleRemoved = 5;
inline constexpr int32_t kNotifyPullInputNames = 6;
inline constexpr int32_t kNotifyPullOutputNames = 7;
inline constexpr int32_t kNotifyPushInputNames = 8;
inline constexpr int32_t kNotifyPushOutputNames = 9;
} // namespace sct

class TCustomSignalProcessor;

class TSPCustomIO : public TSignalProcessor {
public:
    // Every source, getter and loop question goes to the module across the boundary.
    bool GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count) override;
    bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count) override;
    bool GetEnabledSource(TSPBAse*& Module) override;
    bool GetProcessor(TSPBAse*& Module) override;
    void GetBlockGetter(TSPBlockGetter& Getter, int16_t Output) override;
    void GetSampleGetter(TSPSampleGetter& Getter, int16_t Output) override;
    void PropagateLoopMark(TSPBAse* Module) override;
    bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter) override;

    TCustomSignalProcessor* Owner = nullptr;
    int32_t Index = 0;

protected:
    // The wire to the far side when it is in use, and the port that the passes mark.
    virtual const TSPConnection* Far() = 0;
    virtual TSPIOPort& MarkedPort() = 0;
    // Asks the far module, guarding against asking oneself or re-entering.
    template <class F> bool Forward(F Query);
};

class TSPCustomInput : public TSPCustomIO {
public:
    TSPCustomInput();

    void PropertiesChanged() override;
    // A value pushed into the processor's input: held per voice and pushed on inside.
    void TakePushedValue(TSPPushRecord& Record);
    float HeldValue(int16_t Voice) const { return Voice >= 0 && Voice < spm::kMaxVoices ? FHeld[size_t(Voice)] : 0.0f; }

protected:
    // The outer input port's first connection.
    const TSPConnection* Far() override;
    TSPIOPort& MarkedPort() override;

private:
    std::array<float, spm::kMaxVoices> FHeld{};
};

class TSPCustomOutput : public TSPCustomIO {
public:
    TSPCustomOutput();

    void GetValueGetter(TSPSampleGetter& Getter, int16_t Output) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void PropertiesChanged() override;

protected:
    // The one wire into the module's input.
    const TSPConnection* Far() override;
    TSPIOPort& MarkedPort() override { return Inputs[0]; }
};

class TCustomSignalProcessor : public TSignalProcessor, public sct::NestedOwner {
public:
    TCustomSignalProcessor();
    ~TCustomSignalProcessor() override;

    TSPList& NestedLevel() override { return *FNested; }
    bool InParentPanel() const override { return InParentPanelFlag; }
    void ModuleAttached(TSPBAse& Module, bool New) override;
    void ModuleDetaching(TSPBAse& Module) override;
    void ModuleDetached() override;

    static constexpr int32_t kShowStructure = 3001;
    static constexpr int32_t kShowPanel = 3002;
    static constexpr int32_t kLoadPicture = 3003;
    static constexpr int32_t kSavePicture = 3004;
    static constexpr int32_t kClearPicture = 3005;
    std::span<const spm::ModuleCommand> ModuleCommands() const override;
    int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3) override;
    // The nested level's design window and panel window, through the designer's hooks.
    bool ShowStructureWindow();
    void RebuildPorts();
    TSPCustomInput* FindInputModule(int32_t Index);
    TSPCustomOutput* FindOutputModule(int32_t Index);
    bool PullInputPortNames(int32_t N);
    bool PullOutputPortNames(int32_t N);
    bool PushPortNamesIn(int32_t N);
    bool PushOutputPortNamesIn(int32_t N);
    const std::vector<TSPCustomInput*>& InputModules() const { return FInputModules; }
    const std::vector<TSPCustomOutput*>& OutputModules() const { return FOutputModules; }

    bool GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count) override;
    bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count) override;
    bool GetEnabledSource(TSPBAse*& Module) override;
    bool GetProcessor(TSPBAse*& Module) override;
    bool GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice) override;
    void GetBlockGetter(TSPBlockGetter& Getter, int16_t Output) override;
    void GetSampleGetter(TSPSampleGetter& Getter, int16_t Output) override;
    void GetValueGetter(TSPSampleGetter& Getter, int16_t Output) override;
    void PropagateLoopMark(TSPBAse* Module) override;
    bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter) override;
    int16_t BindInputGetter(int16_t Input, int16_t Port, TSPBAse* Looping) override;
    bool IsInputActive(int16_t Input) override { return false; }
    void GetOutputValue(TSPSampleRequest& Request) override {}
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    bool IconTransparent = true;
    bool InParentPanelFlag = true;
    // The icon on the module box, kept as its file's bytes.
    TPictureFile Picture;
    std::string PictureFileName;

private:
    // Sources resolved through output N; the later enabled-source questions carry no output
    // and are answered for the output last resolved.
    template <class Q> bool ThroughOutput(int16_t Output, Q Query);
    void AppendPort(std::vector<TSPIOPort>& Ports, uint8_t Kind, const TSPBAse& Module);

    std::unique_ptr<TSPList> FNested;
    std::vector<TSPCustomInput*> FInputModules;
    std::vector<TSPCustomOutput*> FOutputModules;
    int16_t FLastOutput = 0;
};
