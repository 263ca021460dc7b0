/*
 * Runs three FM synth cards from one class, with a layout table per card giving the index of each
 * operator parameter. The same table is read in both directions: DeclareParameters turns it into
 * parameter rows, and ParameterChanged works back from an index to the operator and role it
 * belongs to. Changes that concern the whole card are kept in card fields, while operator settings
 * are written straight into the engine of each voice. Process then combines the card fields with
 * pitch, LFO and envelope levels for every stretch of frames it renders. Randomize sets values
 * through the parameter calls, so its later steps can override earlier ones.
 */
#include "cards/mono/efm_cards.h"

#include <algorithm>
#include <cmath>

#include "cards/mono/mono_family.h"
#include "cards/mono/mono_release.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

// Randomize entries "Osc-All" .. "Osc-FineX", "Instr1" .. "Instr4", "Env", "FM-M" and "FM-M2".
constexpr uint32_t kRandomizeEntries = 47;
// Randomize subtracts this from the command: 38 gives the moderate FM patch and 39 the wide one.
constexpr int32_t kRandomizeFMM = 38;

// clang-format off
constexpr int16_t kEFM3Nrpns[] = {61, 62, 64, 69, 70, 71, 72, 73, 74, 75, 80, 81, 82, 87, 88, 89,
    97, 99, 100, 101, 102, 103, 104, 107, 109, 110, 111, 112, 113, 114, 117, 119, 120, 121, 122, 123, 124};
constexpr int16_t kEFM2Nrpns[] = {61, 62, 64, 66, 67, 68, 70, 71, 72, 74, 75, 76, 79, 81, 82, 83, 84, 85, 86,
    89, 91, 92, 93, 94, 95, 96};
constexpr int16_t kEFM1Nrpns[] = {61, 62, 63, 64, 66, 67, 68, 70, 71, 72, 75, 77, 78, 79, 80, 81, 82};

// An entry of -1 stands for a parameter the card does not have. The three envelope blocks fill
// 95..124, directly before FirstContinue at 125, and the eight indices from there to 132 complete
// the count of 133. The other two layouts also keep eight indices from FirstContinue to the end.
constexpr EFMLayout kEFM3 = {133, 48, 3,
    {73, 80, 87}, {74, 81, 88}, {75, 82, 89}, {-1, -1, -1}, {-1, -1, -1}, {95, 105, 115}, 125, true, 12,
    {"EFM3", "Small FM synth", "EfM3", 4130, 670, 514}, {kEFM3Nrpns, int32_t(std::size(kEFM3Nrpns))}};
// The wave banks, 97 and 98, come after both envelope blocks, apart from the waves they belong to.
// Indices 69..72 are wave, coarse, fine and level here, whereas EFM3 has the carrier's routing
// levels there.
constexpr EFMLayout kEFM2 = {107, 32, 2,
    {70, 74, -1}, {71, 75, -1}, {72, 76, -1}, {69, 73, -1}, {97, 98, -1}, {77, 87, -1}, 99, false, 6,
    {"EFM2", "FM Synth with 2 modulators", "EfM2", 4129, 670, 438}, {kEFM2Nrpns, int32_t(std::size(kEFM2Nrpns))}};
constexpr EFMLayout kEFM1 = {92, 32, 1,
    {70, -1, -1}, {71, -1, -1}, {72, -1, -1}, {69, -1, -1}, {83, -1, -1}, {73, -1, -1}, 84, false, 6,
    {"EFM1", "FM Synth with 1 modulators", "EfM1", 4128, 670, 444}, {kEFM1Nrpns, int32_t(std::size(kEFM1Nrpns))}};
// clang-format on

constexpr const char* kEFM3Modes[] = {"Fixed1+", "Fixed1*", "Fixed2+", "Fixed2*", "Fixed3+", "Fixed3*",
                                      "Algo1+",  "Algo1*",  "Algo2+",  "Algo2*",  "Algo3+",  "Algo3*"};
// ModeText indexes these tables after checking against Layout.Modes, so that number must not
// exceed the length of the table the card uses: twelve names with routing, six without.
constexpr const char* kEFMModes[] = {"Mode1+", "Mode1*", "Mode2+", "Mode2*", "Mode3+", "Mode3*"};

