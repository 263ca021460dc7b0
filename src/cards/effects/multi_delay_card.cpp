// MultiDelay: four stereo lines, each feeding back into itself and, by a routing matrix, into the
// other three; each has its own length, feedback, pan with a pan LFO and a filter in its loop.
// The lines keep their own buffers. A line's new buffers are made on the thread that changes its
// length and taken over at the next block start, so the audio thread never allocates or frees.

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/filter_pair.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// The index groups below leave room for exactly four lines, and the panels are laid out two by
// two, so this cannot be raised on its own: a fifth length would land on kFeedback.
constexpr int32_t kLines = 4;
enum : int32_t {
    kDry = 10,
    kWet = 11,
    kUnit = 12,
    kLength = 13,
    kFeedback = 17,
    kPan = 21,
    kModAmount = 25,
    kModFreq = 29,
    kCross = 33,
    kFilterOn = 45,
    kFilterType = 49,
    kLast = 64
};
// The largest "Length" in milliseconds, set aside for every line; a length in ticks at a slow
// tempo grows a line.
constexpr int32_t kMaxLengthMs = 4096;

// The parameter of "DlyXToY": the amount of line Y's cell added into line X (both from 0).
constexpr int32_t CrossIndex(int32_t X, int32_t Y) { return kCross + 3 * X + (Y < X ? Y : Y - 1); }

// Names and Labels own the texts whose c_str() pointers go into the rows and controls, so they
// must live as long as these and their strings must not move.
struct Tables {
    std::vector<std::string> Names;
    std::vector<efx::ParamRow> Rows;
    std::vector<std::string> Labels;
    std::array<std::vector<efx::ControlRow>, kLines> Line, Filter;
};

