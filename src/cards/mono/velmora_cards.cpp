/*
 * Runs two multi-oscillator synth cards from one base class built for either oscillator count; the
 * derived classes add identity, default gain and program upgrades. Layout turns an oscillator
 * number into parameter indexes, and declaration, change handling, randomizing and the menu
 * commands share it. A changed wave, bank or level is pushed into the voices' oscillators, while
 * pitch offsets stay on the card, where Process adds them to the voice's pitch as it renders. Menu
 * commands only write parameters, so they reach the sound by the same route as any other parameter
 * change.
 */
#include "cards/mono/velmora_cards.h"

#include <algorithm>

#include "cards/mono/mono_family.h"
#include "cards/mono/mono_release.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/menu_items.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

constexpr uint32_t kRandomizeEntries = 15;
constexpr int32_t kHelpTopic = 4124;

// Coarse is in semitones and Fine in cents, the units of the parameters SetOscTuning writes. The
// rows of kTunings must keep the order of the tuning tags, because ApplyTuning picks a row by Tag
// - kTuningClassic.
struct Tuning {
    int8_t Coarse, Fine;
};
// Classic, Classic2 and Alternative for oscillators 1 .. 20; Velmora uses the first ten.
// clang-format off
constexpr Tuning kTunings[3][20] = {
    {{0, 0}, {0, -8}, {0, 7}, {0, -18}, {0, 24}, {7, -12}, {7, -17}, {12, 0}, {12, -16}, {12, 20},
     {0, 1}, {0, -9}, {0, 9}, {0, -19}, {0, 26}, {7, -14}, {7, -19}, {12, 2}, {12, -18}, {12, 22}},
    {{0, 0}, {0, -10}, {0, 9}, {12, 0}, {12, -7}, {12, 12}, {24, 0}, {24, -4}, {24, 6}, {36, 0},
     {0, 1}, {0, -12}, {0, 11}, {12, 1}, {12, -9}, {12, 14}, {24, 1}, {24, -5}, {24, 7}, {36, -1}},
    {{0, 18}, {0, -20}, {7, 9}, {7, -4}, {12, -7}, {12, 6}, {19, -18}, {19, 20}, {24, 6}, {24, -8},
     {0, 19}, {0, -21}, {7, 19}, {7, -14}, {12, -17}, {12, 16}, {19, -19}, {19, 10}, {24, 16}, {24, -18}},
};
// clang-format on
constexpr int32_t kLogicalIntervals[] = {0, 7, 12, 19, 24, -5, -12, -17, -24};

// List selects the names shown, but the bank written on a click is the entry's position in
// kWaveMenus. The two agree in the table, so a new or moved entry has to keep them equal.
struct WaveMenu {
    const char* Caption;
    int32_t List;
    int32_t Last; // the last item offered
};
constexpr WaveMenu kWaveMenus[] = {
    {"Reset Wave", 0, 119}, {"Instr1", 1, 120}, {"Instr2", 2, 119}, {"Perc", 3, 119}, {"FX", 4, 119}};

// Text of nothing but blanks gives an empty string; without that early return, substr would be
// called with npos and throw. For "  Organ " a is 2 and b is 6, so five characters are kept.
std::string Trim(std::string_view Text)
{
    const size_t a = Text.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = Text.find_last_not_of(" \t");
    return std::string(Text.substr(a, b - a + 1));
}

} // namespace

// Layout is const and set before the body runs, so Count() already reflects N: ten more
// oscillators mean fifty more parameters.
TVelmoraBase::TVelmoraBase(int32_t N) : Layout{N}
{
    RandomizeMenuFlags = kRandomizeEntries;
    SetParameterCount(Layout.Count());
    Shape = N == 20 ? PanelShape::Velmora20 : PanelShape::Velmora;
}

