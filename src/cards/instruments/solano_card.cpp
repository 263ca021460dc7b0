/*
 * Implements one template card for one, two, three or six oscillators, with parameter numbers
 * taken from the compile-time layout. The constructor sets identity and modulation destinations,
 * the declare step fills the parameter table, and ParameterChanged turns entries into the factors
 * the voices use. VoiceTick works out each oscillator's level, pan and pitch and leaves them in
 * the voice. VoiceOscillators then ramps its gains towards those figures while it renders, so a
 * tick has to come before the samples that rely on it. Process wraps this in the family's block
 * renderer, and the explicit instantiations at the end supply the code for the four counts.
 */
#include "cards/instruments/solano_card.h"

#include <algorithm>
#include <initializer_list>
#include <typeinfo>
#include <utility>

#include "cards/instruments/instruments_family.h"
#include "cards/zrp/rack_runs.h"
#include "dsp/computed_oscillators.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"
#include "synthengine/fx_roles.h"

// The eight-lane helpers are always inlined into the function built for them: no call passes
// such a vector, whatever its ABI (the warning comes at the file's end, where they are made).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace inst {

namespace {

// The step sequencers' destinations as offsets in the arpeggiator's run.
enum class SeqDest : int32_t {
    Seq1Len = 2,
    Seq1LenF = 3,
    Seq1Swing = 4,
    Seq1Gate = 5,
    Seq1Lvl = 6,
    Seq1Pitch = 8,
    Seq1Glide = 9,
    Seq1StepLevel = 19,
    Seq1GateOff = 20,
    Seq1GateOn = 22,
    // Each second-sequencer offset is the matching first-sequencer offset plus 69: length 2
    // becomes 71, pitch 8 becomes 77, gate-on 22 becomes 91. A destination added to one sequencer
    // needs its twin at that distance.
    Seq2Len = 71,
    Seq2LenF = 72,
    Seq2Swing = 73,
    Seq2Gate = 74,
    Seq2Lvl = 75,
    Seq2Pitch = 77,
    Seq2Glide = 78,
    Seq2StepLevel = 88,
    Seq2GateOff = 89,
    Seq2GateOn = 91,
};

} // namespace

// Builds the modulation destinations in the order in which the constructor registers them, so an
// entry inserted midway moves every later one along. Names count oscillators from 1 while the
// layout functions count from 0. The result depends on the layout alone.
std::vector<SolanoDest> SolanoDestinations(const SolanoLayout& L)
{
    using zrp::OscField;
    std::vector<SolanoDest> d;
    auto add = [&](int32_t P, std::string Name) { d.push_back({int16_t(P), std::move(Name)}); };
    // Parameter 11 is added to the pitch of every oscillator in VoiceTick, on top of that
    // oscillator's own Tune destination.
    add(11, "Tune");
    for (int32_t k = 0; k < L.N; ++k) {
        const std::string n = "Osc" + std::to_string(k + 1);
        add(SolanoOscParam(L.N, OscField::Tune, k), n + "Pitch");
        add(SolanoOscParam(L.N, OscField::Pan, k), n + "Pan");
        add(SolanoOscParam(L.N, OscField::Amount, k), n + "Amt");
        // Scale and root key alternate in this run, hence the step of two: oscillator 1 scales at
        // ScaleTune + 2 and has its root key at ScaleTune + 3. Only the scale is a destination.
        add(L.ScaleTune + 2 * k, n + "Scale");
    }
    static const char* const kFilterTail[] = {"Env1", "Env2", "LFO1", "LFO2", "LFO3"};
    // A filter takes eight consecutive entries: C, Q, B and then the five tails, so LFO3 lands on
    // First + 7. The B name is passed whole because it does not always follow from the prefix. The
    // left runs start two entries into their block and the right runs one.
    auto filter = [&](int32_t First, const std::string& Prefix, const char* BName) {
        add(First, Prefix + "-C");
        add(First + 1, Prefix + "-Q");
        add(First + 2, BName);
        for (int32_t i = 0; i < 5; ++i)
            add(First + 3 + i, Prefix + "-" + kFilterTail[i]);
    };
    filter(L.Filter1L + 2, "Flt1", "F1t1-B");
    filter(L.Filter1R + 1, "RFlt1", "RF1t1-B");
    filter(L.Filter2L + 2, "Flt2", "Flt2-B");
    filter(L.Filter2R + 1, "RFlt2", "RFlt2-B");
    add(L.Lfos + 13, "ShapeA");
    add(L.ShaperR, "RShapeA");
    add(L.Lfos, "LFO1-FRQ");
    add(L.Lfos + 2, "LFO1-Amp");
    add(L.Lfos + 4, "LFO2-Frq");
    add(L.Lfos + 6, "LFO2-Amp");
    add(L.Lfos + 8, "LFO3-Frq");
    add(L.Lfos + 10, "LFO3-Amp");
    for (auto [role, name] : {std::pair{SeqDest::Seq1Gate, "Seq1Gate"},
                              {SeqDest::Seq1Lvl, "Seq1Lvl"},
                              {SeqDest::Seq1Pitch, "Seq1Pitch"},
                              {SeqDest::Seq2Gate, "Seq2Gate"},
                              {SeqDest::Seq2Lvl, "Seq2Lvl"},
                              {SeqDest::Seq2Pitch, "Seq2Pitch"},
                              {SeqDest::Seq1Len, "Seq1Len"},
                              {SeqDest::Seq1LenF, "Seq1LenF"},
                              {SeqDest::Seq1Swing, "Seq1Swing"},
                              {SeqDest::Seq1Glide, "Seq1Glide"},
                              {SeqDest::Seq1GateOn, "Seq1GateOn"},
                              {SeqDest::Seq1GateOff, "Seq1GateOff"},
                              {SeqDest::Seq1StepLevel, "Seq1StepLevel"},
                              {SeqDest::Seq2Len, "Seq2Len"},
                              {SeqDest::Seq2LenF, "Seq2LenF"},
                              {SeqDest::Seq2Swing, "Seq2Swing"},
                              {SeqDest::Seq2Glide, "Seq2Glide"},
                              {SeqDest::Seq2GateOn, "Seq2GateOn"},
                              {SeqDest::Seq2GateOff, "Seq2GateOff"},
                              {SeqDest::Seq2StepLevel, "Seq2StepLevel"}})
        add(L.Arp + int32_t(role), name);
    add(L.EnvExtras + 7, "Env1ScaleTo");
    add(L.EnvSpeed, "Env1Speed");
    add(17, "Env1Attack");
    add(18, "Env1Decay");
    add(19, "Env1Sustain");
    add(20, "Env1Release");
    add(L.EnvExtras + 8, "Env2ScaleTo");
    add(L.EnvSpeed + 1, "Env2Speed");
    add(L.EnvExtras + 6, "Env2Delay");
    add(21, "Env2Attack");
    add(22, "Env2Decay");
    add(23, "Env2Sustain");
    add(24, "Env2Release");
    // A negative XFade marks a layout with no cross-fade parameter. Being last, the optional entry
    // leaves the positions of the others the same in either case.
    if (L.XFade >= 0) add(L.XFade, "XFade");
    return d;
}

