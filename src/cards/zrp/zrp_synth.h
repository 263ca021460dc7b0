#pragma once

// The engine layer of the subtractive family, over the 64-step sequencer layer. It fixes no
// parameter list: a concrete card places the roles it offers (Roles) in its constructor or
// editor preparation, then calls BuildZRPParamMap; the layer declares and applies by role.
// Settings that live in the voices' DSP objects (envelopes, filter and shaper types, LFO
// waveforms, oscillator envelopes) are pushed into every voice when they change.
//
// The layer does not render by itself: a card's Process calls RenderZRPBlock, which steps the
// voices through the card's control tick and oscillator stage (VoiceTick, VoiceOscillators).
//
// The block render stays here, inline, with the short accessors the cards' ticks read; the
// editor, the parameter handling, the program data and the voice modulation are compiled once,
// in zrp_synth_panels.cpp, zrp_synth.cpp, zrp_synth_programs.cpp and zrp_synth_modulation.cpp,
// for the two bases the cards and the tests build on. The members declared inline below are
// the modulation tick's helpers: defined in zrp_synth_modulation.cpp, their one caller.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "cards/zrp/zrp_changes.h"
#include "cards/zrp/zrp_declare.h"
#include "cards/zrp/zrp_filters.h"
#include "cards/zrp/zrp_modulation.h"
#include "cards/zrp/zrp_oe_menu.h"
#include "cards/zrp/zrp_panels.h"
#include "cards/zrp/zrp_placement.h"
#include "cards/zrp/zrp_play_shapes.h"
#include "cards/zrp/zrp_program_data.h"
#include "cards/zrp/zrp_render.h"
#include "cards/zrp/zrp_role_map.h"
#include "cards/zrp/zrp_services.h"
#include "cards/zrp/zrp_voice.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "dsp/wave_tables.h"
#include "foundation/file_utils.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "plugins/controller_state.h"
#include "synthengine/block_swap.h"
#include "synthengine/fx_rack.h"
#include "synthengine/seq64_layer.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"