// The base declares its parameters first, because the gain row adjusted at the end is one of them
// and its Min and Max are read back from it.
void TVelmoraBase::DeclareParameters()
{
    TMonoSynthVEBase::DeclareParameters();
    for (int32_t n = 1; n <= Layout.N; ++n) {
        const std::string osc = "Osc" + std::to_string(n);
        auto declare = [&](int32_t Index, const char* Suffix, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default,
                           const char* Hint, int32_t Control, const char* Label) {
            TParamInfo& info = ParamInfo(Index);
            InitParamInfo(Kind, info, osc + Suffix, 1, Default, Min, Max, Hint);
            SetParamControl(info, Control, -1, -1, -1, 0, Label, 0);
        };
        declare(Layout.Coarse(n), "Coarse", ParamKind::Number, -60, 60, 0, "Coarse tuning in semitones", 1, "Crs");
        declare(Layout.Fine(n), "Fine", ParamKind::Number, -100, 100, 0, "Fine tune in cents", 1, "Fine");
        declare(Layout.Wave(n), "Wave", ParamKind::WaveListEntry, 0, 255, 6, "", 25, "");
        declare(Layout.Amp(n), "Amp", ParamKind::Thousandths, -2000, 2000, 200, "", 1, "Amp");
        declare(Layout.Bank(n), "Bank", ParamKind::InstrumentKind, 0, 256, 0, "Osc wavebank select.", 25, "");
    }
    DeclareContinueRows(*this, int16_t(Layout.FirstContinue()));
    constexpr int32_t kGainParam = 10;
    TParamInfo& gain = ParamInfo(kGainParam);
    // The default is stored as a fraction of the range: on a range of 0 to 2000, a level of 900
    // would become 0.45. GainDefault is read here, so a derived card's value counts only if it is
    // set before this runs.
    gain.DefaultValue = (float(GainDefault) - gain.Min) / (gain.Max - gain.Min);
    PlaceControls();
}

void TVelmoraBase::UpdatePanels()
{
    TMonoSynthVEBase::UpdatePanels();
    // The null check keeps repeated panel updates from adding a second button.
    if (!CommandButton) CommandButton = AddCommandButton([this](TMenuItemModel& Menu) { FillCommandMenu(Menu); });
    CreatePresetButtons();
}

// ParameterChanged casts the card's voices to this type without a check, so a different voice
// class here would break that cast. The oscillator count has to be set before the loop indexes
// Oscillators.
std::unique_ptr<TVORNVoice> TVelmoraBase::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPMonoSynthVoiceXOsc>();
    v->SetFilterMode(0);
    v->SetOscillatorCount(Layout.N);
    for (int32_t i = 0; i < Layout.N; ++i)
        v->Oscillators[size_t(i)]->SetBuffered(true);
    return v;
}

void TVelmoraBase::ParameterChanged(int32_t Index)
{
    TMonoSynthVEBase::ParameterChanged(Index);
    if (Index < VelmoraLayout::kFirstOsc || Index >= Layout.Count()) return;
    const float v = float(GetParameterInt(Index));
    auto osc = [&](int32_t n, auto&& Fn) {
        ForEachMonoVoice(
            [&](TDSPMonoSynthVoice& x) { Fn(*static_cast<TDSPMonoSynthVoiceXOsc&>(x).Oscillators[size_t(n - 1)]); });
    };
    if (Index < Layout.FirstBank()) {
        // Settings lie in groups of four per oscillator: offset 6 from kFirstOsc gives oscillator
        // 2 and setting 2, its Wave.
        const int32_t n = (Index - VelmoraLayout::kFirstOsc) / 4 + 1;
        switch (OscSetting((Index - VelmoraLayout::kFirstOsc) % 4)) {
        case OscSetting::Coarse:
        case OscSetting::Fine:
            // Both parts are read again whichever one changed, so the offset is a full sum in
            // semitones: Coarse 7 with Fine -12 gives 6.88.
            OscPitchOffsets[size_t(n - 1)] =
                float(GetParameterInt(Layout.Coarse(n))) + float(GetParameterInt(Layout.Fine(n))) * 0.01f;
            break;
        case OscSetting::Wave:
            osc(n, [&](TDSPOscillator& o) { o.SetWaveform(v); });
            break;
        // Amp is the one remainder left, as the modulo yields 0 to 3. Its thousandths become a
        // factor, 200 giving 0.2.
        default:
            osc(n, [&](TDSPOscillator& o) { o.SetAmplitude(v * 0.001f); });
            break;
        }
    } else if (Index < Layout.FirstContinue()) {
        const int32_t n = Index - Layout.FirstBank() + 1;
        SwitchWaveSources([&](TDSPMonoSynthVoice& x) {
            static_cast<TDSPMonoSynthVoiceXOsc&>(x).Oscillators[size_t(n - 1)]->SetWaveSource(int32_t(v));
        });
    } else {
        // The continue group is passed as an offset from its own start, since its absolute place
        // depends on N.
        ApplyContinueParameter(Index - Layout.FirstContinue(), v);
    }
}