namespace {

constexpr int16_t kEditorHeight = 591;
constexpr uint32_t kRandomizeMenu = 31;
constexpr uint32_t kResetMenu = 47;
constexpr uint8_t kVoiceFilterMode = 1;
constexpr int32_t kControlStyle = int32_t(cards::CaptionLook::Left);
// The card's own controls of each oscillator stand in one column right of its pitch panels,
// where the oscillator panel is free.
constexpr int32_t kOwnColumn = 718;
// Both the size and the stride of an oscillator's envelope block: the block of oscillator k starts
// at OEBlocks + 15 * k, so the third one starts 30 entries in.
constexpr int32_t kOscEnvRoles = 15;

// Id holds exactly four characters with no terminating zero, so it must be handled as four bytes
// and not as a C string.
struct Identity {
    const char* Name;
    char Id[4];
    int32_t Help, Legacy;
};

// Legacy follows 66 + 21 * N, which gives 87, 108, 129 and 192. Every count without a case of its
// own takes the Solano6 identity, so a new count needs a case here before it is instantiated.
constexpr Identity IdentityOf(int N)
{
    switch (N) {
    case 1:
        return {"Solano1", {'S', 'o', 'L', '1'}, 4103, 87};
    case 2:
        return {"Solano2", {'s', 'O', 'l', '2'}, 4104, 108};
    case 3:
        return {"Solano3", {'s', 'O', 'l', '3'}, 4105, 129};
    default:
        return {"Solano6", {'s', 'O', 'l', '6'}, 4106, 192};
    }
}

// The amplitude-LFO sum's form per oscillator: 'A' both wheel depths on the amounts, 'B' the
// tremolo depth on LFO 1, 'C' none.
constexpr char AmpLfoForm(int N, int32_t K)
{
    // With one oscillator both wheel depths apply. With six, oscillators 0, 2 and 4 take the
    // tremolo depth and 1, 3 and 5 take none; with two or three every oscillator takes it.
    if (N == 1) return 'A';
    if (N == 6) return K % 2 == 0 ? 'B' : 'C';
    return 'B';
}

// The wheel depths (entries 152 + d, -1 none) added to the pitch-LFO 1 and 2 amounts.
constexpr std::array<int8_t, 2> PitchWheel(int N, int32_t K)
{
    // Each pair holds the depth for LFO 1 and then the one for LFO 2. For two oscillators, K = 1
    // gives {3, 2}: mw[3] joins the LFO 1 amount and mw[2] the LFO 2 amount. With six, oscillators
    // 3 to 5 share the LFO 2 depths of 0 to 2 and have none on LFO 1. K must stay below N, as the
    // unused rows are zeros, which would select depth 0 and not none.
    constexpr std::array<std::array<int8_t, 2>, 6> k1{{{1, 0}}};
    constexpr std::array<std::array<int8_t, 2>, 6> k2{{{1, 0}, {3, 2}}};
    constexpr std::array<std::array<int8_t, 2>, 6> k3{{{1, 0}, {3, 4}, {5, 2}}};
    constexpr std::array<std::array<int8_t, 2>, 6> k6{{{5, 0}, {3, 2}, {1, 4}, {-1, 0}, {-1, 2}, {-1, 4}}};
    return (N == 1 ? k1 : N == 2 ? k2 : N == 3 ? k3 : k6)[size_t(K)];
}

// Oscillators 0..FirstGroup-1 take cross-fade gain A, the others gain B.
constexpr int32_t FirstGroup(int N) { return N == 1 ? 1 : N == 2 ? 1 : N == 3 ? 2 : 3; }

} // namespace

