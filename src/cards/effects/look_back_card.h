#pragma once

// What the look-back cards (flangers, chorus, shift, phaser, echo) share: a main panel with an
// inner one at the right, an LFO on the shared control-rate record and the fractional read of a
// line at some distance behind its write position.

#include <cstdint>
#include <span>
#include <string>

#include "cards/effects/effect_frame.h"
#include "dsp/delay_lines.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/rate_info.h"
#include "foundation/conversions.h"
#include "themes/gui_control.h"

namespace efx {

// Feedback lines keep their samples within this, however high the feedbacks are set, so a
// runaway loop saturates instead of overflowing.
inline constexpr float kLineLimit = 88.0f;

struct PanelPair {
    const char* Caption;
    int16_t Height;
    std::span<const ParamRow> Rows;
    std::span<const ControlRow> Controls;
    // Empty when the card has one panel only.
    const char* InnerCaption;
    int16_t InnerTop;
    std::span<const ControlRow> InnerControls;
};

// A line of Length samples read Distance samples behind Position, between samples.
inline float ReadBehind(const float* Line, int32_t Length, int32_t Position, float Distance)
{
    const float t = dsp::WrapInto(float(Position) - Distance, float(Length));
    return dsp::ReadLoop(Line, t, Length);
}

// A whole-sample index Offset away from Position, inside a line of Length samples.
inline int32_t WrapIndex(int64_t Index, int32_t Length)
{
    Index %= Length;
    return int32_t(Index < 0 ? Index + Length : Index);
}

// Programs stored before tick lengths were rescaled: the tick-counted lengths pass ScaleTicks.
inline void UpgradeTickLengths(TDSPBasePlugin& Card, int32_t Program, int32_t StoredVersion, int32_t UnitIndex,
                               std::span<const int32_t> Lengths)
{
    if (StoredVersion >= 10 || Card.GetProgramParameter(Program, UnitIndex) == 0) return;
    for (int32_t i : Lengths)
        Card.SetProgramParameter(Program, i, TDSPPLuginX::ScaleTicks(float(Card.GetProgramParameter(Program, i))));
}

template <class Base = TRizudUdivDelay> class PanelPairCard : public EffectCard<Base> {
public:
    explicit PanelPairCard(const PanelPair& Panels) : panels_(Panels) {}
    void CreatePanels() override
    {
        EffectCard<Base>::CreatePanels();
        this->AddMainPanel(panels_.Caption);
        if (panels_.InnerCaption) inner_ = this->AddInnerPanel(panels_.InnerCaption);
    }
    void LayoutPanels() override
    {
        EffectCard<Base>::LayoutPanels();
        this->PlaceMainPanel(panels_.Height);
        if (inner_ >= 0) {
            const auto* main = this->Panels[size_t(this->MainPanel)];
            this->SetPanelBounds(inner_, 186, int16_t(main->AbsTop + panels_.InnerTop), 276, 76);
        }
    }
    void DeclareParameters() override
    {
        EffectCard<Base>::DeclareParameters();
        DeclareRows(*this, panels_.Rows);
        PlaceControls(*this, this->MainPanel, panels_.Controls);
        if (inner_ >= 0) PlaceControls(*this, inner_, panels_.InnerControls);
    }

private:
    PanelPair panels_;
    int32_t inner_ = -1;
};

// A card with one LFO stepped on the shared 10 000 Hz record: once per engine millisecond it
// runs at a tenth of the frequency it is given, so "Freq" is given ten times over.
class LfoDelayCard : public PanelPairCard<TRizudUdivDelay> {
public:
    LfoDelayCard(const PanelPair& Panels, int32_t WaveIndex, int32_t FreqIndex)
        : PanelPairCard(Panels), waveIndex_(WaveIndex), freqIndex_(FreqIndex)
    {
        Lfo.SetInfo(LFORateInfo);
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        PanelPairCard::SetInfo(Record);
        Lfo.SetInfo(LFORateInfo);
        Counter = -1;
    }
    void ParameterChanged(int32_t Index) override
    {
        PanelPairCard::ParameterChanged(Index);
        if (Index == waveIndex_) Lfo.SetWaveform(GetParameter(Index));
        if (Index == freqIndex_) Lfo.SetFrequency(NoteToHz(GetParameter(Index)) * 10.0f);
    }

protected:
    // Steps the LFO when its millisecond is due (or nothing ran yet), then counts the frame.
    bool CountFrame()
    {
        const bool due = Counter < 0 || Counter >= Info->SamplesPerMs;
        if (due) {
            Lfo.Process();
            Counter = 0;
        }
        ++Counter;
        return due;
    }
    TDSPOscillator Lfo;
    int32_t Counter = -1;

private:
    int32_t waveIndex_, freqIndex_;
};

// The indexes of a swept line's length, its unit (ms or ticks), the minimum delay and feedback.
struct SweptLine {
    int32_t Unit, Length, MinDelay, Feedback;
    // The store a new card sets aside; a length in ticks at a slow tempo grows it.
    int32_t MaxMs;
};

// An LFO card whose store length and minimum delay follow parameters in ms or ticks.
class SweptLineCard : public LfoDelayCard {
public:
    SweptLineCard(const PanelPair& Panels, int32_t WaveIndex, int32_t FreqIndex, const SweptLine& Line)
        : LfoDelayCard(Panels, WaveIndex, FreqIndex), line_(Line)
    {
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        LfoDelayCard::SetInfo(Record);
        ReserveStore(*this, line_.MaxMs);
        // The line follows its parameters at the new rate, not the store's base length.
        EffectTempoChanged();
    }
    void ParameterChanged(int32_t Index) override
    {
        LfoDelayCard::ParameterChanged(Index);
        if (Index == line_.Unit || Index == line_.Length || Index == line_.MinDelay) EffectTempoChanged();
        if (Index == line_.Feedback) ExtraLevel = GetParameter(Index) / 127.0f;
    }
    void EffectTempoChanged() override
    {
        DelayRequestedSize = growth_.Fit(LengthWithinRange(*this, line_.Length, line_.Unit));
        MinDelay = LengthWithinRange(*this, line_.MinDelay, line_.Unit);
        DelayReallocPending = true;
    }
    void AllocateDelayBuffers() override
    {
        if (growth_.TakeBuilt()) EffectTempoChanged();
        LfoDelayCard::AllocateDelayBuffers();
    }

protected:
    // The sweeps read it around the line, wrapped.
    int32_t MinDelay = 0;

private:
    SweptLine line_;
    StoreGrowth growth_{*this};
};

} // namespace efx