void TVelmoraBase::Process()
{
    ApplyPolyphony();
    // The exchange reads and clears the flag in one step, so a request raised while the controls
    // are being updated stays set for the next call.
    if (WaveControlsPending.exchange(false))
        for (int32_t n = 1; n <= Layout.N; ++n)
            UpdateParameterControls(Layout.Wave(n), -1, -1);
    // A block may be rendered in several parts, and the oscillators run in each of them. Their
    // blocks are added up only in the part that reaches the end of the block; adding earlier would
    // count the first frames more than once. The first oscillator's own block serves as the sum,
    // so its separate output is gone afterwards, and unfinished parts return null.
    RenderVoices<TDSPMonoSynthVoiceXOsc>([&](TDSPMonoSynthVoiceXOsc& v, int32_t From, int32_t To) {
        return RenderReleasing(v, From, To, [&](int32_t A, int32_t B) {
            float* sum = nullptr;
            const bool last = B == Frames();
            const float pitch = GeneratorPitch(Render, v);
            for (int32_t i = 0; i < Layout.N; ++i) {
                TDSPOscillator& o = *v.Oscillators[size_t(i)];
                o.SetPitch(LimitPitch(pitch + OscPitchOffsets[size_t(i)]));
                RenderOscillatorPart(o, A, B);
                if (!last) continue;
                if (sum)
                    AddBuffer(o.OutputBlock, sum);
                else
                    sum = o.OutputBlock;
            }
            return sum;
        });
    });
}

// The value is named within the bank the oscillator has now, so the same number can show another
// name once the bank changes. Indexes that are not a Wave setting get the fixed text.
std::string TVelmoraBase::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    const int32_t k = Index - VelmoraLayout::kFirstOsc;
    if (k < 0 || Index >= Layout.FirstBank() || k % 4 != 2) return "Undefined!";
    return WaveName(GetParameterInt(Layout.Bank(k / 4 + 1)), Value);
}

void TVelmoraBase::Randomize(const TRandomizeSettings& Settings)
{
    RandomizeEnvelopeWith(Settings.Envelope1Kind, 21, 23, 24, 25, Settings);
    RandomizeEnvelopeWith(Settings.Envelope2Kind, 54, 56, 57, 58, Settings);
    for (int32_t n = 1; n <= Layout.N; ++n)
        RandomizeOscillatorWith(Layout.Amp(n), Layout.Wave(n), Layout.Bank(n), Layout.Coarse(n), Layout.Fine(n),
                                Settings);
}

void TVelmoraBase::FillCommandMenu(TMenuItemModel& Menu)
{
    const std::pair<const char*, int32_t> levels[] = {
        {"Reset Osc Amplitudes - 0.2", 200}, {"Reset Osc Amplitudes - 0.5", 500}, {"Reset Osc Amplitudes - 1.0", 1000}};
    // The level is captured by value under its own name because a structured binding can't
    // portably be captured directly, and the command runs after this loop has ended.
    for (const auto& [caption, level] : levels)
        cards::AddItem(
            Menu, caption, [this, level = level] { ResetOscAmplitudes(level); }, false, level);
    cards::AddSeparator(Menu);
    // The position of a caption is the tag handed to ApplyTuning, so the order must follow the
    // kTuning constants.
    const char* tunings[] = {"Reset Osc Tuning",          "Classic Tuning",
                             "Classic2 Tuning",           "Alternative Tuning",
                             "Random Fine Tuning - Fine", "Random Fine Tuning - Coarse",
                             "Random Tuning - Fine",      "Random Tuning - Coarse",
                             "Logical Random Tuning"};
    for (int32_t tag = 0; tag < int32_t(std::size(tunings)); ++tag)
        cards::AddItem(
            Menu, tunings[tag],
            [this, tag] {
                // Seeding happens here and not in ApplyTuning, so a caller with a fixed seed gets
                // a repeatable tuning.
                SeedRandomFromClock();
                ApplyTuning(tag);
            },
            false, tag);
    cards::AddSeparator(Menu);
    for (int32_t bank = 0; bank < int32_t(std::size(kWaveMenus)); ++bank) {
        const WaveMenu& w = kWaveMenus[bank];
        TMenuItemModel* sub = cards::AddItem(Menu, w.Caption);
        for (int32_t i = 0; i <= w.Last; ++i) {
            // Blank names are left out without renumbering: i stays the wave number, and later
            // entries still set the right wave.
            const std::string name = Trim(WaveListItemName(w.List, i));
            if (name.empty()) continue;
            TMenuItemModel* item = cards::AddItem(
                *sub, name, [this, bank, i] { SetAllWaves(bank, i); }, false, i);
            // Breaks follow the wave number, falling on 27, 54, 81 and 108, not the count of
            // entries added.
            item->Break = i > 0 && i % 27 == 0;
        }
    }
}