template <int N> TSolanoCard<N>::TSolanoCard()
{
    constexpr Identity id = IdentityOf(N);
    this->RandomizeMenuFlags = kRandomizeMenu;
    this->ResetGroupFlags = kResetMenu;
    const std::string description =
        std::string(N == 1 ? "Subtractive Synthesis using one Oscillator, 2 Filters, Wave Shaping, Pitch Glide and "
                             "two Envelopes. Modulation and routing options are included."
                           : "Subtractive Synthesis using multiple Oscillators, 2 Filters, Wave Shaping, Pitch Glide "
                             "and two Envelopes. Modulation and routing options are included.") +
        cards::SharedCreditsText();
    cards::SetIdentity(*this, {id.Name, description.c_str(), id.Id, id.Help, kLayout.Count});
    this->Kind = cards::kKindInstrument;
    this->KeepsControllerValues = true;
    this->HasEditorFlag = true;
    this->EditorHeight = kEditorHeight;
    this->LegacyParameterCount = id.Legacy;
    this->SequencerCount = kLayout.Seq64Count;
    // These match the declared defaults of 100, 60 and 100 after scaling. With them the key
    // scaling in VoiceTick returns the pitch unchanged, even before any parameter change has
    // arrived.
    ScaleTune.fill(1.0f);
    RootKey.fill(60.0f);
    VModX.fill(1.0f);
    for (const SolanoDest& d : SolanoDestinations(kLayout))
        this->AddVoiceModDest(d.Param, d.Name);
}

template <int N> void TSolanoCard<N>::PrepareEditor()
{
    Base::PrepareEditor();
    static constexpr auto kGroups = SolanoGroupRuns(kLayout);
    // The oscillator envelopes are placed as one run: two shared entries, then 15 per oscillator,
    // so two oscillators make 32 roles.
    const zrp::RoleRun oe{zrp::kRoleOscEnvGlobal + 2, 2 + kOscEnvRoles * N, kLayout.OEGlobal};
    const auto fx = zrp::RackFXRuns({.Effects = kLayout.FX, .Output = kLayout.FX2, .Optional = kLayout.FX3});
    const auto arp = zrp::SequencerRuns({.Own = kLayout.Arp, .Shared = kLayout.Arp2});
    this->PlaceCardRoles(kGroups, oe, N, fx, arp, kLayout.Seq64Players, kLayout.Seq64First);
}

template <int N> void TSolanoCard<N>::DeclareParameters()
{
    if constexpr (N == 1) {
        Engine::DeclareParameters();
        // The single-oscillator card calls the engine's declaration directly and then adds its own
        // entries, once only: without a table, or with one already declared, there is nothing to
        // fill.
        if (!this->ParamInfos || this->ParamInfos->Declared) return;
        DeclareInstrumentParameters();
    } else {
        // Taken before the base runs, so it tells whether the table was already declared on entry.
        // A repeated call then leaves the output gain's default alone.
        const bool declared = this->ParamInfos && this->ParamInfos->Declared;
        Base::DeclareParameters();
        // Six oscillators at their default levels sum past full scale on one note: a new card's
        // output gain starts 8 dB down (a stored song keeps the gain it was saved with).
        if constexpr (N == 6) {
            const int32_t out = this->RoleParam[size_t(synth::kRoleOutputGain)];
            if (declared || out < 0) return;
            constexpr int32_t kSixOscOutputGain = 867;
            TParamInfo& g = this->ParamInfo(out);
            // Defaults are stored as a fraction of the range, so the raw value is normalised here;
            // over a range of 0 to 1000, 867 would become 0.867.
            g.DefaultValue = (float(kSixOscOutputGain) - g.Min) / (g.Max - g.Min);
        }
    }
}

template <int N> int32_t TSolanoCard<N>::DeclareInstrumentParameters()
{
    if constexpr (N == 1)
        this->DeclareOscParameters();
    else
        Base::DeclareInstrumentParameters();
    DeclareOwnParameters();
    return 1;
}

template <int N> int32_t TSolanoCard<N>::OscPanel(int32_t K) const
{
    if constexpr (N == 1)
        return this->Ui.Osc1;
    else
        return this->OscUi[size_t(K)].Osc;
}

