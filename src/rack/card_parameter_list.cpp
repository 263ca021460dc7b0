/*
 * Shows a card's incoming wires and its parameters as one run of rows, wires first: an index below
 * connections_ is a wire, and any other, less connections_, is a parameter index. The mouse picks
 * a row and a bar fraction or a step, and both end in SetValue, which writes the gain or parameter
 * and then calls OnChanged. The wire count is cached, so Recount has to follow a wiring change or
 * the indexes shift. Wire records are read and written under GlobalSection.
 */
#include "rack/card_parameter_list.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "rack/synth.h"

namespace rack {

namespace {
// Wire levels run 0..2; the bar and the steps see them in 1/128 units as the rack's level bar.
constexpr float kLevelMaximum = 2.0f;
constexpr int32_t kLevelSteps = 128;
// Steps move in 1/255 of the bar's 0..2, so both ends can be left and none is passed.
constexpr int32_t kLevelStepLimit = 255;
constexpr float kLevelStepScale = 255.0f;
} // namespace

void CardParameterList::Attach(TSynth* Rack, TDSPPLuginX* Card)
{
    rack_ = Rack;
    card_ = Card;
    dragging_ = false;
    pressRow_ = -1;
    Recount();
}

void CardParameterList::Recount()
{
    connections_ = 0;
    if (!card_) return;
    std::lock_guard lock(GlobalSection);
    for (const TInputOutputs& port : card_->AudioInputs)
        for (const auto& r : port.Connections)
            if (r && r->Card && *r->Card) ++connections_;
}

int32_t CardParameterList::RowCount() const { return card_ ? connections_ + card_->ParameterCount : 0; }

// The caller sets card_ first and holds GlobalSection while it uses the returned record. Empty
// records are skipped exactly as in Recount, so both number the wires alike: with two wires on
// port 0 and one on port 1, index 2 gives port 1.
TConnectionRecord* CardParameterList::ConnectionAt(int32_t Index, int32_t* OwnPort) const
{
    int32_t n = 0;
    for (size_t p = 0; p < card_->AudioInputs.size(); ++p)
        for (const auto& r : card_->AudioInputs[p].Connections) {
            if (!r || !r->Card || !*r->Card) continue;
            if (n++ != Index) continue;
            if (OwnPort) *OwnPort = int32_t(p);
            return r.get();
        }
    return nullptr;
}

CardParameterList::Row CardParameterList::RowAt(int32_t Index) const
{
    Row row;
    if (!card_ || Index < 0 || Index >= RowCount()) return row;
    if (Index < connections_) {
        std::lock_guard lock(GlobalSection);
        const TConnectionRecord* r = ConnectionAt(Index, nullptr);
        if (!r) return row;
        const float level = r->Gain;
        row.Connection = true;
        row.Name = (*r->Card)->ProductString + " - Inp. Vol";
        row.ValueText = std::to_string(RoundF(level * 100.0f / kLevelMaximum)) + " %";
        row.BarValue = level * float(kLevelSteps) / 256.0f;
        return row;
    }
    const int32_t i = Index - connections_;
    if (!card_->ValidParameter(i)) return row;
    const TParamInfo& d = card_->ParamInfo(i);
    row.Name = d.Name;
    row.BarValue = card_->GetParameterNormalized(i);
    card_->GetParameterDisplay(2, i, row.ValueText, d.Min + (d.Max - d.Min) * row.BarValue);
    return row;
}

int32_t CardParameterList::ThumbLeft(float Value)
{
    // A value of 0.5 gives 128 + 60 - 2 = 186 and a left edge of 183; at 0 and 1 the raw edges 123
    // and 243 are clamped to 128 and 242.
    const int32_t centre = kBarLeft + RoundF(float(kBarWidth) * Value) - 2;
    return std::clamp(centre - kThumbWidth / 2, kBarLeft, kBarRight - kThumbWidth);
}

void CardParameterList::MouseDown(bool Left, int32_t X, int32_t Y)
{
    dragging_ = Left;
    // The sign is tested first because -5 / 20 truncates to 0 and would hit the first row.
    pressRow_ = Y >= 0 ? Y / kRowHeight : -1;
    HandlePoint(X);
}

void CardParameterList::MouseMove(int32_t X, int32_t)
{
    if (dragging_) HandlePoint(X);
}

void CardParameterList::MouseUp()
{
    dragging_ = false;
    pressRow_ = -1;
}

// The row comes from the press, so a drag that drifts vertically keeps changing the same row. The
// bar needs the left button, the step zones do not; X 188 gives 60 / 120 = 0.5.
void CardParameterList::HandlePoint(int32_t X)
{
    if (!card_ || pressRow_ < 0 || pressRow_ >= RowCount()) return;
    if (dragging_ && X >= kBarLeft && X <= kBarRight)
        SetValue(pressRow_, float(X - kBarLeft) / float(kBarWidth));
    else if (X >= kStepUpLeft && X <= kStepUpRight)
        Step(pressRow_, 1);
    else if (X >= kStepDownLeft && X <= kStepDownRight)
        Step(pressRow_, -1);
}

void CardParameterList::Step(int32_t Index, int32_t Direction)
{
    if (!card_ || Index < 0 || Index >= RowCount()) return;
    if (Index < connections_) {
        float level = 0;
        {
            std::lock_guard lock(GlobalSection);
            const TConnectionRecord* r = ConnectionAt(Index, nullptr);
            if (!r) return;
            level = r->Gain;
        }
        // Gain 0.5 is 63.75 of 255, so a step up rounds 64.75 to 65 and stores 2 * 65 / 255, about
        // 0.51. At full level the step gives 256 and is dropped.
        const int32_t v = RoundF(level / kLevelMaximum * kLevelStepScale + float(Direction));
        if (v < 0 || v > kLevelStepLimit) return;
        SetValue(Index, float(v) / kLevelStepScale);
        return;
    }
    const int32_t i = Index - connections_;
    if (!card_->ValidParameter(i)) return;
    const TParamInfo& d = card_->ParamInfo(i);
    const float range = d.Max - d.Min;
    if (range == 0) return;
    const float natural = d.Min + range * card_->GetParameterNormalized(i);
    // One step moves half of d.Step in natural units: 5 in 0..10 with a step of 1 becomes 5.5,
    // passed on as 0.55. The min and max calls keep the clamp valid when d.Min is above d.Max.
    const float moved =
        std::clamp(natural + float(Direction) * d.Step * 0.5f, std::min(d.Min, d.Max), std::max(d.Min, d.Max));
    SetValue(Index, (moved - d.Min) / range);
}

void CardParameterList::SetValue(int32_t Index, float Value)
{
    if (!card_ || Index < 0 || Index >= RowCount()) return;
    if (Index < connections_) {
        std::lock_guard lock(GlobalSection);
        int32_t ownPort = 0;
        TConnectionRecord* r = ConnectionAt(Index, &ownPort);
        if (!r) return;
        const float level = Value * kLevelMaximum;
        r->Gain = level;
        // The gain is held at both ends of the wire, so the source card's output record has to get
        // the same level.
        if (TConnectionRecord* out =
                (*r->Card)->FindOutputConnection(r->Port, int16_t(ownPort), false, int16_t(card_->PortNumber)))
            out->Gain = level;
    } else {
        const int32_t i = Index - connections_;
        if (!card_->ValidParameter(i)) return;
        if (i == cards::kSoloParameter) {
            if (rack_) {
                const bool on = Value >= 0.5f;
                rack_->ToggleSolo(card_->PortNumber);
                // ToggleSolo flips rather than sets, so the result is compared with the wanted
                // state and flipped again if solo was already there.
                if ((card_->GetParameterInt(cards::kSoloParameter) != 0) != on) rack_->ToggleSolo(card_->PortNumber);
            }
        } else {
            cards::PluginLock lock(*card_);
            card_->SetParameterNormalized(i, Value);
        }
        card_->MarkModified();
        card_->Perform(8047, nullptr, float(i), 0, 0);
    }
    if (OnChanged) OnChanged();
}

void CardParameterList::Randomize(bool All)
{
    if (!card_) return;
    dsp::CardRandom& random = card_->ParameterRandom;
    {
        std::lock_guard lock(GlobalSection);
        // The loop ends at the first invalid index. A number is drawn only for parameters that
        // pass the filter, so skipping one shifts the values the later ones get.
        for (int32_t i = 0; i < card_->ParameterCount && card_->ValidParameter(i); ++i) {
            const TParamInfo& d = card_->ParamInfo(i);
            if (All ? i < kFirstOwnParameter : d.Randomizable == 0) continue;
            // A switch lands on one of its two ends, never between.
            const float r = random.NextFloat();
            const float v = RoundF(d.Max - d.Min) == 1 ? (r < 0.5f ? 0.0f : 1.0f) : r;
            card_->SetParameterNormalized(i, v);
        }
    }
    card_->MarkModified();
    if (OnChanged) OnChanged();
}

} // namespace rack