// The attack, decay, sustain and release of the volume and modulation envelopes, as the random
// patches set them.
constexpr std::array<int32_t, 4> kVolEnv{P(BaseParam::VolEnvAttack), P(BaseParam::VolEnvDecay),
                                         P(BaseParam::VolEnvSustain), P(BaseParam::VolEnvRelease)};
constexpr std::array<int32_t, 4> kModEnv{P(BaseParam::ModEnvAttack), P(BaseParam::ModEnvDecay),
                                         P(BaseParam::ModEnvSustain), P(BaseParam::ModEnvRelease)};

// The carrier's routing levels are 69..72.
constexpr int32_t kCarrierRoutes = 69;

// Draws x from Low to High.
float Between(TMonoSynthBase& Card, float Low, float High) { return Low + Card.Random01() * (High - Low); }

} // namespace

TEFMCard::TEFMCard(const EFMLayout& L) : Layout(L)
{
    RandomizeMenuFlags = kRandomizeEntries;
    SetIdentity(Layout.Identity);
    SetParameterCount(Layout.ParamCount);
    // Routing alone decides for EFM3; the modulator count matters only for telling the other two
    // apart.
    Shape = Layout.Routing ? PanelShape::EFM3 : Layout.Modulators == 2 ? PanelShape::EFM2 : PanelShape::EFM1;
}

void TEFMCard::DefaultControllerMap()
{
    TMonoSynthVEBase::DefaultControllerMap();
    MapNrpns(Layout.Nrpns);
}

// Gives the position in the 4 x 4 routing matrix, with sources as rows and destinations as
// columns; column 0 is the carrier. Index 71 is source 2 into the carrier, entry 8, and index 84
// is source 1 into modulator 2, entry 4 * 1 + 2 = 6. Other indices give -1. It is meaningful only
// for a layout with Routing, since the other cards use the same numbers for other parameters.
int32_t TEFMCard::RouteEntry(int32_t Index)
{
    if (Index >= kCarrierRoutes && Index < kCarrierRoutes + 4) return 4 * (Index - kCarrierRoutes);
    for (int32_t n = 1; n <= 3; ++n) {
        const int32_t s = Index - FirstRouteInto(n);
        if (s >= 0 && s < 4) return 4 * s + n;
    }
    return -1;
}