// Runs after the base has declared its entries and overwrites the slots of this card's own ones:
// scale, root key, wave bank and modulation base for each oscillator. The ranges set here fix what
// ParameterChanged receives; a scale of -1200 to 1200, for instance, becomes a factor of -12 to
// 12.
template <int N> void TSolanoCard<N>::DeclareOwnParameters()
{
    auto& items = this->ParamInfos->Items;
    auto put = [&](int32_t I, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                   const std::string& Hint, int32_t K, cards::ControlKind Control, const char* Label, int32_t Top,
                   int32_t Left) {
        // An index past the end of the table is skipped. A panel below zero still declares the
        // parameter, just without a control on the editor.
        if (I >= int32_t(items.size())) return;
        TParamInfo& d = items[size_t(I)];
        ClearParamInfoControl(d);
        InitParamInfo(Kind, d, Name, 0, Default, Min, Max, Hint);
        const int32_t panel = OscPanel(K);
        if (panel >= 0) SetParamControl(d, int32_t(Control), panel, Left, Top, 0, Label, kControlStyle);
    };
    // Two and fewer oscillators spell the key-scaling names in lower case.
    const std::string scalePrefix = N <= 2 ? "Osc" : "OSC";
    for (int32_t k = 0; k < N; ++k) {
        const std::string digit = std::to_string(k + 1);
        put(kLayout.ScaleTune + 2 * k, ParamKind::Number, scalePrefix + digit + "ScaleTune", -1200, 1200, 100,
            "Scaletune in cents", k, cards::ControlKind::ValueBox, "Scale", 15, kOwnColumn);
        put(kLayout.ScaleTune + 2 * k + 1, ParamKind::Number, scalePrefix + digit + "RootKey", 0, 127, 60,
            "Osc" + digit + " Root Key", k, cards::ControlKind::ValueBox, "RootKey", 28, kOwnColumn);
        put(kLayout.WaveBank + k, ParamKind::InstrumentKind, "Osc" + digit + "WaveBank", 0, 256, 0,
            "Osc wavebank select.", k, cards::ControlKind::ChoiceBox, "Bank", 2, kOwnColumn);
        put(kLayout.VModX + k, ParamKind::Hundredths, "Osc" + digit + "VModX", -200, 200, 100,
            "Base of VMod apply for osc amp.", k, cards::ControlKind::ValueBox, "VMod+", 41, kOwnColumn);
    }
}

template <int N> void TSolanoCard<N>::ParameterChanged(int32_t I)
{
    Base::ParameterChanged(I);
    if (!this->ValidParameter(I)) return;
    if (I >= kLayout.ScaleTune && I < kLayout.ScaleTune + 2 * N) {
        // Integer division finds the oscillator and the remainder tells scale from root key:
        // offset 3 gives k = 1 with remainder 1, the second oscillator's root key. A scale of 100
        // cents per key is stored as 1.0.
        const size_t k = size_t(I - kLayout.ScaleTune) / 2;
        if ((I - kLayout.ScaleTune) % 2 == 0)
            ScaleTune[k] = this->GetParameter(I) * 0.01f;
        else
            RootKey[k] = this->GetParameter(I);
    } else if (I >= kLayout.WaveBank && I < kLayout.WaveBank + N) {
        // Every voice's oscillator changes its source together: under the card lock.
        const int32_t k = I - kLayout.WaveBank, bank = this->GetParameterInt(I);
        {
            // The lock's scope closes before the stale flag is set, so the texts are marked only
            // once all voices have the new source. The cast passes over empty slots and voices of
            // another class.
            cards::PluginLock lock(*this);
            for (auto& p : this->Voices)
                if (auto* v = dynamic_cast<VoiceT*>(p.get())) OscNode(*v, k).Osc.SetWaveSource(bank);
        }
        WaveTextsStale.store(1, std::memory_order_release);
    } else if (I >= kLayout.VModX && I < kLayout.VModX + N) {
        VModX[size_t(I - kLayout.VModX)] = float(this->GetParameterInt(I)) * 0.01f;
    }
}

template <int N> void TSolanoCard<N>::UpgradeProgram(int32_t Program, int32_t V)
{
    const SolanoLayout& L = kLayout;
    constexpr int32_t kInserted = 40;
    // Programs before version 19 lack the 40 entries at EnvCont, so everything from there on moves
    // up by 40. The count leaves out the last 40, which makes the copy end exactly at
    // ParameterCount. This comes before the resets below, since those use the present positions
    // and would otherwise clear values still waiting to be moved.
    if (V < 19)
        this->CopyProgramParameters(Program, L.EnvCont, this->ParameterCount - L.EnvCont - kInserted,
                                    L.EnvCont + kInserted);
    Base::UpgradeProgram(Program, V);
    auto reset = [&](int32_t First, int32_t Count) {
        for (int32_t p = First; p < First + Count; ++p)
            this->ResetParameterInProgram(Program, p);
    };
    // The version steps add up: a program of version 3 passes through every one of them, while one
    // of version 20 gets only the last three. Here each root key is lowered by four.
    if (V < 5)
        for (int32_t k = 0; k < N; ++k)
            this->IncProgramParameter(Program, L.ScaleTune + 2 * k + 1, -4);
    if (V < 12) {
        reset(L.Xnn, 1);
        if (L.XFade >= 0) reset(L.XFade, 1);
        reset(L.WaveBank, N);
        reset(L.OEGlobal, 2);
        reset(L.FX3, 2);
        reset(L.OEBlocks, kOscEnvRoles * N);
    }
    if (V < 19) {
        reset(L.EnvCont, 7);
        reset(L.Reserved, L.ReservedCount);
    }
    if (V < 25) reset(L.OscDelay, 2);
    if (V < 26) reset(L.VModX, N);
    if (V < 27) reset(L.EnvCont + 4, 1);
}