void TVelmoraBase::ResetOscAmplitudes(int32_t Value)
{
    for (int32_t n = 1; n <= Layout.N; ++n)
        SetParameter(Layout.Amp(n), float(Value));
}

void TVelmoraBase::SetOscTuning(int32_t N, int32_t Coarse, int32_t Fine)
{
    SetParameter(Layout.Coarse(N), float(Coarse));
    SetParameter(Layout.Fine(N), float(Fine));
}

// The bank goes first, so a name looked up for the new wave already comes from the new bank.
void TVelmoraBase::SetAllWaves(int32_t Bank, int32_t Wave)
{
    for (int32_t n = 1; n <= Layout.N; ++n) {
        SetParameter(Layout.Bank(n), float(Bank));
        SetParameter(Layout.Wave(n), float(Wave));
    }
}

void TVelmoraBase::ApplyTuning(int32_t Tag)
{
    // Maps a random number from 0 to 1 onto -Range to Range: 0.75 with a range of 50 gives 25.
    auto spread = [&](float Range) { return RoundF((2.0f * Random01() - 1.0f) * Range); };
    for (int32_t n = 1; n <= Layout.N; ++n) {
        switch (Tag) {
        case kTuningClassic:
        case kTuningClassic2:
        case kTuningAlternative: {
            const Tuning& t = kTunings[Tag - kTuningClassic][n - 1];
            SetOscTuning(n, t.Coarse, t.Fine);
            break;
        }
        // The two fine-only commands leave Coarse as it is.
        case kTuningFineFine:
            SetParameter(Layout.Fine(n), float(spread(50.0f)));
            break;
        case kTuningFineCoarse:
            SetParameter(Layout.Fine(n), float(spread(100.0f)));
            break;
        case kTuningRandomFine: {
            // Coarse is drawn in its own statement because C++ doesn't fix the order in which
            // arguments are evaluated; two draws inside one call could swap between compilers,
            // even with the same seed.
            const int32_t c = spread(36.0f);
            SetOscTuning(n, c, spread(100.0f));
            break;
        }
        case kTuningRandomCoarse: {
            const int32_t c = spread(24.0f);
            SetOscTuning(n, c, spread(50.0f));
            break;
        }
        case kTuningLogical: {
            // Rounding gives an index from 0 to 8, the nine entries of the table: 0.4 becomes 3.2,
            // then 3, an interval of 19 semitones.
            const int32_t c = kLogicalIntervals[RoundF(8.0f * Random01())];
            SetOscTuning(n, c, spread(25.0f));
            break;
        }
        // The reset tag lands here, as does an unknown tag, and both settings go to zero.
        default:
            SetOscTuning(n, 0, 0);
            break;
        }
    }
}

// ---- the two cards ----

TVelmora::TVelmora() : TVelmoraBase(10)
{
    SetIdentity({"Velmora", "Multi osc synth for Organ type instruments", "VmoR", kHelpTopic, 708, 505});
}

void TVelmora::UpgradeProgram(int32_t Program, int32_t Version)
{
    TVelmoraBase::UpgradeProgram(Program, Version);
    ResetOlderProgram(Program, Version, Layout.FirstContinue(), Layout.FirstBank(), Layout.N);
}

TVelmora20::TVelmora20() : TVelmoraBase(20)
{
    // Twenty oscillators at their default levels sum past full scale on one note: a new card's
    // Gain starts 6 dB down (a stored song keeps the gain it was saved with).
    GainDefault = 900;
    SetIdentity({"Velmora20", "20 osc synth for Organ and pad type instruments", "VM2R", kHelpTopic, 708, 700});
}

void TVelmora20::UpgradeProgram(int32_t Program, int32_t Version)
{
    TVelmoraBase::UpgradeProgram(Program, Version);
    // Velmora20 came with the continue and legato group; only the crossfade default moved.
    if (Version < 27) ResetParameterInProgram(Program, Layout.FirstContinue() + 4);
}

// Nothing here keeps or deletes the new card; the caller receives only its handle.
TDSPPLuginX** VelmoraRizudUdivMain() { return (new TVelmora)->GetHandle(); }
TDSPPLuginX** Velmora20RizudUdivMain() { return (new TVelmora20)->GetHandle(); }

} // namespace mono