void TEFMCard::DeclareParameters()
{
    TMonoSynthVEBase::DeclareParameters();
    // Time defaults are converted to timecents here, so 1024 ms is stored as 41, while their Min
    // and Max are already in timecents. The name and label pointers in the row hold only during
    // this call, because the strings behind them are often temporaries.
    auto row = [&](int32_t Index, const std::string& Name, const char* Hint, ParamKind Kind, int32_t Min, int32_t Max,
                   float Default, ControlKind Control, const std::string& Label) {
        // Times are given in milliseconds.
        const int32_t def = Kind == kTimeKind ? MsToTimecentsInt(Default) : int32_t(std::lround(Default));
        const ParamRow r = {{.Index = Index,
                             .Name = Name.c_str(),
                             .Kind = Kind,
                             .Min = Min,
                             .Max = Max,
                             .Default = def,
                             .Randomizable = 1,
                             .Hint = Hint},
                            {.Control = Control, .Label = Label.c_str()}};
        DeclareRows(*this, &r, 1);
    };
    const char* coarseHint = "Coarse tuning in semitones";
    const char* fineHint = "Fine tune in cents";
    row(kEFMModEnvToModFM, "ModEnvToModFM", "", ParamKind::Level, -1000, 1000, 0, ControlKind::ValueBox, "To Mod FM");
    row(kEFMModLFOToModFM, "ModLFOToModFM", "", ParamKind::Level, -1000, 1000, 0, ControlKind::ValueBox, "To ModFM");
    row(kEFMVolEnvToModFM, "VolEnvToModFM", "", ParamKind::Level, -1000, 1000, 0, ControlKind::ValueBox, "VE TO ModFM");
    row(kEFMMasterModFM, "MasterModFM", "", ParamKind::Level, -1502, 1502, 1000, ControlKind::Knob, "ModFM*");
    row(kEFMMode, "FM Mode", "", ParamKind::Number, 0, Layout.ModeMax, 0, ControlKind::ChoiceBox,
        Layout.Routing ? "Mode" : "");
    row(kEFMCarrierCoarse, "CarrierCoarse", coarseHint, ParamKind::Number, -60, 60, 0, ControlKind::Knob, "Crs");
    row(kEFMCarrierFine, "CarrierFine", fineHint, ParamKind::Number, -100, 100, 0, ControlKind::Knob, "Fine");
    row(kEFMCarrierAmp, "CarrierAmp", "", ParamKind::Level, -1502, 1502, 1000, ControlKind::Knob, "Amp");
    // The position of a letter is the source number used in the matrix: 0 for the carrier, 1 to 3
    // for the modulators.
    const char* sources = "C123";
    if (Layout.Routing)
        for (int32_t s = 0; s < 4; ++s)
            row(kCarrierRoutes + s, std::string(1, sources[s]) + "ToC", "", ParamKind::Level, -1000, 1000,
                s == 0 ? 0 : 1000, ControlKind::Knob, std::string(1, sources[s]) + "->C");
    for (int32_t m = 0; m < Layout.Modulators; ++m) {
        const size_t k = size_t(m);
        const std::string mod = "Mod" + std::to_string(m + 1);
        // Without this test EFM3, whose Wave and Bank entries are -1, would declare rows at index
        // -1.
        if (Layout.Wave[k] >= 0) {
            row(Layout.Wave[k], mod + "Wave", "Selects which waveform to generate.", ParamKind::WaveListEntry, 0, 255,
                6, ControlKind::ChoiceBox, "");
            // The oscillator number counts the carrier as the first, so Mod1 goes with Osc2Bank.
            row(Layout.Bank[k], "Osc" + std::to_string(m + 2) + "Bank", "Osc wavebank select.",
                ParamKind::InstrumentKind, 0, 256, 0, ControlKind::ChoiceBox, "");
        }
        row(Layout.Coarse[k], mod + "Coarse", coarseHint, ParamKind::Number, -60, 60, 0, ControlKind::Knob, "Crs");
        row(Layout.Fine[k], mod + "Fine", fineHint, ParamKind::Number, -100, 100, 0, ControlKind::Knob, "Fine");
        // With routing the modulators start at level 0, although their routes into the carrier
        // start at 1000; the other cards start them at 1000.
        row(Layout.Amp[k], mod + "Amp", "", ParamKind::Level, -1502, 1502, Layout.Routing ? 0 : 1000, ControlKind::Knob,
            "Lev");
        if (Layout.Routing)
            for (int32_t s = 0; s < 4; ++s) {
                const std::string into = std::to_string(m + 1);
                row(FirstRouteInto(m + 1) + s, std::string(1, sources[s]) + "To" + into, "", ParamKind::Level, -1000,
                    1000, 0, ControlKind::Knob, std::string(1, sources[s]) + "->" + into);
            }
        // All ten envelope rows are placed relative to this base. ParameterChanged undoes the same
        // sum, so the offsets must stay the same in both.
        const int32_t e = Layout.Env[k];
        const std::string env = mod + "Env";
        row(e + kEnvCurve, env + "Curve", "", ParamKind::Number, 0, 10, 0, ControlKind::ChoiceBox, "Crv");
        row(e + kEnvDelay, env + "Delay", "", kTimeKind, -13160, 12000, 0, ControlKind::Knob, "Dly");
        row(e + kEnvAttack, env + "Attack", "", kTimeKind, -13160, 12000, 16, ControlKind::Knob, "A");
        row(e + kEnvHold, env + "Hold", "", kTimeKind, -13160, 12000, 32, ControlKind::Knob, "H");
        row(e + kEnvDecay, env + "Decay", "", kTimeKind, -13160, 12000, 1024, ControlKind::Knob, "D");
        row(e + kEnvSustain, env + "Sustain", "", ParamKind::Ratio, 0, 127, 0, ControlKind::Knob, "S");
        row(e + kEnvRelease, env + "Release", "", kTimeKind, -13160, 12000, 256, ControlKind::Knob, "R");
        row(e + kEnvSpeed, env + "Speed", "", ParamKind::Level, 0, 1502, 1000, ControlKind::Knob, "Spd");
        const bool lower = !Layout.Routing && m == 0;
        row(e + kEnvToModFM, env + "ToModFM", "", ParamKind::Level, -1502, 1502, 1000, ControlKind::ValueBox,
            lower ? "2ModFm" : "2ModFM");
        row(e + kEnvToPitch, env + "ToPitch", "", ParamKind::Level, -1000, 1000, 0, ControlKind::ValueBox, "2Pitch");
    }
    DeclareContinueRows(*this, int16_t(Layout.FirstContinue));
    PlaceControls();
}