template <int N> void TSolanoCard<N>::ResetParameterGroup(int32_t G)
{
    Base::ResetParameterGroup(G);
    // Only group 0 covers the oscillators; for other groups the base's reset is all that happens.
    if (G != 0) return;
    auto reset = [&](int32_t First, int32_t Count) {
        for (int32_t p = First; p < First + Count; ++p)
            this->ResetParameter(p);
    };
    if (kLayout.XFade >= 0) reset(kLayout.XFade, 1);
    reset(kLayout.ScaleTune, 2 * N);
    reset(kLayout.WaveBank, N);
    reset(zrp::kFirstOscParam, 6 * N);
    reset(kLayout.OscMod, 15 * N);
    reset(kLayout.VModX, N);
}

template <int N> void TSolanoCard<N>::Randomize(const TRandomizeSettings& Settings)
{
    using zrp::OscField;
    TRandomizeSettings s = Settings;
    // The envelope randomiser reads EnvelopeKind, so the copy is given each envelope's own kind in
    // turn. Oscillators and modulators below receive the caller's settings untouched.
    s.EnvelopeKind = Settings.Envelope1Kind;
    this->RandomizeEnvelope(17, 18, 19, 20, s);
    s.EnvelopeKind = Settings.Envelope2Kind;
    this->RandomizeEnvelope(21, 22, 23, 24, s);
    for (int32_t k = 0; k < N; ++k)
        this->RandomizeOscillator(Param(OscField::Amount, k), Param(OscField::Pan, k), Param(OscField::Waveform, k),
                                  kLayout.WaveBank + k, Param(OscField::Tune, k), Param(OscField::Fine, k), Settings);
    for (int32_t k = 0; k < N; ++k)
        this->RandomizeModulator(kLayout.OEBlocks + kOscEnvRoles * k, Settings);
}

template <int N> std::string TSolanoCard<N>::GetWaveParameterDisplay(int32_t Index, float Value)
{
    const int32_t first = Param(zrp::OscField::Waveform, 0);
    // Waveform and wave-bank parameters run in parallel, one per oscillator, so the offset into
    // the first run selects the bank in the second. An index outside the waveform run yields a
    // fixed text, and long names are cut to the caption limit.
    if (Index < first || Index >= first + N) return "Undefined!";
    const int32_t bank = this->GetParameterInt(kLayout.WaveBank + Index - first);
    return std::string(WaveListItemName(bank, RoundF(Value)).substr(0, kCaptionMaxLength));
}

template <int N> bool TSolanoCard<N>::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (this->GetControllerTarget(index, value, X, Number, KindCode) && this->ValidParameter(index) &&
        this->ParamInfo(index).Kind == 108) {
        Text = GetWaveParameterDisplay(index, value);
        return true;
    }
    return Base::GetParameterDisplay(KindCode, Number, Text, X);
}

template <int N> std::unique_ptr<TVORNVoice> TSolanoCard<N>::CreateVoice(int16_t)
{
    auto v = std::make_unique<VoiceT>();
    v->SetFilterMode(kVoiceFilterMode);
    return v;
}

template <int N> TVoiceOscillator& TSolanoCard<N>::OscNode(VoiceT& V, int32_t K)
{
    if constexpr (N == 1)
        return V.Level1.Oscs[0];
    else
        return zrp::VoiceOsc(V, K);
}

template <int N> zrp::OscSettings TSolanoCard<N>::OscOf(int32_t K) const
{
    // The single-oscillator base keeps these values as separate members, so they are gathered into
    // the structure that the other counts already store. Callers get a copy either way, which lets
    // VoiceTick and VoiceOscillators share one form for every count.
    if constexpr (N == 1) {
        zrp::OscSettings o;
        o.Amount = this->OscAmount;
        o.PanPosition = this->PanValue;
        o.AmpLfo = this->AmpLfo;
        o.PitchLfo = this->PitchLfo;
        o.EnvWeight = this->OscToEnv;
        o.PitchEnv = this->PitchEnv;
        o.AttackStart = this->PattStart;
        o.AttackEnd = this->PattEnd;
        o.ReleaseEnd = this->PrelEnd;
        o.AttackTime = this->PattLength;
        o.ReleaseTime = this->PrelLength;
        o.AttackRecip = ReciprocalF(float(this->PattLength));
        o.ReleaseRecip = ReciprocalF(float(this->PrelLength));
        return o;
    } else {
        return this->Osc[size_t(K)];
    }
}