// The tables are built on the first call and then shared by every card of this kind. C++ makes the
// initialisation of a local static run once, even if two threads arrive together.
const Tables& MakeTables()
{
    static const Tables t = [] {
        Tables r;
        // The reserves are needed for correctness, not speed. A short string keeps its characters
        // inside the object, so a vector that regrew would leave earlier c_str() pointers
        // dangling. Four lines with 13 names each need 52 of the 80 places, and 12 labels need 12
        // of the 16. Raise these before adding more.
        r.Names.reserve(80);
        r.Labels.reserve(16);
        auto name = [&r](std::string Text) { return r.Names.emplace_back(std::move(Text)).c_str(); };
        // clang-format off
        r.Rows = {
            {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
            {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
            {.Index = kUnit, .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
        };
        // clang-format on
        for (int32_t k = 0; k < kLines; ++k) {
            // Lines count from 0 in the code and from 1 in the names and captions.
            const std::string n = std::to_string(k + 1);
            // clang-format off
            r.Rows.push_back({.Index = kLength + k, .Name = name("Length" + n), .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 90, .Randomizable = 0, .Hint = "Length of delay buffer . Meaning is variable depending on length unit selection ."});
            // clang-format on
            // clang-format off
            r.Rows.push_back(
                {.Index = kFeedback + k, .Name = name("Feedback" + n), .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"});
            r.Rows.push_back({.Index = kPan + k, .Name = name("Pan" + n), .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = ""});
            // clang-format on
            // clang-format off
            r.Rows.push_back(
                {.Index = kModAmount + k, .Name = name("Pan" + n + "ModAmt"), .Kind = ParamKind::Ratio, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "ModAmt"});
            r.Rows.push_back({.Index = kModFreq + k, .Name = name("Pan" + n + "ModFrq"), .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "ModFrq"});
            r.Rows.push_back({.Index = kFilterOn + k, .Name = name("Filter" + n), .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""});
            // clang-format on
            // clang-format off
            r.Rows.push_back(
                {.Index = kFilterType + k, .Name = name("Filter Type" + n), .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"});
            // clang-format on
            // clang-format off
            r.Rows.push_back(
                {.Index = kFilterType + 4 + k, .Name = name("Cutoff" + n), .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"});
            // clang-format on
            // clang-format off
            r.Rows.push_back(
                {.Index = kFilterType + 8 + k, .Name = name("Q" + n), .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"});
            r.Rows.push_back({.Index = kFilterType + 12 + k, .Name = name("Bandwidth" + n), .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"});
            // clang-format on
            auto& line = r.Line[size_t(k)];
            // clang-format off
            line = {{.Index = kLength + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 10, .Flag = 1},
                    {.Index = kFeedback + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 54, .Flag = 1},
                    {.Index = kModAmount + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "ModAmt", .Top = 36, .Left = 98, .Flag = 1},
                    {.Index = kModFreq + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "ModFrq", .Top = 36, .Left = 146, .Flag = 1},
                    {.Index = kPan + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pan", .Top = 98, .Left = 10, .Flag = 1}};
            // clang-format on
            int32_t left = 54;
            for (int32_t y = 0; y < kLines; ++y) {
                if (y == k) continue;
                const std::string to = std::to_string(y + 1);
                // clang-format off
                r.Rows.push_back(
                    {.Index = CrossIndex(k, y), .Name = name("Dly" + n + "To" + to), .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""});
                // clang-format on
                const char* label = r.Labels.emplace_back(n + ">" + to).c_str();
                // clang-format off
                line.push_back({.Index = CrossIndex(k, y), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = label, .Top = 98, .Left = left, .Flag = 1});
                // clang-format on
                left += 44;
            }
            // clang-format off
            r.Filter[size_t(k)] = {{.Index = kFilterOn + k, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 24, .Left = 6, .Flag = 1},
                                   {.Index = kFilterType + k, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "Type", .Top = 54, .Left = 6, .Flag = 1},
                                   {.Index = kFilterType + 4 + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 80, .Flag = 1},
                                   {.Index = kFilterType + 8 + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 92, .Left = 22, .Flag = 1},
                                   {.Index = kFilterType + 12 + k, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 92, .Left = 68, .Flag = 1}};
        }
        // clang-format on
        return r;
    }();
    // Returning the local tables keeps the text pointers valid: even when a vector is moved, its
    // elements stay where they are in memory.
    return t;
}

// clang-format off
constexpr efx::ControlRow MainControls[] = {
    {.Index = kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Unit", .Top = 36, .Left = 36, .Flag = 1},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 146, .Flag = 1},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 190, .Flag = 1},
};
// clang-format on

struct Line {
    // Memory for the longest length in milliseconds is set aside with the rate, and grown off the
    // audio thread for a longer one in ticks; a new length only records the request, and the next
    // block start empties the line to it within that memory.
    std::vector<float> Left, Right;
    // Built from the two vectors above, which must stay declared before it, because members are
    // initialised in order of declaration.
    efx::StoreGrowth Growth{Left, Right};
    // Resize writes it when a length changes and Process reads it at the block start. Only the
    // number itself passes between them, so a relaxed load is enough. The atomic also makes a Line
    // impossible to copy.
    std::atomic<int32_t> Requested{0};
    // Left and Right share this position. It is the cell that is read and then rewritten in each
    // frame, so a value comes back after exactly as many frames as the line has cells.
    int32_t Position = 0;
    // Rate and Depth of 0 keep the pan still at PanBase, close to the centre, until the parameters
    // arrive.
    float Feedback = 0.5f, PanBase = 64.0f / 127.0f, Phase = 0.001f, Rate = 0, Depth = 0;
    float GainLeft = 0.5f, GainRight = 0.5f;
    bool FilterOn = false;
    // Sits inside the loop, so the second echo has been filtered twice and the third three times.
    efx::FilterPair Filters;
};

// The card plays its own lines_ and does not call the base's Process or EffectTempoChanged. Most
// parameters go straight into a Line field and act from the next frame or pan update. A length
// goes through Resize into Requested and waits for the next block.
class TRizudUdivEffect : public efx::EffectCard<TRizudUdivDelay> {
    using Base = efx::EffectCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect()
    {
        // Lengths counted in ticks depend on the tempo, so the card needs the time information.
        WantsTimeInfo = true;
        efx::SetIdentity(*this, {"MultiDelay",
                                 "Four delay lines where the outputs of each can be routed into the others .",
                                 1268,
                                 667,
                                 416,
                                 {'M', 'd', 'Y', 'l'},
                                 kLast + 1});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        // At 44 samples per millisecond this is 4096 * 44 = 180224 floats per channel and line.
        // The max keeps a rate below 1000 Hz from reserving nothing.
        const size_t most = size_t(kMaxLengthMs) * size_t(std::max(Record.SamplesPerMs, 1));
        for (Line& l : lines_) {
            l.Filters.SetInfo(Record);
            // Reserving leaves the size alone; it only makes room so that the assign in Process
            // can set a new length without allocating.
            l.Left.reserve(most);
            l.Right.reserve(most);
        }
        // A negative count makes the next block work out the pans before its first frame.
        counter_ = -1;
        // The lengths follow the parameters at the new rate.
        EffectTempoChanged();
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel("Multi-Delay");
        // Without a main panel there is nothing to attach to, and the line and filter panel
        // indexes keep their -1.
        if (MainPanel < 0) return;
        for (int32_t k = 0; k < kLines; ++k) {
            auto* panel = new TSPThemeGUIPanel(Body.get(), "Delay" + std::to_string(k + 1));
            panel->ShowCaption = true;
            linePanels_[size_t(k)] = AddPanel(panel);
            // The filter panel is a child of its line's panel, not of the body.
            auto* filter = new TSPThemeGUIPanel(panel, "Flt");
            filter->ShowCaption = true;
            filterPanels_[size_t(k)] = AddPanel(filter);
        }
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        PlaceMainPanel(80);
        if (MainPanel < 0) return;
        const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
        // A main panel 500 wide gives 248 for each column, which leaves room for the gap of 2
        // between them.
        const auto width = int16_t(main->Width / 2 - 2);
        for (int32_t k = 0; k < kLines; ++k) {
            const TSPThemeGUIPanel* above = k < 2 ? main : Panels[size_t(linePanels_[size_t(k - 2)])];
            const int32_t left =
                k % 2 == 0 ? main->AbsLeft : Panels[size_t(linePanels_[size_t(k - 1)])]->GetRight() + 2;
            SetPanelBounds(linePanels_[size_t(k)], int16_t(left), int16_t(above->GetBottom() + 1), width, 150);
            const TSPThemeGUIPanel* line = Panels[size_t(linePanels_[size_t(k)])];
            // Tucked into the right end of the line's panel: 2 in from the edge, 2 down from the
            // top, and 146 high so that 2 remain of the 150 below.
            SetPanelBounds(filterPanels_[size_t(k)], int16_t(line->GetRight() - 2 - 130), int16_t(line->AbsTop + 2),
                           130, 146);
        }
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        const Tables& t = MakeTables();
        // The parameters are declared whether or not there are panels, because sound and programs
        // need them without an editor.
        efx::DeclareRows(*this, t.Rows);
        PlaceControls(*this, MainPanel, MainControls);
        for (int32_t k = 0; k < kLines; ++k) {
            // Without a main panel the panel indexes are still -1, and would turn into huge
            // numbers in the size_t conversions.
            if (MainPanel < 0) break;
            PlaceControls(*this, linePanels_[size_t(k)], t.Line[size_t(k)]);
            PlaceControls(*this, filterPanels_[size_t(k)], t.Filter[size_t(k)]);
        }
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        const float v = GetParameter(Index);
        if (Index == kDry || Index == kWet) {
            (Index == kDry ? DryLevel : WetLevel) = v * 0.01f;
        } else if (Index == kUnit) {
            // The unit is common to the four lines, so all of their lengths have to be worked out
            // again.
            EffectTempoChanged();
        } else if (Index >= kLength && Index < kLength + kLines) {
            Resize(Index - kLength);
        } else if (Index >= kFeedback && Index < kFeedback + kLines) {
            // Runs from -1 to 1. Negative values turn the sign at each pass, and at either end the
            // line does not decay by itself.
            lines_[size_t(Index - kFeedback)].Feedback = v / 127.0f;
        } else if (Index >= kPan && Index < kPan + kLines) {
            lines_[size_t(Index - kPan)].PanBase = v / 127.0f;
        } else if (Index >= kModAmount && Index < kModAmount + kLines) {
            lines_[size_t(Index - kModAmount)].Depth = v * 0.001f;
        } else if (Index >= kModFreq && Index < kModFreq + kLines) {
            // The range 0..212 becomes notes -104..108, the default 176 being note 72. The result
            // is used as the phase step for each pan update, not once per sample.
            lines_[size_t(Index - kModFreq)].Rate = ScaledNoteToHz(v - 104.0f, 0.0001f);
        } else if (Index >= kCross && Index < kFilterOn) {
            // Undoes CrossIndex. Index 41 gives x = 8 / 3 = 2 and slot = 8 % 3 = 2. As the slot is
            // not below x, the skipped place of the line itself is added back and the cell is
            // [2][3]. Any change to CrossIndex must be mirrored here.
            const int32_t x = (Index - kCross) / 3, slot = (Index - kCross) % 3;
            cross_[size_t(x)][size_t(slot < x ? slot : slot + 1)] = v * 0.001f;
        } else if (Index >= kFilterOn && Index < kFilterType) {
            lines_[size_t(Index - kFilterOn)].FilterOn = v > 0;
        } else if (Index >= kFilterType && Index <= kLast) {
            // Type, cutoff, Q and bandwidth stand in groups of four, one per line.
            const int32_t k = (Index - kFilterType) % kLines, what = (Index - kFilterType) / kLines;
            // Apply expects one filter's four parameters side by side, but here they are four
            // apart. Index 58 gives k = 1 and what = 2, so the second line's pair is told that
            // index 51, the Q of a group starting at 49, has changed.
            lines_[size_t(k)].Filters.Apply(kFilterType + what, kFilterType, v);
        }
    }
    void EffectTempoChanged() override
    {
        for (int32_t k = 0; k < kLines; ++k)
            Resize(k);
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        // Only programs older than version 10 whose unit is ticks are rescaled; lengths in
        // milliseconds stay as stored.
        static constexpr int32_t kLengths[] = {kLength, kLength + 1, kLength + 2, kLength + 3};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, kUnit, kLengths);
    }
    void Process() override
    {
        // Must come before the loop that reads Requested. The earlier request was fitted to the
        // old memory, so once a larger buffer has been taken over, the length is asked for again.
        for (int32_t k = 0; k < kLines; ++k)
            if (lines_[size_t(k)].Growth.TakeBuilt()) Resize(k);
        for (Line& l : lines_) {
            l.Filters.AdoptPending();
            // Requested is 0 until the first Resize, and an empty line would have no cell for
            // Position to point at.
            const size_t n = size_t(std::max(l.Requested.load(std::memory_order_relaxed), 1));
            // An unchanged length leaves the line alone, so its echoes run on across blocks.
            if (n == l.Left.size()) continue;
            l.Left.assign(n, 0.0f);
            l.Right.assign(n, 0.0f);
            // The line is all zeros now, so any position inside it will do, and only one beyond
            // the new end has to go back.
            if (l.Position >= int32_t(n)) l.Position = 0;
        }
        if (counter_ < 0) UpdatePans();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            // UpdatePans sets the count to 0 and each frame adds one, so at 44 samples per
            // millisecond the pans move every 44 frames, also across block borders.
            if (counter_ >= Info->SamplesPerMs) UpdatePans();
            ++counter_;
            for (int c = 0; c < 2; ++c) {
                std::array<float*, kLines> d;
                float y = 0;
                for (int32_t k = 0; k < kLines; ++k) {
                    Line& l = lines_[size_t(k)];
                    // The cell at Position was written one full turn ago, so it is the delayed
                    // sample. It is read here and overwritten below.
                    d[size_t(k)] = (c == 0 ? l.Left : l.Right).data() + l.Position;
                    // Summed before any cell changes, so the wet output holds delayed sound only
                    // and none of this frame's input.
                    y += *d[size_t(k)] * (c == 0 ? l.GainLeft : l.GainRight);
                }
                const float x = in[2 * i + c];
                // In line order: a later line hears an earlier line's new cell.
                for (int32_t k = 0; k < kLines; ++k) {
                    // The input joins the old cell before the feedback is applied, so Feedback
                    // scales the first echo too. An empty line with feedback 0.5 stores 0.25 for
                    // an input of 0.5, and with feedback 0 it takes in nothing.
                    float add = x;
                    for (int32_t j = 0; j < kLines; ++j)
                        if (j != k) add += cross_[size_t(k)][size_t(j)] * *d[size_t(j)];
                    *d[size_t(k)] += add;
                }
                out[2 * i + c] = y * WetLevel + x * DryLevel;
                // Needs a loop of its own: the cross sums above use cells not yet scaled or
                // filtered, and joining the loops would feed later lines the finished values of
                // earlier ones.
                for (int32_t k = 0; k < kLines; ++k) {
                    Line& l = lines_[size_t(k)];
                    // Cross feeds at high amounts can run away.
                    *d[size_t(k)] = std::clamp(*d[size_t(k)] * l.Feedback, -efx::kLineLimit, efx::kLineLimit);
                    // Filtering comes after the clamp, so a resonant filter may store a value
                    // beyond the limit; the next pass clamps it again.
                    if (l.FilterOn) (c == 0 ? l.Filters.Left : l.Filters.Right).ProcessValue(*d[size_t(k)]);
                }
            }
            // Moves on only after both channels are done, since they share Position. Each line
            // wraps at its own size.
            for (Line& l : lines_)
                if (++l.Position >= int32_t(l.Left.size())) l.Position = 0;
        }
        // Echoes go on after the input stops, so the block counts as sounding whatever came in.
        OutputSounding = true;
    }

private:
    // Line K's new length, taken over at the next block start; the same length keeps its echoes.
    void Resize(int32_t K)
    {
        // Before the first SetInfo there is no rate to turn a length into samples. Nothing is lost
        // by leaving, because SetInfo resizes all lines itself.
        if (!Info) return;
        Line& l = lines_[size_t(K)];
        l.Requested = std::max(l.Growth.Fit(efx::LengthWithinRange(*this, kLength + K, kUnit)), 1);
    }
    // A parabolic sine over phases -2..2 moves each line's pan around its base.
    void UpdatePans()
    {
        for (Line& l : lines_) {
            // Phase 1 gives 1 * (2 - 1) = 1 and phase -1 gives -1, while 0 and both ends give 0.
            // With Depth 0.25 and a base of 0.5 the pan swings between 0.25 and 0.75.
            const float m = l.Phase * (2.0f - std::fabs(l.Phase)) * l.Depth;
            l.Phase += l.Rate;
            // Stepping back by a whole cycle of 4 keeps the fraction: 2.1 goes on at -1.9, without
            // a jump in the wave.
            if (l.Phase > 2.0f) l.Phase -= 4.0f;
            // Base and swing together can leave 0..1, and without the clamp one side would get a
            // negative gain.
            const float pan = std::clamp(l.PanBase + m, 0.0f, 1.0f);
            // The two gains add up to 1, so a centred line gives half its level to each side.
            l.GainLeft = 1.0f - pan;
            l.GainRight = pan;
        }
        counter_ = 0;
    }

    std::array<Line, kLines> lines_;
    // cross_[x][y] is the share of line y's cell that is added into line x. The diagonal stays 0,
    // as no parameter index leads to it.
    std::array<std::array<float, kLines>, kLines> cross_{};
    std::array<int32_t, kLines> linePanels_{-1, -1, -1, -1}, filterPanels_{-1, -1, -1, -1};
    // Frames since the last pan update; negative while no pans have been worked out for the
    // current rate.
    int32_t counter_ = -1;
};

} // namespace

namespace efx {
TDSPPLuginX** MultiDelayRizudUdivMain() { return (new TRizudUdivEffect)->GetHandle(); }
} // namespace efx