// Once the base class has handled the change, the tests run from the fixed card parameters to the
// continue range, the routing matrix and at last the modulators. Indices below this card's own
// range or past its count end at the first test.
void TEFMCard::ParameterChanged(int32_t Index)
{
    TMonoSynthVEBase::ParameterChanged(Index);
    if (Index < kFirstVECardParam || Index >= Layout.ParamCount) return;
    const float v = float(GetParameterInt(Index));
    // Worked out for every index but used only where the parameter is a level; a stored 1000
    // enters LevelToLin as 1.0.
    const float gain = LevelToLin(v / 1000.0f);
    auto engines = [&](auto&& Fn) { ForEachVoice([&](TVORNVoice& x) { Fn(Engine(x)); }); };
    switch (Index) {
    // The four FM depths stay in the card, and Process reads them again for each part it renders,
    // so the voices need no update here.
    case kEFMModEnvToModFM:
        ModEnvToModFM = gain;
        return;
    case kEFMModLFOToModFM:
        ModLFOToModFM = gain;
        return;
    case kEFMVolEnvToModFM:
        VolEnvToModFM = gain;
        return;
    case kEFMMasterModFM:
        MasterModFM = gain;
        return;
    case kEFMMode:
        engines([&](TDSPFMXBAse& e) { e.SetMode(int32_t(v)); });
        return;
    case kEFMCarrierCoarse:
    case kEFMCarrierFine:
        // Both parts are read back because either one may have changed. Coarse 7 with fine -25
        // gives 6.75 semitones.
        CarrierOffset = float(GetParameterInt(kEFMCarrierCoarse)) + float(GetParameterInt(kEFMCarrierFine)) * 0.01f;
        return;
    case kEFMCarrierAmp:
        engines([&](TDSPFMXBAse& e) { e.OutputLevel = gain; });
        return;
    default:
        break;
    }
    if (Index >= Layout.FirstContinue) {
        ApplyContinueParameter(Index - Layout.FirstContinue, v);
        return;
    }
    // The Routing test must come first: it is what permits the cast to TDSPFMX, and without it
    // EFM2's coarse tune at index 70 would be taken for a route.
    if (Layout.Routing)
        if (const int32_t entry = RouteEntry(Index); entry >= 0) {
            engines([&](TDSPFMXBAse& e) { static_cast<TDSPFMX&>(e).Matrix[entry] = gain; });
            return;
        }
    for (int32_t m = 0; m < Layout.Modulators; ++m) {
        const size_t k = size_t(m);
        if (Index == Layout.Coarse[k] || Index == Layout.Fine[k]) {
            ModulatorOffset[k] =
                float(GetParameterInt(Layout.Coarse[k])) + float(GetParameterInt(Layout.Fine[k])) * 0.01f;
            return;
        }
        if (Index == Layout.Amp[k]) {
            engines([&](TDSPFMXBAse& e) { e.OpLevel[k] = gain; });
            return;
        }
        if (Index == Layout.Wave[k]) {
            ForEachVoice([&](TVORNVoice& x) { Modulator(x, m)->SetWaveform(v); });
            return;
        }
        if (Index == Layout.Bank[k]) {
            SwitchWaveSources([&](TDSPMonoSynthVoice& x) { Modulator(x, m)->SetWaveSource(int32_t(v)); });
            return;
        }
        // An index outside this modulator's block moves on to the next one. On EFM3, 107 is 12
        // past the first block's start and is rejected, then 2 past the second's and accepted.
        const int32_t part = Index - Layout.Env[k];
        if (part < 0 || part > kEnvToPitch) continue;
        const int32_t ms = TimecentsToMsInt(v);
        switch (part) {
        case kEnvCurve:
            engines([&](TDSPFMXBAse& e) { e.OperatorEnvelope[k].SetCurve(int32_t(v)); });
            break;
        case kEnvDelay:
        case kEnvAttack:
        case kEnvHold:
        case kEnvDecay:
            // Relies on the delay, attack, hold and decay offsets being consecutive and in the
            // order of the envelope's stages, with delay as stage 0.
            engines([&](TDSPFMXBAse& e) { e.OperatorEnvelope[k].Stage(part - kEnvDelay).SetLength(ms); });
            break;
        case kEnvSustain:
            engines([&](TDSPFMXBAse& e) { e.OperatorEnvelope[k].SetLevel(v / 127.0f); });
            break;
        case kEnvRelease:
            // The release cannot share the subtraction above, as the sustain offset lies between;
            // its stage number is given directly.
            engines([&](TDSPFMXBAse& e) { e.OperatorEnvelope[k].Stage(5).SetLength(ms); });
            break;
        case kEnvSpeed:
            ForEachVoice([&](TVORNVoice& x) { EnvSpeed(x, m) = gain; });
            break;
        case kEnvToModFM:
            engines([&](TDSPFMXBAse& e) { e.OpEnvToLevel[k] = gain; });
            break;
        default:
            // Reached for kEnvToPitch, the last offset the range test lets through. A gain of 0.5
            // is stored as 12.
            engines([&](TDSPFMXBAse& e) { e.OpEnvToPitch[k] = 24.0f * gain; });
            break;
        }
        return;
    }
}