// Level, pan and pitch of every oscillator once per millisecond of the voice.
template <int N> void TSolanoCard<N>::VoiceTick(TDSPSynthVoice& Voice)
{
    using zrp::OscField;
    auto& V = static_cast<VoiceT&>(Voice);
    const std::array<float, 3>& L = this->ModSources.Values.Lfo;
    const float* mw = this->ChannelValues + cards::kFirstModDepth; // the wheel depths 152..159
    const int32_t oes = this->Roles.OscEnvCount();
    std::array<zrp::OscSettings, N> o;
    std::array<float, N> env{};
    for (int32_t k = 0; k < N; ++k) {
        o[size_t(k)] = OscOf(k);
        env[size_t(k)] = k < oes ? this->OscEnvOut[size_t(k)] : 0.0f;
    }
    for (int32_t k = 0; k < N; ++k) {
        const zrp::OscSettings& s = o[size_t(k)];
        const zrp::OscEnvSettings& oe = this->State->OscEnvs[size_t(k)];
        const float e = env[size_t(k)];
        float g = s.AmpLfo[2] * L[2];
        switch (AmpLfoForm(N, k)) {
        case 'A':
            // Form A adds the wheel depth to the amount, form B adds it to the LFO value. With
            // amount 0.2, depth 0.5 and LFO 1 at 1, A gives 0.7 and B gives 1.5 * 0.2 = 0.3. In
            // form B an amount of zero therefore keeps the wheel silent.
            g += (s.AmpLfo[0] + mw[7]) * L[0] + (s.AmpLfo[1] + mw[6]) * L[1];
            break;
        case 'B':
            g += (L[0] + mw[7]) * s.AmpLfo[0] + s.AmpLfo[1] * L[1];
            break;
        default:
            g += s.AmpLfo[0] * L[0] + s.AmpLfo[1] * L[1];
            break;
        }
        OscNode(V, k).Osc.SetAmplitude(s.Amount);
        const float x = N == 1 ? 1.0f : this->OscXFadeGains[k < FirstGroup(N) ? 0 : 1];
        // The amount goes to the oscillator itself; the other level factors are collected here and
        // reach the sound through the gain ramps. VModX is the base that the matrix adds to: at 0
        // the oscillator is heard only as far as modulation lifts it, and at 1 with no modulation
        // it passes unchanged.
        V.Amp[size_t(k)] = (1.0f + g) * (VModX[size_t(k)] + this->ModValue(Param(OscField::Amount, k))) * x *
                           ((1.0f - oe.AmpClamped) + e * oe.AmpRaw);
        // Modulation scales the pan position instead of shifting it, so 0.5 with modulation 1 goes
        // fully right, while a position of 0 stays left whatever the modulation. The clamp keeps
        // both gains within 0 to 1, and they sum to 1.
        const float q =
            std::clamp((e * oe.Pan + s.PanPosition) * (1.0f + this->ModValue(Param(OscField::Pan, k))), 0.0f, 1.0f);
        V.PanR[size_t(k)] = q;
        V.PanL[size_t(k)] = 1.0f - q;
    }
    // Subtracting the sustain level makes the envelope bend pitch only while it is away from
    // sustain. With sustain 0.5 and velocity 1, an output of 1 gives +0.5, holding at 0.5 gives 0,
    // and a release down to 0 gives -0.5.
    const float e1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float e2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    const float key = float(V.SoundingKey);
    const float note = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(this->State->GlideSamples));
    const bool released = V.State == zrp::kVoiceReleased;
    for (int32_t k = 0; k < N; ++k)
        OscNode(V, k).Tune.InputValue =
            note + this->ModValue(Param(OscField::Tune, k)) + this->ModValue(11) + this->SeqPitchOut() +
            zrp::PitchRampOffset(o[size_t(k)], V.Age, released, V.ReleaseAge) + float(this->Transpose);
    // Advanced after the pitch ramp has read it, so the first released tick still uses the age as
    // it stood. The step of one millisecond in samples relies on this method running once per
    // millisecond.
    if (released) V.ReleaseAge += this->Info->SamplesPerMs;
    V.GlidePitch = key;
    for (int32_t k = 0; k < N; ++k) {
        const zrp::OscSettings& s = o[size_t(k)];
        TVoiceOscillator& vo = OscNode(V, k);
        vo.Tune.Process();
        const std::array<int8_t, 2> w = PitchWheel(N, k);
        const float h = (s.PitchLfo[0] + (w[0] < 0 ? 0.0f : mw[w[0]])) * L[0] +
                        (s.PitchLfo[1] + (w[1] < 0 ? 0.0f : mw[w[1]])) * L[1] + s.PitchLfo[2] * L[2];
        float p = vo.Tune.OutputValue + this->PitchBendSemitones + e1 * s.PitchEnv[0] + e2 * s.PitchEnv[1] +
                  env[size_t(k)] * this->State->OscEnvs[size_t(k)].Pitch;
        // Key scaling pivots on note 60, which sounds at RootKey. With scale 0.5 and root key 60,
        // pitch 72 becomes 0.5 * 12 + 60 = 66. Bend and envelope pitch are already in p and are
        // scaled too; the LFO sum h is added afterwards and is not.
        p = (1.0f + this->ModValue(kLayout.ScaleTune + 2 * k)) * ScaleTune[size_t(k)] * (p - 60.0f) +
            RootKey[size_t(k)];
        if (this->State->PitchMethod == 1) {
            vo.Osc.SetPitch(p + h);
        } else {
            // Here the LFO sum shifts the frequency in hertz instead of the pitch. SetPitch has to
            // come first, because GetFrequency must return this tick's unmodulated frequency;
            // otherwise the offset would pile up from tick to tick.
            vo.Osc.SetPitch(p);
            vo.Osc.SetFrequency(vo.Osc.GetFrequency() + h * zrp::kPmHzPerUnit);
        }
    }
}