template <class Base = TDSPPLuginX> class TRizudUdivZRPSynth : public TRizudUdivSeq64Synth<Base> {
public:
    using Layer = TRizudUdivSeq64Synth<Base>;
    static constexpr int32_t kReleaseTimeCC = 72;
    static constexpr int32_t kAttackTimeCC = 73;
    static constexpr bool kHasFXRack = std::is_base_of_v<TRizududivGFXSynth, Base>;

    TRizudUdivZRPSynth() { this->EditorWidth = zrp::kEditorWidth; }

    // ---- editor panels ----

    // The engine's panels: master, both envelopes, and in the instrument container the LFOs, the
    // oscillator area with its sub-panels and the oscillator envelopes, the filter panel and the
    // matrices. The descriptors name them, so the framework puts every control in place.
    void CreatePanels() override;

    void LayoutPanels() override;

    // Places the extended-modulation area at the given bounds with its six pages (notebook
    // group 500) and each page's entries (group 400 + page); the buttons are made on the first
    // call and moved on the next ones.
    void LayoutModXPages(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

    // Moves the voice-envelope panel into Parent at the given bounds, with one button (group
    // 11000) and one editor panel per shown voice envelope.
    void LayoutVoiceEnvPanel(int32_t Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height);

    // Notebook buttons and pages, made once.
    void UpdatePanels() override;

    // The lower notebook's frame, from its first button to its pages' far corner: a page switch
    // redraws that much. Set again by a card that moves the row.
    void FrameLowerArea();

    // The editors that draw the current program's shapes, maps and texts on their panels.
    void AddDrawingEditors();

    // The lower notebook's pages and buttons come from three layers (the filter and matrix
    // pages from here, the gate sequencers' and the FX pages from below): they all move into
    // the instrument container, where one row of buttons switches them, and the pages lie on
    // the filter panel. The first page shows.
    void GatherLowerPages();
    // The controls of a moved panel take its new place.
    static void FollowPanel(TSPThemeGUIPanel& Panel);
    // Every panel and notebook button of the lower notebook under Parent.
    static void CollectLowerPages(TSPThemeGUIPanel* Parent, std::vector<TSPThemeGUIControl*>& Out);
    struct LowerPageMove {
        TSPThemeGUIControl* Control;
        TSPThemeGUIControl* From;
        int32_t AbsLeft, AbsTop, Width, Height, Left, Top;
    };
    std::vector<LowerPageMove> LowerPageMoves;

    // "Instr" and "Seq64" in the title panel after its preset buttons: they switch the
    // instrument and sequencer containers, one level up in the body.
    void MakeCardPageButtons();
    std::array<TSPThemeGUINoteBookButton*, 2> CardPageButtons{};

    // For a card that draws its own editor instead: the engine's panels (and the gate-sequencer
    // panels) stay hidden, and the lower notebook's pages go back where their layers made
    // them. Called after the inherited panel update.
    void HideZRPPanels();

    // The engine's panel indexes (-1 when the card has no editor).
    struct EnginePanels {
        int32_t Master = -1, Env1 = -1, Env2 = -1, Container = -1, Osc1 = -1, PMod = -1, AMod = -1, PitchAttack = -1,
                PitchRelease = -1, Filters = -1, VMod = -1, Matrix1 = -1, OE = -1, Matrix2 = -1, Matrix2Plus = -1;
        std::array<int32_t, 3> Lfo{-1, -1, -1};
        // Extended modulation: the area, its pages, 30 envelope, 20 map and 6 pad panels.
        int32_t ModX = -1;
        std::array<int32_t, zrp::kModXPageCount> ModXPages = zrp::MinusOnes<zrp::kModXPageCount>();
        std::array<int32_t, zrp::kModEnvCount> ModEnvs = zrp::MinusOnes<zrp::kModEnvCount>();
        std::array<int32_t, zrp::kValueMapCount> Maps = zrp::MinusOnes<zrp::kValueMapCount>();
        std::array<int32_t, 2 * zrp::kPadCount> Pads = zrp::MinusOnes<2 * zrp::kPadCount>();
        int32_t VoiceEnvArea = -1;
        std::vector<int32_t> VoiceEnvs;
    } Ui;
    // The panel of entry J on extended-modulation page K (null past a page's entries).
    int32_t* ModXEntrySlot(int32_t K, int32_t J);
    int32_t ModXEntry(int32_t K, int32_t J);
    static int32_t ModXEntryCount(int32_t K) { return K == zrp::kModXPadPage ? 2 * zrp::kPadCount : 10; }
    std::vector<TSPThemeGUINoteBookButton*> ModXButtons, VoiceEnvButtons;
    void PutPanel(int32_t I, const zrp::PanelRect& R);
    // Button N of a list, made in panel Parent on first use and placed anew afterwards.
    void PlaceButton(std::vector<TSPThemeGUINoteBookButton*>& List, size_t N, const zrp::NotebookButton& B,
                     int32_t Parent);
    std::vector<TSPThemeGUINoteBookButton*> UiButtons;

    // The lower area's buttons in page order, 64 pixels apart from the editor point (Left, Top):
    // "VFX", the gate sequencers' "Seq1" and "Seq2", "VMod", then the FX pages' eight.
    void PlaceLowerPageRow(int32_t Left, int32_t Top);
    std::vector<int32_t> UiFrameGroups;
    TSPThemeGUIPopupButton* OEMenuButton = nullptr;

    // Builds the reverse lookup and the role-driven engine state; changes apply from here on.
    void BuildZRPParamMap();

    void DeclareParameters() override;

    void ParameterChanged(int32_t Index) override;

    // Runs the parameter-changed operation for the parameter of every role First..Last.
    void ParameterChangedForRoles(int32_t First, int32_t Last);

    void AddVoiceModDest(int16_t Param, const std::string& Name) { Roles.AddDest(Param, Name); }
    void AddVoiceModDest2(int16_t Param, const std::string& Name) { Roles.AddDest2(Param, Name); }

    // Times in samples follow the rate.
    void SetInfo(TDSPRateInfo& Record) override;

    // A new voice gets the card's oscillator envelopes (pool build, off the audio thread).
    // A new voice gets the card's oscillator envelopes and a play state for every modulation
    // and voice envelope, playing the current program's shapes (pool build, off the audio thread).
    void InitVoice(TVORNVoice& Voice) override;

    // A new note that is not legato restarts, in every voice, each envelope whose new-note reset
    // is 2. What the voice's start delay still had on its way, from a note that ended or one the
    // new note takes the voice from, is kept for the next block's start: the new note's delay
    // would drop it.
    void TriggerVoice(VoiceTriggerRecord& Record) override;
    // What voices handed to new notes still had on their way, for the next block's start.
    zrp::DelayTails HandedOnTails;

    // The end of a parameter update: a cleared accumulator and, on the window thread, the shapes of
    // the current program handed to the block. In the block (a program change from MIDI) every
    // program's copy is there already: the voices change over at their next step.
    void EndUpdate(bool FullUpdate) override;

    // Audio thread, at a block start: a pool the window built, then the shapes it handed over. A
    // note before the card's first block calls this from elsewhere: the shapes wait for a block.
    void ApplyPolyphony() override;

    // ---- settings pushed into the voices ----

    // Carries a role's engine state into every voice's DSP objects (free voices too, so a
    // voice started later already has it). Card-level values need nothing here.
    void PushVoiceRole(int32_t R);

    // ---- card services ----

    // The engine's texts for its lists and modes; everything else as the layer below shows it.
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;

    // Groups 1 envelopes, 2 filters, 3 oscillator envelopes, 5 LFOs, 6 oscillator envelopes with
    // their amplitude routing at full.
    void ResetParameterGroup(int32_t G) override;

    // A pad controller moved (0..2 XY pads, 3..5 ABCD pads): both its parameters take the
    // positions, and the host hears of each.
    virtual void PadMoved(int32_t Pad, float X, float Y);

    // The drawing callback of pad controller Pad: XY pads show their X and Y parameters, ABCD
    // pads their two values and the pad's mode.
    void GetPadPosition(int32_t Pad, float& X, float& Y, uint8_t& Mode) const;

    // Pad controller Pad (0..2 XY pads with two values, 3..5 ABCD pads with four) on a panel of
    // the editor: drawn from the pad's parameters, its moves reported to PadMoved. Null without
    // the pad or the editor.
    TSPThemeGUIMultiController* AddPadController(int32_t Pad, int32_t PanelIndex);

    // ---- the drawing editors' data (window thread) ----

    // Shape Column of the current program for its editor; created (and published to the voices)
    // when Create is set. Null without the group or past the card's envelopes.
    TMPEnvelopeData* GetModEnvForEditor(int32_t Column, bool Create);
    TMPEnvelopeData* GetVoiceEnvForEditor(int32_t Column, bool Create);
    TSignedValueMap* GetValueMapForEditor(int32_t Column, bool Create);
    // The current program's text slot Type; without the group (or the program) a shared empty text.
    std::string& GetTextSlotForEditor(int32_t Type);
    TMPEnvelopeData* ShapeForEditor(bool Voice, int32_t N, bool Create);

    // An edit in one of the editors: the song keeps it.
    virtual void MarkEditorChanged() { this->MarkModified(); }
    virtual void ModEnvEdited(int32_t) { MarkEditorChanged(); }
    virtual void VoiceEnvEdited(int32_t) { MarkEditorChanged(); }

    // The editor bound to an index draws its data again (from any thread: one coalesced post).
    void RefreshModEnvEditor(int32_t N) { RepaintEditor(ModEnvEditors, N); }
    void RefreshVoiceEnvEditor(int32_t N) { RepaintEditor(VoiceEnvEditors, N); }
    void RefreshValueMapEditor(int32_t N) { RepaintEditor(MapEditors, N); }
    // All of them at once, as a program change or load replaces the data: the whole body is drawn
    // again, with a single post however many editors there are.
    void RefreshDrawingEditors();
    template <class List> static void RepaintEditor(List& Editors, int32_t N)
    {
        if (N >= 0 && size_t(N) < Editors.size() && Editors[size_t(N)]) Editors[size_t(N)]->Invalidate(false);
    }
    // The editors of the extended-modulation pages and the voice envelopes, by index; null where
    // none was made.
    std::array<TSPThemeGUIEnvelopeEditor*, zrp::kModEnvCount> ModEnvEditors{};
    std::array<TSPThemeGUIValueArrayEditor*, zrp::kValueMapCount> MapEditors{};
    std::array<TSPThemeGUITextEditor*, zrp::kTextSlots> TextEditors{};
    std::array<TSPThemeGUIEnvelopeEditor*, zrp::kVoiceEnvCount> VoiceEnvEditors{};

    // Controllers 72 and 73 scale envelope 1's release and attack; until they arrive, and after
    // a reset of the controllers, by 1.
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    float EnvAttackFactor = 1.0f;
    float EnvReleaseFactor = 1.0f;

    void DefaultControllerMap() override;

    void UpgradeProgram(int32_t Program, int32_t Version) override;

    // The oscillator-envelope presets menu and its items' effect on every present envelope.
    void FillOEMenu(TMenuItemModel& Menu);
    void OEMenuClick(int32_t Tag);

    // ---- per-program modulation data ----

    // The current program's shapes, maps and texts, or null before any exist (never creates:
    // the render reads it).
    const zrp::ProgramData* CurrentExtras() const
    {
        const int32_t p = this->CurrentProgram;
        return p >= 0 && size_t(p) < Extras.size() ? Extras[size_t(p)].get() : nullptr;
    }

    // Shape N of the current program to its settings record and every voice: the block takes it
    // with the program's whole copy.
    void ApplyModEnv(int32_t) { PublishShapes(); }
    void ApplyVoiceEnv(int32_t) { PublishShapes(); }
    // Window thread: the current program's shapes and maps go to the block as a new copy, played
    // from the next block on; its editors show the data.
    void PublishShapes();
    // Window thread: program P's copy replaces the one the block has. The bank goes over whole and
    // the one it replaces comes back here to be freed.
    void PublishProgramShapes(int32_t P);
    // The editors' objects derive their fields into records of their own: the engine's records
    // belong to the block.
    void AttachEditorSettings(zrp::ProgramData& D);

    // Audio thread: takes the bank the window handed over, and points every voice at the current
    // program's copy when the copy, the program or the pool changed. No allocation, no lock.
    void SyncPlayShapes();
    const zrp::PlayShapes* LiveShapesFor(int32_t P) const
    {
        return P >= 0 && size_t(P) < LiveShapes.size() ? LiveShapes[size_t(P)].get() : nullptr;
    }
    void PointVoicesAtShapes();

    // Program P's shapes, maps and texts (created empty on first use; null for no such program).
    zrp::ProgramData* ProgramExtras(int32_t P);
    // Every program's copy is in the bank, so a program change in the block finds its shapes.
    void PublishLoadedShapes(int32_t P);
    bool HasProgramBlock() const
    {
        return Roles.HasGroup(zrp::Group::ExtendedMod) || Roles.HasGroup(zrp::Group::VoiceEnvs);
    }

    // A program's chunk, then its "GZrP" block when the program has a name; the card chunk
    // carries one behind each program too.
    int64_t WriteProgramChunk(int32_t P, TStream& S) override;
    // The program's chunk, then a "GZrP" block when one follows; a damaged block is left unread
    // and changes nothing.
    int64_t ReadProgramChunk(int32_t P, TStream& S) override;
    // The "GZrP" block behind a program chunk of the card chunk; a program the card does not
    // have reads its block past.
    std::function<void()> ParseProgramExtras(int32_t P, TStream& S) override;
    // Copies the current program to Destination (parameters by the framework, then deep copies of
    // its shapes, maps and texts); Destination becomes current.
    // Test seam: the menus copy through CopyCurrentProgramTo below.
    virtual bool CopyProgramWithData(int32_t Destination) { return this->CopyProgram(Destination); }
    // Every copy of a program, the card window's "Copy Preset" too, takes its data along.
    bool CopyCurrentProgramTo(int32_t Destination) override;
    // Frees program P's shapes and maps and clears its texts.
    void ClearProgramExtras(int32_t P) override;

    // "Set Parameter Defaults" also drops the program's drawn shapes, maps and texts.
    void ResetAllParameters() override;

    // ---- voice modulation ----

    // One control tick of a voice's modulation: LFOs, pads, both matrices into the accumulator
    // (on every ModulationDivider-th tick of the voice), then the accumulator applied to the
    // voice's shapers, LFOs and envelopes. Cards call it first in their control tick.
    void UpdateVoiceModSources(TDSPSynthVoice& V, bool FirstTick, uint8_t& VoiceTickCount);

    // A voice's last accumulator application that still holds: the card's stamp then (0 none)
    // and the hold mark it saw. Kept by the card, by pool place, so that the check reads one
    // small record instead of the voice.
    struct ApplyMemo {
        const TDSPSynthVoice* Voice = nullptr;
        uint32_t Stamp = 0;
        uint8_t Hold = 0;
    };
    ApplyMemo* MemoOf(const TDSPSynthVoice& V)
    {
        return V.PoolIndex >= 0 && size_t(V.PoolIndex) < ApplyMemos.size() ? &ApplyMemos[size_t(V.PoolIndex)] : nullptr;
    }
    std::array<ApplyMemo, 256> ApplyMemos{};

    // What the accumulator application reads besides the accumulator: card settings and
    // controllers, the same for every voice.
    struct ApplyInputs {
        float ShaperL = 0, ShaperR = 0, XFade = 0, Variation = 0, Offset = 0, Attack = 0, Release = 0;
        int32_t ShaperMode = 0;
        std::array<float, 3> LfoAmp{}, LfoRate{};
        bool operator==(const ApplyInputs&) const = default;
    };
    inline ApplyInputs CurrentApplyInputs() const;

    // Whether voice V already carries what the accumulator application would give it now: it
    // was applied while no accumulator entry it reads could be other than 0, and neither the
    // inputs above, the card's settings nor the voice's hold changed since. Such a voice's
    // LFO rates and depths, envelope scales and shaper amounts are left as they are.
    inline bool ModulationSettled(const TDSPSynthVoice& V);
    // Every earlier application is out of date.
    void NewApplyStamp()
    {
        if (++ApplyStamp == 0) ApplyStamp = 1; // 0 marks a voice that holds nothing
    }

    // Whether an accumulator entry the application reads may be other than 0: a row of a matrix
    // the card runs, or the sequencers' pitch, lands on one. Worked out again after a parameter
    // change; heard while a matrix waits for its rebuild.
    inline bool AccumulatorHeard();
    ApplyInputs LastApplyInputs;
    // Inside the block render nothing changes the inputs between two voices, so the first check
    // of a block stands for all; any other caller checks at every update.
    bool ApplyInputsOncePerBlock = false, ApplyInputsSeen = false;
    uint32_t ApplyStamp = 1;
    bool AccHeard = true;
    bool AccHearingStale = true;
    // Test seam: off, every modulation update applies the accumulator, which tests compare the
    // skipping with.
    bool SkipSettledModulation = true;

    // Whether the card's own tick reads LFO L (0..2) of a voice; a card that can tell it does
    // not lets the engine skip the LFO's value while nothing else reads it either.
    virtual bool CardHearsLfo(int32_t L) const { return true; }

    // Which LFOs someone reads: the card, a filter or a row of matrix 1 (the only matrix with
    // LFO sources). Worked out again after a parameter change; all heard while matrix 1 waits
    // for its rebuild.
    std::array<bool, 3> LfosHeard()
    {
        using namespace zrp;
        const EngineState& s = *State;
        if (!SkipUnheardLfos) return {true, true, true};
        if (s.Matrices[0].Rebuild) {
            LfoHearingStale = true;
            return {true, true, true};
        }
        if (!LfoHearingStale) return LfoHearing;
        LfoHearingStale = false;
        const bool filters = s.Filters[0].On || s.Filters[1].On;
        const bool matrix = Roles.HasGroup(Group::Matrix1);
        for (int32_t l = 0; l < 3; ++l) {
            bool h = filters || CardHearsLfo(l);
            if (matrix)
                for (const ModRow& r : s.Matrices[0].Active)
                    h = h || r.Source == l + 1;
            LfoHearing[size_t(l)] = h;
        }
        return LfoHearing;
    }
    std::array<bool, 3> LfoHearing{true, true, true};
    bool LfoHearingStale = true;
    // Test seam: off, every LFO computes its value, which tests compare the skipping with.
    bool SkipUnheardLfos = true;

    // The gate sequencers' and the 64-step sequencers' pitch outputs, each times its amount.
    inline float SequencerPitch() const;

    // The accumulator entry of parameter P; 0 outside the card's parameters.
    float ModValue(int32_t P) const
    {
        const auto& m = State->ModAccumulator;
        return P >= 0 && size_t(P) < m.size() ? m[size_t(P)] : 0.0f;
    }

    // The pitch both per-voice sequencers give at this tick (semitones); 0 without them. Cards
    // whose sequencers tune the voice add it where they add the modulation of "Tune".
    float SeqPitchOut() const
    {
        if (!this->ArpLayerEnabled) return 0.0f;
        return ModSources.Values.Seq[2] + ModSources.Values.Seq[6];
    }

    // (1 + the accumulator entry) of a role's parameter; 1 for an absent role.
    float ModFactor(int32_t Role) const
    {
        const int32_t p = Roles.ParamOf(Role);
        return p >= 1 && size_t(p) < State->ModAccumulator.size() ? 1.0f + State->ModAccumulator[size_t(p)] : 1.0f;
    }

    zrp::Sources ModSources;
    std::array<float, 2> OscXFadeGains{1.0f, 1.0f};
    std::array<float, zrp::kVoiceEnvCount> VoiceEnvOut{};
    std::array<float, zrp::kMaxOscEnvs> OscEnvOut{};
    std::array<TCurveRoutine, zrp::kMaxOscEnvs> OscEnvCurves = [] {
        std::array<TCurveRoutine, zrp::kMaxOscEnvs> c;
        c.fill(&synth::NoCurve);
        return c;
    }();
    // The pad controllers of the editor, by pad; null where none was made.
    std::array<TSPThemeGUIMultiController*, 2 * zrp::kPadCount> PadControllers{};
    // A pad's controller shows a changed enabled flag, value or mode at the next paint; from any
    // thread, as parameters change from the audio path too.
    void RepaintPad(int32_t Pad)
    {
        if (TSPThemeGUIMultiController* c = PadControllers[size_t(Pad)]) c->PostRepaint(false);
    }

    // Derived cards may set these: added to every envelope's speed, and a silent voice envelope's value.
    float EnvTimeOffset = 0.0f;
    float VoiceEnvFallback = 0.0f;

    // The settings the voice pool and glide layers keep (legato, scaling, tuning, glide, bend
    // range, envelope continuation) follow their roles. True when the role was one of them.
    bool SyncLayerSetting(int32_t R);

    // ---- the block render ----

    // The card's own work at a voice's control tick (pitch, amplitude, oscillators).
    virtual void VoiceTick(TDSPSynthVoice& Voice) {}
    // The card's oscillator stage: one voice's S samples into L and R. A millisecond a controller
    // splits renders in runs, the first at OscRunDone 0, each after it OscRunDone samples into it,
    // its ramps going on from there (zrp::RampRun); a whole millisecond has zrp::kWholeMs, whose
    // ramps keep no notes for a later run.
    int32_t OscRunDone = zrp::kWholeMs;
    virtual void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S)
    {
        std::fill(L, L + S, 0.0f);
        std::fill(R, R + S, 0.0f);
    }
    // The filter stage, in place on the voice's work buffers: shaper and filters in their chain.
    virtual void ProcessVoiceFilters(TDSPSynthVoice& V, float* L, float* R, int32_t S)
    {
        std::array<zrp::Stage, 6> chain{};
        const int32_t n = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain);
        for (int32_t i = 0; i < n; ++i)
            RunVoiceStage(V, chain[size_t(i)], L, R);
    }
    // The same chain over Count samples of the work buffers, for a millisecond a controller splits;
    // a card with its own chain above gives its own here too.
    virtual void ProcessVoiceFilterRun(TDSPSynthVoice& V, float* L, float* R, int32_t Count)
    {
        std::array<zrp::Stage, 6> chain{};
        const int32_t n = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain);
        const auto shape = [Count](TDSPMultiShaper1& Sh, float* X) {
            for (int32_t i = 0; i < Count; ++i) {
                Sh.InputValue = X[i];
                Sh.Process();
                X[i] = Sh.OutputValue;
            }
        };
        const auto filter = [Count](TDSPMultiFilter& F, float* X) {
            F.ApplyPendingType();
            F.Filter().ApplyQueuedParameters();
            F.Filter().RunThrough(X, X, Count);
        };
        for (int32_t i = 0; i < n; ++i)
            OnVoiceStage(V, chain[size_t(i)], L, R, shape, filter);
    }
    // One stage of the chain on the voice's work buffers.
    static void RunVoiceStage(TDSPSynthVoice& V, zrp::Stage St, float* L, float* R)
    {
        OnVoiceStage(
            V, St, L, R, [](TDSPMultiShaper1& Sh, float* X) { Sh.ProcessInPlace(X); },
            [](TDSPMultiFilter& F, float* X) { F.ProcessInPlace(X); });
    }
    // Stage St's node of the voice on its buffer: Shape(shaper, buffer) or Filter(filter, buffer).
    template <class ShapeF, class FilterF>
    static void OnVoiceStage(TDSPSynthVoice& V, zrp::Stage St, float* L, float* R, ShapeF&& Shape, FilterF&& Filter)
    {
        switch (St) {
        case zrp::Stage::ShapeL:
            Shape(V.Shaper1, L);
            break;
        case zrp::Stage::ShapeR:
            Shape(V.Shaper2, R);
            break;
        case zrp::Stage::Filter1L:
            Filter(V.Filter1, L);
            break;
        case zrp::Stage::Filter1R:
            Filter(V.Filter2, R);
            break;
        case zrp::Stage::Filter2L:
            Filter(V.Filter3, L);
            break;
        case zrp::Stage::Filter2R:
            Filter(V.Filter4, R);
            break;
        }
    }

    // Cutoff, Q and bandwidth of one filter pair of a voice (Filter 0 or 1), on the ticks that
    // run the modulation update.
    void UpdateVoiceFilter(TDSPSynthVoice& V, int32_t Filter, uint8_t VoiceTickCount);

    // The voice as the sources see it.
    zrp::VoiceInput Input(const TDSPSynthVoice& V) const
    {
        zrp::VoiceInput in;
        in.Key = V.SoundingKey;
        in.Velocity = V.NoteInfo.MidiVelocity;
        const float length = State->GlideSamples;
        in.PortaKey = zrp::GlidingKey(V.GlideFromKey, float(V.SoundingKey), float(V.Age), length);
        in.PortaVelocity = zrp::GlidingKey(float(V.NoteInfo.PrevVelocity), float(in.Velocity), float(V.Age), length);
        in.Env1 = V.Envelope1.OutputValue;
        in.Env2 = V.Envelope2.OutputValue;
        return in;
    }

    // The voice's gate sequencers (with the arpeggiator layer) and 64-step sequencers step once
    // a tick; their level, gate, pitch and envelope outputs are sources. Absent ones read level 0,
    // gate 1, pitch 0 and envelope 0.
    inline void StepSequencers(TDSPSynthVoice& V);

    // A 64-step sequencer switched off whose idle step would leave every state as it is.
    static inline bool Settled(const TDSPSequencer64& Q);

    // The oscillator envelopes at a tick: each follows envelope 1's release length, steps once
    // and gives its curved level times its amplitude.
    inline void StepOscEnvelopes(TDSPSynthVoice& V);
    // The released oscillator envelopes' first step, which stands for the last Frames samples of
    // the millisecond: the next tick finds each Frames samples into its release.
    void StepReleasedOscEnvelopes(TDSPSynthVoice& V, int32_t Frames);
    // Both through one step of every envelope, after which Stepped(envelope) runs.
    template <class After> inline void StepOscEnvelopesBy(TDSPSynthVoice& V, After&& Stepped);

    // One play state at a tick: its speed from the accumulator and the track source, then its level
    // scaled by the envelope's amplitude; Fallback when it is off, has no shape or the note lies
    // outside the shape's ranges.
    inline float RunEnvelope(TMPEnvState& St, const zrp::ModEnvState& E, int32_t PowerRole,
                             const zrp::VoiceInput& In, float Fallback);

    // The value maps of the current program, in order (a map reading a later one sees its last value).
    inline void UpdateMaps(const TDSPSynthVoice& V, const zrp::VoiceInput& In);

    // A pad coordinate: the value scaled by its accumulator entry and by its track source.
    inline float PadCoordinate(int32_t Role, float Value, int32_t Source, const zrp::VoiceInput& In);
    inline void UpdatePads(const zrp::VoiceInput& In);

    // One recalculation for the three settings.
    static void SetFilterValues(TDSPMultiFilter& F, const zrp::FilterValues& V)
    {
        TDSPFilter& f = F.Filter();
        f.BeginUpdate();
        f.SetCutoff(V.Cutoff);
        f.SetResonance(V.Q);
        f.SetBandwidth(V.Bandwidth);
        f.EndUpdate();
    }

    static void SetScale(TDSPEnvelope& E, float& Field, float Value)
    {
        if (Field == Value) return;
        Field = Value;
        E.RecalcPending = true;
    }

    // The accumulator on the voice: shaper amounts, cross-fade, LFO amplitudes and rates,
    // envelope factors (Variation, controller 70, adds to LFO1/LFO3 and to the speeds).
    inline void ApplyAccumulator(TDSPSynthVoice& V, bool FirstTick);

    // One block of the card: pending polyphony, the sequence players, every sounding voice in
    // sub-blocks of one millisecond, then the FX rack and the output stage, which run whether
    // or not a voice sounded so effect tails go on. VoiceT is the card's voice class; every
    // pool slot holds one. Returns whether a voice sounded.
    template <class VoiceT> bool RenderZRPBlock()
    {
        VoiceLoop<VoiceT> loop{*this, this->SoundingCount, OldestVoiceIndex};
        return RenderZRPBlockWith(loop, false);
    }

    // The render of the cards whose voices all add into the card mix, cleared at every block,
    // and whose output stage always applies both envelope factors.
    template <class VoiceT> bool RenderZRPBlockAdding()
    {
        AddingVoiceLoop<VoiceT> loop{{*this, this->SoundingCount, OldestVoiceIndex}};
        return RenderZRPBlockWith(loop, true);
    }

    template <class Loop> bool RenderZRPBlockWith(Loop& L, bool ClearMix)
    {
        this->RunSequencePlayers();
        const int32_t n = this->Frames();
        float* out = this->OutputBlock(0);
        std::fill(out, out + 2 * n, 0.0f);
        if (ClearMix) {
            std::fill_n(ZRPMixLeft(), n, 0.0f);
            std::fill_n(ZRPMixRight(), n, 0.0f);
        }
        const int32_t step = std::max(this->Info->SamplesPerMs, 1);
        // A card's loop may order its voices' work itself.
        ApplyInputsOncePerBlock = true;
        ApplyInputsSeen = false;
        bool sounded;
        if constexpr (requires { L.RenderVoices(step, n); })
            sounded = L.RenderVoices(step, n);
        else
            sounded = zrp::RenderVoiceBlock(L, step, n);
        ApplyInputsOncePerBlock = false;
        if (HandedOnTails.Frames > 0) {
            HandedOnTails.AddInto(ZRPMixLeft(), ZRPMixRight(), n);
            sounded = true;
        }
        this->EndKeptControllerValues();
        this->OutputSounding = sounded;
        this->VoicesAtTheirFrame = L.MixLeft() != nullptr;
        if constexpr (kHasFXRack) {
            this->ProcessFXRack();
            this->ProcessOutputStage();
        } else {
            for (int32_t i = 0; i < n; ++i) {
                out[2 * i] = OwnMixL[size_t(i)];
                out[2 * i + 1] = OwnMixR[size_t(i)];
            }
        }
        return sounded;
    }

    // Places the card's roles group by group, only the groups not placed yet (so a second
    // editor build keeps the numbering), the oscillator envelopes while none are, the FX,
    // arpeggiator and 64-step sequencer roles once; then builds every map.
    void PlaceCardRoles(std::span<const zrp::GroupRuns> Groups, zrp::RoleRun OscEnvRun, int32_t OscEnvCount,
                        std::span<const zrp::RoleRun> FXRuns, std::span<const zrp::RoleRun> ArpRuns,
                        std::optional<zrp::ParamAt> FirstSeq64Player, std::optional<zrp::ParamAt> FirstSeq64);

    float* ZRPMixLeft()
    {
        if constexpr (kHasFXRack)
            return this->MixL.Data();
        else
            return OwnMixL.data();
    }
    float* ZRPMixRight()
    {
        if constexpr (kHasFXRack)
            return this->MixR.Data();
        else
            return OwnMixR.data();
    }

    zrp::RoleMap Roles;
    std::unique_ptr<zrp::EngineState> State;
    int32_t OldestVoiceIndex = -1;
    // The card's editor panels by engine panel; -1 where it has none.
    zrp::PanelIndexes PlacementPanels = [] {
        zrp::PanelIndexes p;
        p.fill(-1);
        return p;
    }();
    // The highest voice count of the card's old programs; -1 until the concrete card sets it.
    int32_t OldMaxVoices = -1;
    // Control ticks between two modulation updates of a voice.
    uint8_t ModulationDivider = 1;

