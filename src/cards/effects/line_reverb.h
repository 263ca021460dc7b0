#pragma once

// What the two single-line reverbs share: a 510 x 200 editor with a 160-high main panel and a
// filter panel inside it, a line length in ms or ticks resized at the next block, a filter per
// channel in the loop, and the tick scaling of programs stored before version 10.

#include <span>

#include "cards/effects/effect_frame.h"
#include "cards/effects/filter_pair.h"

namespace efx {

struct LineReverbLayout {
    const char* Caption;
    int32_t UnitIndex, LengthIndex, FilterOnIndex, MaxLengthMs;
    std::span<const ParamRow> Rows;
    std::span<const ControlRow> MainControls;
};

class LineReverbCard : public EffectCard<TRizududivReverb> {
    using Base = EffectCard<TRizududivReverb>;

public:
    explicit LineReverbCard(const LineReverbLayout& Layout) : layout_(Layout)
    {
        WantsTimeInfo = true;
        HasEditorFlag = true;
        EditorWidth = 510;
        EditorHeight = 200;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        ReserveStore(*this, layout_.MaxLengthMs);
        Filters.SetInfo(Record);
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel(layout_.Caption);
        filterPanel_ = AddInnerPanel("Filter");
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        PlaceMainPanel(160);
        PlaceInnerPanel(filterPanel_, 290, 288, 80);
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        DeclareRows(*this, layout_.Rows);
        PlaceControls(*this, MainPanel, layout_.MainControls);
        const int32_t on = layout_.FilterOnIndex;
        // clang-format off
        const ControlRow filter[] = {
            {.Index = on, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Power", .Top = 24, .Left = 66},
            {.Index = on + 1, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 48, .Left = 66},
            {.Index = on + 2, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
            {.Index = on + 3, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
            {.Index = on + 4, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 236},
        };
        // clang-format on
        PlaceControls(*this, filterPanel_, filter);
    }
    // The unit, length and filter parameters; false for any other.
    bool ApplyLineParameter(int32_t Index)
    {
        const float v = GetParameter(Index);
        if (Index == layout_.UnitIndex || Index == layout_.LengthIndex)
            EffectTempoChanged();
        else if (Index == layout_.FilterOnIndex)
            FilterOn = v > 0;
        else
            return Filters.Apply(Index, layout_.FilterOnIndex + 1, v);
        return true;
    }
    // The store's pending resize, and a filter type chosen since the last block.
    void AllocateDelayBuffers() override
    {
        if (growth_.TakeBuilt()) EffectTempoChanged();
        Base::AllocateDelayBuffers();
        Filters.AdoptPending();
    }
    // Only records the new length: the store resizes at the start of the next block.
    void EffectTempoChanged() override
    {
        DelayRequestedSize = growth_.Fit(LengthWithinRange(*this, layout_.LengthIndex, layout_.UnitIndex));
        DelayReallocPending = true;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        const int32_t unit = layout_.UnitIndex, length = layout_.LengthIndex;
        if (StoredVersion >= 10 || GetProgramParameter(Program, unit) == 0) return;
        SetProgramParameter(Program, length, ScaleTicks(float(GetProgramParameter(Program, length))));
    }

protected:
    FilterPair Filters;
    bool FilterOn = true;

private:
    LineReverbLayout layout_;
    int32_t filterPanel_ = -1;
    StoreGrowth growth_{*this};
};

} // namespace efx