// One sub-block of the voice's oscillators mixed to stereo with ramped gains; an oscillator
// whose envelope is still in its delay stays silent.
namespace {

// What the sine groups read and step of each oscillator, as the sample loop holds it.
template <int N> struct SineRun {
    std::array<bool, N> On{};
    std::array<float, N> Phase{}, Inc{}, Bound{}, Wrap{}, Amp{}, Last{};
    std::array<float, N> GL{}, GR{}, IL{}, IR{};
};

// The oscillators' sines W samples at a time, all of them stepping in each group so that their
// chains overlap: each phase and gain steps one sample at a time as its own tick does, the reads
// and the mix (in the sample loop's order) run lane for lane the same steps. Returns the
// samples done.
template <class V, int32_t W, int N>
[[gnu::always_inline]] inline int32_t SineGroups(SineRun<N>& Run, float* Left, float* Right, int32_t S)
{
    // Local copies keep writes through Left and Right from aliasing the state while the loop runs;
    // it is written back once at the end. Only whole groups of W are done, so the caller must
    // render the remaining S - i samples.
    std::array<float, N> phase = Run.Phase, gl = Run.GL, gr = Run.GR;
    alignas(32) float last[N][W] = {};
    int32_t i = 0;
    for (; i + W <= S; i += W) {
        alignas(32) float p[N][W], ga[N][W], gb[N][W];
        for (int32_t j = 0; j < W; ++j)
            for (size_t k = 0; k < size_t(N); ++k) {
                p[k][j] = phase[k];
                phase[k] += Run.Inc[k];
                // The sample is taken before the step, and one subtraction wraps the phase: with
                // bound and wrap 1, phase 0.9 plus 0.2 becomes 0.1. A single subtraction is enough
                // only while Inc does not exceed Wrap. Oscillators that are off have zero phase
                // and increment and stay at 0, but their gains keep stepping.
                if (phase[k] > Run.Bound[k]) phase[k] -= Run.Wrap[k];
                ga[k][j] = gl[k];
                gb[k][j] = gr[k];
                gl[k] += Run.IL[k];
                gr[k] += Run.IR[k];
            }
        V l{}, r{};
        for (size_t k = 0; k < size_t(N); ++k) {
            if (!Run.On[k]) continue;
            const V y = dsp::SinCyclesV(dsp::LoadV<V>(p[k])) * Run.Amp[k];
            l += y * dsp::LoadV<V>(ga[k]);
            r += y * dsp::LoadV<V>(gb[k]);
            dsp::StoreV(last[k], y);
        }
        dsp::StoreV(Left + i, l);
        dsp::StoreV(Right + i, r);
    }
    // Overwrites Last even when no group ran, leaving zeros. That is why the four-lane pass is
    // called only when at least four samples remain.
    for (size_t k = 0; k < size_t(N); ++k)
        Run.Last[k] = last[k][W - 1];
    Run.Phase = phase;
    Run.GL = gl;
    Run.GR = gr;
    return i;
}

template <int N> int32_t SineGroups4(SineRun<N>& Run, float* Left, float* Right, int32_t S)
{
    return SineGroups<dsp::Float4, 4, N>(Run, Left, Right, S);
}

template <int N>
__attribute__((target("avx2"))) int32_t SineGroups8(SineRun<N>& Run, float* Left, float* Right, int32_t S)
{
    using Float8 = float __attribute__((vector_size(32)));
    // Compiled for AVX2 whatever the rest of the program targets, so it may run only on a
    // processor that has those instructions; WideSines guards the call.
    return SineGroups<Float8, 8, N>(Run, Left, Right, S);
}

} // namespace

