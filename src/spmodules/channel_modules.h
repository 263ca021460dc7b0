#pragma once

// The stereo output and input channels: where a design meets its host, and the audio ports
// of every card.

#include <memory>
#include <vector>

#include "spmodules/sp_base.h"

inline constexpr int32_t kOutputChannelType = 1;
inline constexpr int32_t kInputChannelType = 2;

class TIOChannelSum : public TSPBAse {};
class TOutPutChannelSum;

namespace spm {
// The field a card port keeps its output channel in. Inputs wired to a card read the channel
// through this field at every block, so a port that swaps its channel object is followed.
using OutputChannelField = std::unique_ptr<TOutPutChannelSum>;
} // namespace spm

class TOutPutChannelSum : public TIOChannelSum {
public:
    TOutPutChannelSum();

    void BuffersChanged() override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    bool GetProcessMethod(TDSPRoutine& Method, int16_t Voice) override;
    bool RunProcessList() override;
    bool IsInputActive(int16_t Input) override { return Input >= 0 && Input < InputCount() && Active; }
    bool GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice) override;
    void SetValueGetter() override;
    void DisconnectAll() override { DisconnectInputs(); }
    bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter) override { return false; }
    bool ReachesVoiceCombiner() override { return false; }
    int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3) override;

    void Interleave();
    // Kept for their callers: the design card builds its block from the channels itself.
    void CopyStereoOutput(float* Destination) const;
    void ScaleOutput();
    bool PullBlock();

    const float* StereoBlock() const { return FStereo.Data(); }
    // Cards render their block straight into it.
    float* StereoBlock() { return FStereo.Data(); }
    // Interleaved floats the stereo block holds, spare samples included.
    int32_t StereoLength() const { return FStereo.Samples(); }
    const float* LeftInput() const { return FLeft; }
    const float* RightInput() const { return FRight; }

    float Volume = 1.0f;
    float Pan = 0.5f;
    // Set by a consumer that copies the two inputs itself: no interleaved block is made.
    bool Planar = false;

private:
    bool AnyNonZero() const;

    dsp::OwnedBlock FStereo;
    dsp::OwnedBlock FWorkLeft;
    dsp::OwnedBlock FWorkRight;
    int32_t FLength = 0;
    const float* FLeft;
    const float* FRight;
    spm::ModuleRoutineNode FRoutine;
};

class TInputChannelSum : public TIOChannelSum {
public:
    TInputChannelSum();

    void BuffersChanged() override;
    bool AddSource(TOutPutChannelSum* Source, float Level);
    // A card's wire: the channel and the level are read through these addresses at every
    // mix, so a gain changed between blocks is heard at the next one. Both must stay valid
    // until RemoveSource took the entry out.
    bool AddSource(const spm::OutputChannelField* Field, const float* Gain);
    // Takes out the first entry that reads Field; false when none does.
    bool RemoveSource(const spm::OutputChannelField* Field);
    // Zeroes the input block; the host's name for it is ClearInputBlock. Only what was written
    // since the last clear is zeroed, so a pointer from InputBlock() is good for writing until
    // the next clear, not past it.
    void ClearBlock();
    void ClearInputBlock() { ClearBlock(); }
    void MixSource(int32_t Index);
    // The block becomes one source's at its level, as a clear and then a mix of it would leave
    // it, in one pass: the first source of a block takes it, the others mix into it.
    void TakeSource(int32_t Index);
    void Deinterleave();

    bool GetProcessMethod(TDSPRoutine& Method, int16_t Voice) override;
    bool GetLoopProcessMethod(TDSPRoutine& Method, int16_t Voice) override { return false; }
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void GetOutputBlock(TSPBlockRequest& Request) override;
    // Kept for its callers: the compiled designs read the input sum directly.
    void GetStoredMethod1(TSPSampleGetter& Method) override;
    bool MarkCriticalInputs(int16_t Output) override;
    bool MarkLive(int16_t Output, bool VoiceRegion) override;
    void SetVoiceCount(int16_t Count) override;
    void DisconnectAll() override { DisconnectOutputs(); }
    bool MarkSingleSampleChainFrom(int16_t Input, int16_t Output, TSPBAse* Requester) override { return false; }
    bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter) override { return false; }
    bool GetProcessor(TSPBAse*& Module) override { return false; }

    // Whoever takes the block for writing may write all of it: the next clear zeroes it whole.
    float* InputBlock()
    {
        FWritten = FInput.Samples();
        return FInput.Data();
    }
    // Source Index's block as a mix reads it: its first Length samples at Level. False for an
    // index without a source or a source without a channel.
    bool SourceBlock(int32_t Index, const float*& Block, int32_t& Length, float& Level) const;
    int32_t SourceCount() const { return int32_t(FSources.size()); }

private:
    struct ReadState {
        int32_t Counter = 0;
        int32_t Readers = 0;
        int32_t Position = 0;
    };
    // Either form: a fixed channel and level, or the addresses of a card's output field
    // and connection gain.
    struct Source {
        TOutPutChannelSum* Channel = nullptr;
        float Level = 0.0f;
        const spm::OutputChannelField* Field = nullptr;
        const float* Gain = nullptr;
    };
    static constexpr int kReadVoices = 65;
    template <bool Add> void PutSource(int32_t Index);

    dsp::OwnedBlock FInput;
    int32_t FLength = 0;
    // Samples from the start of FInput that may be non-zero; a card with nothing wired to its
    // input keeps it at zero and its clear costs nothing.
    int32_t FWritten = 0;
    ReadState FRead[2][kReadVoices];
    std::vector<Source> FSources;
    spm::ModuleRoutineNode FRoutine;
};