protected:
    static void PushEnvelope(TDSPEnvelope& E, const zrp::EnvelopeSettings& S);
    void PushOscEnvelope(TDSPADHADSR& E, const zrp::OscEnvSettings& S);

    // Envelope 2's delay in samples.
    int32_t Env2DelaySamples() const { return int32_t(State->Envs[1].DelayMs * float(this->Info->SamplesPerMs)); }

    // An amplitude envelope as the envelope stage steps it: plain levels, one millisecond a call.
    struct EnvelopeBlock {
        TDSPADSR& E;
        void Render(float* Out, int32_t) { E.RenderLevels(Out); }
        float Current() const { return E.OutputValue; }
    };

    // The card seen by the shared voice loop.
    template <class VoiceT> struct VoiceLoop {
        TRizudUdivZRPSynth& C;
        int32_t& ActiveVoices;
        int32_t& OldestVoiceIndex;
        int32_t VoiceSlots() const { return C.HighestUsedVoice; }
        VoiceT& Voice(int32_t i) { return static_cast<VoiceT&>(*C.Voices[size_t(i)]); }
        void ControlTick(VoiceT& V)
        {
            V.ControlTick([&] { C.ZRPControlTick(V, V.TickCounter, V.VoiceTickCount); });
        }
        void RenderEnvelopes(VoiceT& V)
        {
            EnvelopeBlock e1{V.Envelope1}, e2{V.Envelope2};
            const int32_t S = C.Info->SamplesPerMs;
            zrp::RenderVoiceEnvelopes(e1, e2, C.Env1Block.data(), C.Env2Block.data(), V.Age, C.Env2DelaySamples(),
                                      V.State, S);
            V.HoldEnvelopeOutputs();
        }
        void OscillatorStage(VoiceT& V) { C.VoiceOscillators(V, C.WorkL.data(), C.WorkR.data(), C.Info->SamplesPerMs); }
        int32_t KeptCount() const { return C.KeepsControllerValues ? C.KeptControllerCount() : 0; }
        int32_t KeptFrame(int32_t K) const { return C.KeptControllerFrame(K); }
        void PutValuesAt(int32_t Frame) { C.PutControllerValuesAt(Frame); }
        void OscillatorRun(VoiceT& V, int32_t Done, int32_t Count)
        {
            C.OscRunDone = Done;
            C.VoiceOscillators(V, C.WorkL.data() + Done, C.WorkR.data() + Done, Count);
            C.OscRunDone = zrp::kWholeMs;
        }
        void FilterRun(VoiceT& V, int32_t Done, int32_t Count)
        {
            C.ProcessVoiceFilterRun(V, C.WorkL.data() + Done, C.WorkR.data() + Done, Count);
        }
        // The card's part of the tick again, and the filters' values when the tick set them, as the
        // tick saw the voice, with the controller values now in.
        void Retake(VoiceT& V, const zrp::TickView& View)
        {
            AsTicked(V, View, [&] { C.VoiceTick(V); });
        }
        // A card that renders a millisecond in runs for its controllers also lets a note go inside it.
        bool SplitsReleases() const { return C.KeepsControllerValues; }
        // The note-off At samples into the millisecond whose tick still heard the voice held: the
        // oscillator envelopes let go there and take the rest of the millisecond as their first
        // step, the card's part of the tick runs again for the released voice, its release pitch
        // ramps At samples short of a millisecond old at the next tick, and from here on the
        // amplitude envelopes' released values are read.
        void LetGo(VoiceT& V, zrp::TickView& View, int32_t At)
        {
            const int32_t rest = C.Info->SamplesPerMs - At;
            V.LetGoStepped();
            View.State = kVoiceReleased;
            AsTicked(V, View, [&] {
                C.StepReleasedOscEnvelopes(V, rest);
                C.VoiceTick(V);
            });
            if constexpr (requires { V.ReleaseAge; }) V.ReleaseAge = View.ReleaseAge + rest;
        }
        // Fn (the card's part of the tick) run on the voice as the tick saw it, then the filters'
        // values when the tick set them.
        template <class F> void AsTicked(VoiceT& V, const zrp::TickView& View, F&& Fn)
        {
            const uint8_t state = V.State;
            const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
            const float l1 = V.Envelope1.Level, l2 = V.Envelope2.Level;
            V.State = View.State;
            V.Envelope1.OutputValue = View.Env1;
            V.Envelope2.OutputValue = View.Env2;
            V.Envelope1.Level = View.Level1;
            V.Envelope2.Level = View.Level2;
            int32_t age = 0;
            if constexpr (requires { V.ReleaseAge; }) {
                age = V.ReleaseAge;
                V.ReleaseAge = View.ReleaseAge;
            }
            Fn();
            // A tick that updated the filters left its count at 0.
            if (V.VoiceTickCount == 0) {
                C.UpdateVoiceFilter(V, 0, C.ModulationDivider);
                C.UpdateVoiceFilter(V, 1, C.ModulationDivider);
            }
            if constexpr (requires { V.ReleaseAge; }) V.ReleaseAge = age;
            V.State = state;
            V.Envelope1.OutputValue = e1;
            V.Envelope2.OutputValue = e2;
            V.Envelope1.Level = l1;
            V.Envelope2.Level = l2;
        }
        float* Env1() { return C.Env1Block.data(); }
        float* Env2() { return C.Env2Block.data(); }
        float* WorkL() { return C.WorkL.data(); }
        float* WorkR() { return C.WorkR.data(); }
        void ProcessFilters(VoiceT& V)
        {
            C.ProcessVoiceFilters(V, C.WorkL.data(), C.WorkR.data(), C.Info->SamplesPerMs);
        }
        void WriteOutput(VoiceT& V, bool First, int32_t Offset) { C.WriteZRPVoice(V, First, Offset); }
        bool EnvelopesFinished(VoiceT& V) { return V.Envelope1.Finished && V.Envelope2.Finished; }
        void ClearMix()
        {
            std::fill_n(C.ZRPMixLeft(), C.Frames(), 0.0f);
            std::fill_n(C.ZRPMixRight(), C.Frames(), 0.0f);
        }
        float* MixLeft() { return C.ZRPMixLeft(); }
        float* MixRight() { return C.ZRPMixRight(); }
    };

    template <class VoiceT> struct AddingVoiceLoop : VoiceLoop<VoiceT> {
        void WriteOutput(VoiceT& V, bool, int32_t Offset) { this->C.AddZRPVoice(V, Offset); }
    };

    // The output stage of the adding render: both envelopes through their curve tables, the
    // gate level, the voice added into the card mix at its sub-block offset.
    void AddZRPVoice(TDSPSynthVoice& V, int32_t Offset)
    {
        const int32_t S = this->Info->SamplesPerMs;
        if (this->Env1CurveTable) ApplyCurveTable(Env1Block.data(), this->Env1CurveTable, S);
        if (this->Env2CurveTable) ApplyCurveTable(Env2Block.data(), this->Env2CurveTable, S);
        const float* gate = VoiceLevelBlock(V, S);
        const float a1 = State->Envs[0].Amount, a2 = State->Envs[1].Amount;
        const float* e1 = Env1Block.data();
        const float* e2 = Env2Block.data();
        // The work blocks through local pointers: the adds into the mix would make the loop
        // reload the vectors' storage at every sample.
        const float* wl = WorkL.data();
        const float* wr = WorkR.data();
        float* mixL = ZRPMixLeft() + Offset;
        float* mixR = ZRPMixRight() + Offset;
        // Four samples at a time, each by the same operations as one alone.
        auto add = [=](auto E1, auto E2, auto Gate, auto WL, auto WR, auto ML, auto MR) {
            const auto gain = (1.0f - (1.0f - E1) * a1) * (1.0f - (1.0f - E2) * a2) * Gate;
            return std::pair{ML + WL * gain, MR + WR * gain};
        };
        int32_t i = 0;
        for (; i + 4 <= S; i += 4) {
            using dsp::Load4;
            const auto [l, r] = add(Load4(e1 + i), Load4(e2 + i), Load4(gate + i), Load4(wl + i), Load4(wr + i),
                                    Load4(mixL + i), Load4(mixR + i));
            dsp::Store4(mixL + i, l);
            dsp::Store4(mixR + i, r);
        }
        for (; i < S; ++i)
            std::tie(mixL[i], mixR[i]) = add(e1[i], e2[i], gate[i], wl[i], wr[i], mixL[i], mixR[i]);
    }

    void ZRPControlTick(TDSPSynthVoice& V, int32_t& TickCounter, uint8_t& VoiceTickCount)
    {
        ++VoiceTickCount;
        if (TickCounter != -1) V.Age += this->Info->SamplesPerMs;
        UpdateVoiceModSources(V, TickCounter == -1, VoiceTickCount);
        VoiceTick(V);
        UpdateVoiceFilter(V, 0, VoiceTickCount);
        UpdateVoiceFilter(V, 1, VoiceTickCount);
        TickCounter = 0;
        if (VoiceTickCount >= ModulationDivider) VoiceTickCount = 0;
    }

    // The amplitude stage: both envelopes (through their curve tables) and the gate level.
    void WriteZRPVoice(TDSPSynthVoice& V, bool First, int32_t Offset)
    {
        const int32_t S = this->Info->SamplesPerMs;
        const zrp::EnvelopeSettings& e1 = State->Envs[0];
        const zrp::EnvelopeSettings& e2 = State->Envs[1];
        if (this->Env1CurveTable) ApplyCurveTable(Env1Block.data(), this->Env1CurveTable, S);
        const bool env2 = !zrp::Env2Off(e2.Amount);
        if (env2 && this->Env2CurveTable) ApplyCurveTable(Env2Block.data(), this->Env2CurveTable, S);
        const float* gate = VoiceLevelBlock(V, S);
        zrp::VoiceGain(Env1Block.data(), env2 ? Env2Block.data() : nullptr, gate, e1.Amount, e2.Amount, S,
                       GainBlock.data());
        zrp::WriteVoiceToOutput(First, WorkL.data(), WorkR.data(), GainBlock.data(), S, ZRPMixLeft() + Offset,
                                ZRPMixRight() + Offset);
    }

    // The voice level of the amplitude stage: the card's "Gain", through the gate sequencers
    // when they run. At unity gain with no sequencer it is the unit block.
    const float* VoiceLevelBlock(TDSPSynthVoice& V, int32_t S)
    {
        const float level = State->Gain;
        if (this->VoiceGainRoutine != &Layer::GainEmpty) {
            this->RunVoiceGain(V, level, 0.0f, S);
            return V.GateSeq1.OutputBlock;
        }
        if (level == 1.0f) return Ones.data();
        std::fill_n(LevelBlock.data(), S, level);
        return LevelBlock.data();
    }

    // Scratch of one sub-block each (the loop renders one voice at a time) and, without the FX
    // rack, the card mix; sized off the audio thread whenever the rate changes.
    void SizeZRPBuffers();
    // The programs' shapes, maps and texts as the editors change them (window thread).
    std::vector<std::unique_ptr<zrp::ProgramData>> Extras;
    std::array<TMPEnvSettings, zrp::kModEnvCount> EditorModSettings{};
    std::array<TMPEnvSettings, zrp::kVoiceEnvCount> EditorVoiceSettings{};
    // Window thread: the copies last handed over, by program.
    zrp::ShapeBank PublishedShapes;
    synth::BlockSwap<zrp::ShapeBank> ShapeSwap;
    // Audio thread: the bank it plays and the copy its voices point at.
    zrp::ShapeBank LiveShapes;
    const zrp::PlayShapes* PointedShapes = nullptr;
    const void* PointedPool = nullptr;
    const zrp::EngineState* PointedState = nullptr;
    size_t PointedPoolSize = 0;
    std::vector<float> Env1Block, Env2Block, WorkL, WorkR, GainBlock, LevelBlock, Ones, OwnMixL, OwnMixR;
};