template <int N> void TSolanoCard<N>::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<VoiceT&>(Voice);
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    std::array<float, N> gl{}, gr{}, il{}, ir{};
    std::array<TDSPOscillator*, N> osc{};
    for (int32_t k = 0; k < N; ++k) {
        const zrp::OscSettings s = OscOf(k);
        const float g = (e1 * s.EnvWeight[0] + e2 * s.EnvWeight[1]) * V.Amp[size_t(k)];
        zrp::GainRamp& l = V.GainL[size_t(k)];
        zrp::GainRamp& r = V.GainR[size_t(k)];
        const int32_t done = this->OscRunDone, ms = this->Info->SamplesPerMs;
        // Returns the step per sample and puts the starting gain in the last argument. The place
        // within the millisecond matters because one tick's ramp may be spread over several calls.
        il[size_t(k)] = zrp::RampRun(V, l, g * V.PanL[size_t(k)], done, ms, gl[size_t(k)]);
        ir[size_t(k)] = zrp::RampRun(V, r, g * V.PanR[size_t(k)], done, ms, gr[size_t(k)]);
        const bool live = size_t(k) >= V.ExtraEnvelopes.size() || V.ExtraEnvelopes[size_t(k)]->DelayDone();
        // A null pointer marks an oscillator still in its delay. It adds no sound and its phase
        // stands still, but its gains go on ramping, so they are where they should be when it
        // comes in.
        osc[size_t(k)] = live ? &OscNode(V, k).Osc : nullptr;
    }
    // Sines (the default wave) four samples at a time: each phase steps one sample at a time as
    // its own tick does, the reads and the mix run lane for lane the same steps.
    std::array<TSineOsc1*, N> sine{};
    bool allSines = InlineSine;
    for (size_t k = 0; k < size_t(N); ++k)
        if (osc[k]) {
            TDSPBaseOscillator* inner = osc[k]->Oscillator;
            // The exact type is required, since the inline path bypasses Process and a derived
            // class could compute something else. One sounding oscillator of another kind sends
            // all of them through the sample loop; a delayed one does not.
            sine[k] = inner && typeid(*inner) == typeid(TSineOsc1) ? static_cast<TSineOsc1*>(inner) : nullptr;
            allSines = allSines && sine[k];
        }
    int32_t from = 0;
    if (allSines) {
        SineRun<N> run{};
        for (size_t k = 0; k < size_t(N); ++k) {
            run.GL[k] = gl[k];
            run.GR[k] = gr[k];
            run.IL[k] = il[k];
            run.IR[k] = ir[k];
            if (TSineOsc1* o = sine[k]) {
                run.On[k] = true;
                run.Phase[k] = o->Phase;
                run.Inc[k] = o->Increment;
                run.Bound[k] = o->PhaseBound;
                run.Wrap[k] = o->WrapAmount;
                run.Amp[k] = o->Amplitude;
            }
        }
        from = WideSines ? SineGroups8<N>(run, Left, Right, S) : 0;
        // Fours after the eights, as a 44-sample block leaves four; a pass that runs takes the
        // last samples over.
        if (S - from >= 4) from += SineGroups4<N>(run, Left + from, Right + from, S - from);
        for (size_t k = 0; k < size_t(N); ++k) {
            gl[k] = run.GL[k];
            gr[k] = run.GR[k];
            if (TSineOsc1* o = sine[k]) {
                // The phase returns to the oscillator so that the loop below, or the next call,
                // continues without a jump. The output values are set only when a group ran, as
                // Last holds nothing useful otherwise.
                o->Phase = run.Phase[k];
                if (from > 0) o->OutputValue = osc[k]->OutputValue = run.Last[k];
            }
        }
    }
    // Renders what the groups left over, or the whole sub-block when they were not used. With 47
    // samples and wide sines, 40 go in eights, 4 in fours and the last 3 here.
    for (int32_t i = from; i < S; ++i) {
        float l = 0.0f, r = 0.0f;
        for (size_t k = 0; k < size_t(N); ++k) {
            if (osc[k]) {
                osc[k]->Process();
                const float y = osc[k]->OutputValue;
                l += y * gl[k];
                r += y * gr[k];
            }
            gl[k] += il[k];
            gr[k] += ir[k];
        }
        Left[i] = l;
        Right[i] = r;
    }
    const int32_t ms = this->Info->SamplesPerMs;
    zrp::EndRampRun(V.GainL.data(), gl, size_t(N), this->OscRunDone, S, ms);
    zrp::EndRampRun(V.GainR.data(), gr, size_t(N), this->OscRunDone, S, ms);
}

template <int N> void TSolanoCard<N>::Process()
{
    // The exchange reads and clears the flag in one step, so a bank change arriving meanwhile is
    // kept for the next block, and several changes before one block cost a single refresh. Absent
    // oscillators are passed as -1: with two, the call gets w, w + 1 and -1.
    if (WaveTextsStale.exchange(0, std::memory_order_acq_rel) != 0) {
        const int32_t w = Param(zrp::OscField::Waveform, 0);
        auto at = [&](int32_t K) { return K < N ? w + K : -1; };
        this->UpdateParameterControls(at(0), at(1), at(2));
        if constexpr (N > 3) this->UpdateParameterControls(at(3), at(4), at(5));
    }
    this->template RenderZRPBlock<VoiceT>();
}

template <int N> bool TSolanoCard<N>::ProcessBlock() { return this->ProcessInstrumentBlock(); }

// The member definitions live here while the header only declares these instances extern, so a
// further count needs a line in both places as well as its entries in the identity, wheel and
// group tables.
template class TSolanoCard<1>;
template class TSolanoCard<2>;
template class TSolanoCard<3>;
template class TSolanoCard<6>;

// Each entry point allocates a new card and hands out only its handle. Nothing here keeps or
// deletes the card, so its lifetime is managed through that handle.
TDSPPLuginX** Solano1RizudUdivMain() { return (new TSolano1)->GetHandle(); }
TDSPPLuginX** Solano2RizudUdivMain() { return (new TSolano2)->GetHandle(); }
TDSPPLuginX** Solano3RizudUdivMain() { return (new TSolano3)->GetHandle(); }
TDSPPLuginX** Solano6RizudUdivMain() { return (new TSolano6)->GetHandle(); }

} // namespace inst