void TEFMCard::Process()
{
    ApplyPolyphony();
    // The exchange reads and clears the request in one step, so one raised while the controls are
    // being updated stays pending for the next call.
    if (WaveControlsPending.exchange(false)) UpdateParameterControls(Layout.Wave[0], Layout.Wave[1], -1);
    RenderVoices<TDSPMonoSynthVoice>([&](TDSPMonoSynthVoice& v, int32_t From, int32_t To) {
        // Frames A..B with the volume envelope's level Volume; Turn: it changed at A.
        const auto generate = [&](int32_t A, int32_t B, float Volume, bool Turn) {
            const MonoSynthRender& r = Render;
            TDSPFMXBAse& e = Engine(v);
            const float pitch = GeneratorPitch(r, v);
            // The offsets are added to the note's pitch in semitones, so the frequency ratios
            // between carrier and modulators stay the same across the keyboard.
            e.SetPitch(pitch + CarrierOffset);
            e.SetOperator1Pitch(pitch + ModulatorOffset[0]);
            if (Layout.Modulators > 1) e.SetOperator2Pitch(pitch + ModulatorOffset[1]);
            if (Layout.Modulators > 2) e.SetOperator3Pitch(pitch + ModulatorOffset[2]);
            // The sum depends on the envelope level passed in, which is why a part must not span a
            // change of Volume.
            e.ModOffset =
                r.ModLFOValue * ModLFOToModFM + GeneratorModEnvLevel(r, v) * ModEnvToModFM + Volume * VolEnvToModFM;
            e.Depth = MasterModFM;
            // The whole block is tested first and takes the in-place path, even if a release falls
            // on frame 0. Turn cannot be set in that case, because it requires a start after frame
            // 0. A part that begins at both a release and a turn is rendered as a release.
            if (A == 0 && B == Frames())
                e.ProcessInPlace(e.OutputBlock);
            else if (v.GeneratorsReleased && A == v.PendingReleaseFrame) [[unlikely]]
                e.ProcessReleasedPart(A, B);
            else if (Turn) [[unlikely]]
                e.ProcessTurnedPart(A, B);
            else
                e.ProcessPart(A, B);
            return e.OutputBlock;
        };
        return RenderReleasing(v, From, To, [&](int32_t A, int32_t B) {
            // The volume envelope's level of the previous block: the output stage advances it
            // later. Where it let that envelope go inside that block, this one turns at that frame.
            const int32_t j = v.VolumeReleasedFrame;
            // Frames before j use the held level and frames from j on the current one. For a part
            // 0..64 with j = 20, 0..20 is rendered with VolumeHeldOutput and 20..64 with
            // VolumeEnvelope.Output as a turn. If j equals a start later than 0, the whole part is
            // the turned one; if j is at or past B, the whole part is held.
            if (j <= A) [[likely]]
                return generate(A, B, v.VolumeEnvelope.Output, j == A && A > 0);
            if (j >= B) return generate(A, B, v.VolumeHeldOutput, false);
            // The returned block is dropped on purpose: the second call returns the same
            // OutputBlock, and the earlier frames must be rendered first.
            generate(A, j, v.VolumeHeldOutput, false);
            return generate(j, B, v.VolumeEnvelope.Output, true);
        });
    });
}

void TEFMCard::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthVEBase::UpgradeProgram(Program, Version);
    // The banks are described by a first index and a count, which works because EFM2's two are
    // adjacent. EFM3 has none and passes 0.
    ResetOlderProgram(Program, Version, Layout.FirstContinue, Layout.Bank[0], Layout.Routing ? 0 : Layout.Modulators);
}

std::string TEFMCard::ModeText(int32_t Mode) const
{
    if (Mode < 0 || Mode >= Layout.Modes) return "";
    return Layout.Routing ? kEFM3Modes[Mode] : kEFMModes[Mode];
}

bool TEFMCard::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // A controller that leads to no parameter still counts as handled: EFM3 shows a fixed word,
    // the others the plain number cut to 20 characters.
    if (!GetControllerTarget(index, value, X, Number, KindCode) || index < 0 || index >= ParameterCount) {
        Text = Layout.Routing ? "Unknown" : FormatFloatTrim("0.00", X).substr(0, 20);
        return true;
    }
    if (index == kEFMMode) {
        Text = ModeText(FastRound(value));
        return true;
    }
    for (int32_t m = 0; m < Layout.Modulators; ++m)
        if (index == Layout.Env[size_t(m)] + kEnvCurve) {
            Text = GetEnvCurveText(value);
            return true;
        }
    // The base class gets the original controller arguments, not the index found above, and
    // resolves them itself.
    return TMonoSynthVEBase::GetParameterDisplay(KindCode, Number, Text, X);
}

std::string TEFMCard::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    // The name depends on the bank selected at the moment, so the same value can read differently
    // after a bank change. Testing for >= 0 keeps an Index of -1 from matching a wave the card
    // lacks.
    for (int32_t m = 0; m < Layout.Modulators; ++m)
        if (Layout.Wave[size_t(m)] >= 0 && Index == Layout.Wave[size_t(m)])
            return WaveName(GetParameterInt(Layout.Bank[size_t(m)]), Value);
    return "Undefined!";
}

// The variable a selects the FM treatment: 0 for none, 1 for moderate, 2 for wide. Commands 0 and
// 2 give 2, commands 1 and 3 give 1, and 38 and 39 give 1 and 2. Any other command stops after the
// ordinary envelope and oscillator draws.
void TEFMCard::Randomize(const TRandomizeSettings& Settings)
{
    TRandomizeSettings s = Settings;
    int32_t a = 0;
    bool withEnvelopes = true;
    if (s.Command >= 0 && s.Command <= 3) {
        a = s.Command == 0 || s.Command == 2 ? 2 : 1;
        withEnvelopes = Random01() < 0.5f;
    } else {
        const int32_t variant = s.Command - kRandomizeFMM;
        a = variant == 0 ? 1 : variant == 1 ? 2 : 0;
    }
    if (a != 0) {
        const int32_t k = RandomInt(7);
        // Draws of 0 and 1 force categories 12 and 13, and 2 and 3 both force 14; a higher draw
        // keeps the requested category. Only the local copy of the settings is changed.
        if (k <= 3) s.OscCategory = k == 0 ? 12 : k == 1 ? 13 : 14;
    }
    if (withEnvelopes) {
        RandomizeEnvelopeWith(s.Envelope1Kind, kVolEnv[0], kVolEnv[1], kVolEnv[2], kVolEnv[3], s);
        RandomizeEnvelopeWith(s.Envelope2Kind, kModEnv[0], kModEnv[1], kModEnv[2], kModEnv[3], s);
    } else {
        // When the coin toss leaves the envelopes out, they return to their defaults instead of
        // keeping old values, except where the kind is -1.
        if (s.Envelope1Kind != -1)
            for (int32_t i : kVolEnv)
                ResetParameter(i);
        if (s.Envelope2Kind != -1)
            for (int32_t i : kModEnv)
                ResetParameter(i);
    }
    // EFM2 keeps its carrier: the randomize menu changes only its modulators.
    if (Layout.Routing || Layout.Modulators == 1)
        RandomizeOscillatorWith(kEFMCarrierAmp, -1, -1, kEFMCarrierCoarse, kEFMCarrierFine, s);
    for (int32_t m = 0; m < Layout.Modulators; ++m) {
        const size_t k = size_t(m);
        RandomizeOscillatorWith(Layout.Amp[k], Layout.Wave[k], Layout.Wave[k] >= 0 ? Layout.Bank[k] : -1,
                                Layout.Coarse[k], Layout.Fine[k], s);
    }
    if (a == 0) return;
    // The moderate variant takes a depth of either sign with a size of 0.75 to 2, so it never
    // comes near zero. The wide one takes anything from -3 to 3.
    float x = 0;
    if (a == 1)
        x = Random01() >= 0.5f ? Between(*this, 0.75f, 2.0f) : Between(*this, -2.0f, -0.75f);
    else
        x = Between(*this, -3.0f, 3.0f);
    SetParameter(kEFMMasterModFM, float(LinToLevel(x)));
    // Rounding 0..5 reaches the first six modes, which on EFM3 are the ones named Fixed.
    if (a == 2) SetParameter(kEFMMode, float(FastRound(Random01() * 5.0f)));
    auto time = [&](int32_t Index, float LowMs, float HighMs) {
        // The limits are drawn in milliseconds and converted afterwards. A lower limit of 1 ms
        // keeps the logarithm away from zero and gives about -11959, inside the declared range.
        SetParameter(Index, MsToTimecents(Between(*this, LowMs, HighMs)));
    };
    const float attackMax = a == 1 ? 1500.0f : 1024.0f, otherMax = a == 1 ? 1500.0f : 3000.0f;
    for (int32_t m = 0; m < Layout.Modulators; ++m) {
        const int32_t e = Layout.Env[size_t(m)];
        time(e + kEnvAttack, 1.0f, attackMax);
        if (m == 0) time(e + kEnvHold, 1.0f, otherMax);
        time(e + kEnvDecay, 1.0f, otherMax);
        time(e + kEnvRelease, 1.0f, otherMax);
    }
    for (int32_t m = 0; m < Layout.Modulators; ++m)
        SetParameterNormalized(Layout.Env[size_t(m)] + kEnvSustain, Between(*this, 0.001f, 0.98f));
    // Now and then a second pass replaces the times just drawn with short, plucked ones. It has to
    // follow the first pass to take effect, and it leaves the sustains alone.
    if (RandomInt(a == 1 ? 3 : 7) == 1)
        for (int32_t m = 0; m < Layout.Modulators; ++m) {
            const int32_t e = Layout.Env[size_t(m)];
            time(e + kEnvAttack, 1.0f, 32.0f);
            if (m == 0) time(e + kEnvHold, 1.0f, 10.0f);
            time(e + kEnvDecay, 256.0f, 800.0f);
            time(e + kEnvRelease, 128.0f, 512.0f);
        }
    const float depth = a == 1 ? 1.0f : 3.0f;
    for (int32_t m = 0; m < Layout.Modulators; ++m)
        SetParameter(Layout.Env[size_t(m)] + kEnvToModFM, float(LinToLevel(Between(*this, -depth, depth))));
}

// ---- the three cards ----

TEFM3::TEFM3() : TEFMCardOf(kEFM3) {}

TEFM2::TEFM2() : TEFMCardOf(kEFM2) {}

// The cast holds because this card's voices are TDSPMonoVoiceFM2. Any M other than 0 gives the
// second modulator, so callers must stay below Layout.Modulators.
TDSPOscillator* TEFM2::Modulator(TVORNVoice& Voice, int32_t M)
{
    auto& e = static_cast<TDSPMonoVoiceFM2&>(Voice).FMX;
    return M == 0 ? &e.Modulator1 : &e.Modulator2;
}

TEFM1::TEFM1() : TEFMCardOf(kEFM1) {}

// The number is ignored, as there is a single modulator.
TDSPOscillator* TEFM1::Modulator(TVORNVoice& Voice, int32_t)
{
    return &static_cast<TDSPMonoVoiceFM1&>(Voice).FMX.Modulator1;
}

// Only the handle is returned; nothing here keeps the card's pointer or frees it, so its lifetime
// is in the hands of whoever holds the handle.
TDSPPLuginX** EFM3RizudUdivMain() { return (new TEFM3)->GetHandle(); }
TDSPPLuginX** EFM2RizudUdivMain() { return (new TEFM2)->GetHandle(); }
TDSPPLuginX** EFM1RizudUdivMain() { return (new TEFM1)->GetHandle(); }

} // namespace mono
