// The Universal card's editor opened from the rack: a filter knob and an envelope knob turned
// with the mouse reach the engine the render reads, and the editor closed and opened again
// shows the same values. What the sound device gets while a live note is held follows them: the
// sine of a new card at its pitch with the rack at 44.1 and 48 kHz, a saw chosen from the wave
// box's menu brighter, the filter switched on darker, its cutoff turned up brighter again, at
// either rate alike. Each matrix's and each oscillator's command menu acts on its own matrix or
// oscillator, also in the editor opened a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QPoint>
#include <QtTest/QTest>

#include "app/startup.h"
#include "app/ui/main_window.h"
#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "foundation/global_section.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/synth.h"
#include "soundengine/callback_lists.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_engine.h"
#include "themes/gui_control.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/rack_steps.h"
#include "ui/journey/song_steps.h"

namespace {

// The control on the card's panel that shows parameter Index, or null.
TSPThemeGUIControl* ControlOf(TSPThemeGUIControl* control, int32_t Index)
{
    if (!control) return nullptr;
    if (auto* panel = control->AsPanel()) {
        for (int32_t i = 0; i < panel->Children.Count(); ++i)
            if (TSPThemeGUIControl* found = ControlOf(panel->Children[i], Index)) return found;
        return nullptr;
    }
    return control->ParamIndex == Index && control->Layer == 2 ? control : nullptr;
}

// What the playing card's state holds: the block writes it under the rack lock.
float CutoffOf(const pam::TPAMSynth& card)
{
    std::lock_guard lock(GlobalSection);
    return card.State->Filters[0].Left.Cutoff;
}
float AttackOf(const pam::TPAMSynth& card)
{
    std::lock_guard lock(GlobalSection);
    return card.State->Envs[0].Attack;
}

// Drags up over the knob of parameter Index, as a knob is turned, four steps at a time until the
// value has grown by Factor (once when Factor is 0); the knob's value after it.
float TurnUp(TDSPEditorWindow& window, pam::TPAMSynth& card, int32_t Index, float Factor = 0.0f)
{
    TSPThemeGUIControl* knob = ControlOf(card.Body.get(), Index);
    if (!knob || !knob->IsShowing()) return ADD_FAILURE() << "no knob of parameter " << Index << " shown", 0.0f;
    const float before = card.GetParameter(Index);
    const QPoint centre(knob->AbsLeft + knob->Width / 2, knob->AbsTop + knob->Height / 2);
    for (int turn = 0; turn < 8; ++turn) {
        for (int step = 1; step <= 4; ++step)
            journey::Drag(window.Panel(), centre + QPoint(0, (step - 1) * -10), centre + QPoint(0, step * -10));
        journey::Pump(100);
        if (card.GetParameter(Index) >= before * Factor) break;
    }
    EXPECT_NE(card.GetParameter(Index), before) << "the drag did not move parameter " << Index;
    if (Factor > 0.0f) {
        EXPECT_GE(card.GetParameter(Index), before * Factor) << "parameter " << Index;
    }
    return knob->GetValue();
}

// A click on the control of parameter Index, as a switch or a choice box is clicked.
bool ClickControl(TDSPEditorWindow& window, pam::TPAMSynth& card, int32_t Index)
{
    TSPThemeGUIControl* c = ControlOf(card.Body.get(), Index);
    if (!c || !c->IsShowing()) return ADD_FAILURE() << "no control of parameter " << Index << " shown", false;
    QTest::mouseClick(window.Panel(), Qt::LeftButton, {}, QPoint(c->AbsLeft + c->Width / 2, c->AbsTop + c->Height / 2));
    journey::Pump(50);
    return true;
}

// The card's editor closed and opened again from the rack.
TDSPEditorWindow* OpenAgain(TAForm_Main* main, TDSPEditorWindow& window, TRizudUdivRecord& record)
{
    window.close();
    journey::Pump();
    TDSPEditorWindow* again = journey::OpenCardEditor(main, record);
    journey::Pump(100);
    return again;
}

// ---- what the sound device gets ----

// The left channel the engine hands the device, kept in room made beforehand while On.
struct Heard {
    static constexpr size_t kFrames = 96000;
    std::vector<float> Left = std::vector<float>(kFrames);
    std::atomic<int64_t> Frames{0};
    std::atomic<bool> On{false};
};
Heard gHeard;

void BlockBegins() {}
void BlockEnds(const float* Samples, int32_t Frames, int32_t Channels)
{
    if (!gHeard.On.load(std::memory_order_acquire) || !Samples || Channels < 1) return;
    const int64_t at = gHeard.Frames.load(std::memory_order_relaxed);
    const int64_t n = std::min<int64_t>(Frames, int64_t(Heard::kFrames) - at);
    for (int64_t f = 0; f < n; ++f)
        gHeard.Left[size_t(at + f)] = Samples[f * Channels];
    gHeard.Frames.store(at + std::max<int64_t>(n, 0), std::memory_order_release);
}
const engine::RenderWatch kWatch{&BlockBegins, &BlockEnds};

struct Listening {
    Listening() { engine::SetRenderWatch(&kWatch); }
    ~Listening() { engine::SetRenderWatch(nullptr); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
};

// What the MIDI input thread does with a received short message.
void PlayLive(uint32_t Message)
{
    std::thread input([Message] {
        TSPMidiInMessage record{0, 0, Message, 0, 0};
        ApplicationEngineClient.Engine->FMidiDestinations.Run(&record);
    });
    input.join();
}

struct Sound {
    double Rms = 0;
    // The spectrum's RMS frequency in Hz (a sine's own frequency): from the slope's RMS.
    double Hz = 0;
};

constexpr int kKey = 60;
constexpr double kKeyHz = 261.626;

// Middle C played live and held; what the device got over 0.4 s past its attack.
Sound HearNote()
{
    const int32_t rate = int32_t(ApplicationEngineClient.Ports->AudioOut->Format->nSamplesPerSec);
    PlayLive(0x90 | kKey << 8 | 100 << 16);
    journey::Pump(300);
    gHeard.Frames.store(0);
    gHeard.On.store(true, std::memory_order_release);
    const int64_t want = int64_t(rate) * 4 / 10;
    EXPECT_TRUE(journey::PumpUntil([&] { return gHeard.Frames.load() >= want; }, 5000)) << "the device got no sound";
    gHeard.On.store(false, std::memory_order_release);
    journey::Pump(50);
    PlayLive(0x80 | kKey << 8);
    journey::Pump(300);
    const int64_t n = std::min<int64_t>(gHeard.Frames.load(std::memory_order_acquire), want);
    double x2 = 0, d2 = 0;
    for (int64_t i = 1; i < n; ++i) {
        const double x = gHeard.Left[size_t(i)], d = x - gHeard.Left[size_t(i - 1)];
        x2 += x * x;
        d2 += d * d;
    }
    Sound s;
    if (n < 2 || x2 <= 0) return s;
    s.Rms = std::sqrt(x2 / double(n - 1));
    // A sine of f has a slope of 2 sin(pi f / rate) times its own RMS.
    s.Hz = double(rate) / M_PI * std::asin(std::min(1.0, std::sqrt(d2 / x2) / 2.0));
    return s;
}

// The song's own rate chosen from its menu; the rack then runs at it.
void RackAt(TAForm_Main* main, int32_t Rate)
{
    JOURNEY_STEP("Project > Custom Samplerate > " + std::to_string(Rate));
    ASSERT_TRUE(journey::ChooseMenu(main, "Project/Custom Samplerate/" + QString::number(Rate)));
    journey::Pump(200);
    ASSERT_EQ(main->Project().Synth()->Info->SampleRate, Rate);
}

constexpr int32_t kFilter1On = 34, kFilter1Cutoff = 36, kEnv1Attack = 17;

TEST(JourneyUniversalEditor, KnobsTurnedInTheEditorAreThereWhenItOpensAgainAndTheSoundFollows)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const Listening listening;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(ApplicationEngineClient.Engine && ApplicationEngineClient.Ports);
        ASSERT_TRUE(journey::ChooseMenu(main, "Project/Midi In Mode/Auto"));
        ASSERT_TRUE(journey::ShowRack(main));
        TRizudUdivRecord* record = journey::AddCard(main, QStringLiteral("Universal"));
        ASSERT_TRUE(record && journey::IsUniversal(record->Card()));
        auto& card = static_cast<pam::TPAMSynth&>(*record->Card());
        main->Project().Synth()->SelectActiveCard(card.PortNumber);
        TDSPEditorWindow* window = journey::OpenCardEditor(main, *record);
        ASSERT_TRUE(window);

        JOURNEY_STEP("a new card's note: its sine at its pitch with the rack at 44.1 and 48 kHz");
        for (const int32_t rate : {44100, 48000}) {
            SCOPED_TRACE(rate);
            RackAt(main, rate);
            const Sound plain = HearNote();
            EXPECT_GT(plain.Rms, 0.01) << "the note was not heard";
            EXPECT_NEAR(plain.Hz, kKeyHz, kKeyHz * 0.03);
        }

        JOURNEY_STEP("Saw chosen from the first oscillator's wave box: brighter");
        const int32_t wave = pam::OscParamIndex(0, 185);
        ASSERT_TRUE(
            journey::ShowUniversalPage(*window, card, {{"Osc1", pam::kTopGroup}, {"Wave", pam::OscGroup(1, 0)}}));
        ASSERT_TRUE(ClickControl(*window, card, wave));
        ASSERT_TRUE(journey::ChoosePopup(QStringLiteral("Saw")));
        journey::Pump(100);
        EXPECT_EQ(card.GetParameterInt(wave), 0) << "the menu did not choose Saw";
        const Sound saw = HearNote();
        EXPECT_GT(saw.Hz, 2.5 * kKeyHz) << "the saw sounds no brighter than the sine";

        JOURNEY_STEP("filter 1 switched on: darker");
        ASSERT_TRUE(ClickControl(*window, card, kFilter1On));
        EXPECT_EQ(card.GetParameterInt(kFilter1On), 1) << "the click did not switch filter 1 on";
        const Sound filtered = HearNote();
        EXPECT_LT(filtered.Hz, 0.85 * saw.Hz) << "the filter took no top off the saw";
        EXPECT_GT(filtered.Rms, 0.01);

        JOURNEY_STEP("filter 1's cutoff and envelope 1's attack turned up");
        const float attackBefore = AttackOf(card);
        const float cutoffKnob = TurnUp(*window, card, kFilter1Cutoff, 1.5f);
        const float attackKnob = TurnUp(*window, card, kEnv1Attack);
        const float cutoff = card.GetParameter(kFilter1Cutoff), attack = card.GetParameter(kEnv1Attack);
        EXPECT_FLOAT_EQ(CutoffOf(card), cutoff) << "the filter did not follow its knob";
        EXPECT_GT(AttackOf(card), attackBefore) << "the envelope did not follow its knob";
        const float attackMs = AttackOf(card);
        const Sound opened = HearNote();
        EXPECT_GT(opened.Hz, 1.05 * filtered.Hz) << "the cutoff turned up let no more top through";

        JOURNEY_STEP("the same at the other rate");
        RackAt(main, 44100);
        const Sound opened44 = HearNote();
        EXPECT_NEAR(opened44.Hz, opened.Hz, opened.Hz * 0.1) << "the filter sounds otherwise at 44.1 kHz";
        EXPECT_NEAR(opened44.Rms, opened.Rms, opened.Rms * 0.2);

        JOURNEY_STEP("the editor closed and opened again");
        window = OpenAgain(main, *window, *record);
        ASSERT_TRUE(window);
        EXPECT_FLOAT_EQ(card.GetParameter(kFilter1Cutoff), cutoff);
        EXPECT_FLOAT_EQ(card.GetParameter(kEnv1Attack), attack);
        TSPThemeGUIControl* cutoffControl = ControlOf(card.Body.get(), kFilter1Cutoff);
        TSPThemeGUIControl* attackControl = ControlOf(card.Body.get(), kEnv1Attack);
        ASSERT_TRUE(cutoffControl && attackControl);
        EXPECT_FLOAT_EQ(cutoffControl->GetValue(), cutoffKnob) << "the cutoff knob shows another value";
        EXPECT_FLOAT_EQ(attackControl->GetValue(), attackKnob) << "the attack knob shows another value";
        EXPECT_FLOAT_EQ(CutoffOf(card), cutoff);
        EXPECT_FLOAT_EQ(AttackOf(card), attackMs);
        const Sound reopened = HearNote();
        EXPECT_NEAR(reopened.Hz, opened44.Hz, opened44.Hz * 0.05) << "the sound changed with the editor";

        JOURNEY_STEP("turned again in the editor opened a second time: brighter still");
        TurnUp(*window, card, kFilter1Cutoff, 1.3f);
        EXPECT_FLOAT_EQ(CutoffOf(card), card.GetParameter(kFilter1Cutoff));
        const Sound again = HearNote();
        EXPECT_GT(again.Hz, 1.03 * reopened.Hz) << "the knob of the window opened again did not reach the sound";
        window->close();
        journey::Pump();
        // The card changed the project; the quit asks about it.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

// A click on a command button of the card's panel, then Item chosen from the menu it opened.
bool ChooseFrom(TDSPEditorWindow& window, TSPThemeGUIControl& button, const QString& Item)
{
    const KRect r = button.BoundsRect();
    QTest::mouseClick(window.Panel(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    const bool chosen = journey::ChoosePopup(Item);
    journey::Pump(50);
    return chosen;
}

// The studio started as after its first start, a Universal card added from the rack with its
// editor open; Steps runs on it, and the quit declines to save the changed project.
using EditorSteps = std::function<void(TAForm_Main*, TRizudUdivRecord&, pam::TPAMSynth&, TDSPEditorWindow*&)>;
void WithUniversalEditor(const EditorSteps& Steps)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ShowRack(main));
        TRizudUdivRecord* record = journey::AddCard(main, QStringLiteral("Universal"));
        ASSERT_TRUE(record && journey::IsUniversal(record->Card()));
        TDSPEditorWindow* window = journey::OpenCardEditor(main, *record);
        ASSERT_TRUE(window);
        Steps(main, *record, static_cast<pam::TPAMSynth&>(*record->Card()), window);
        if (window) window->close();
        journey::Pump();
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

// The cells of matrix Matrix (0 FM, 1 RM, 2 Synch) that are not 0.
int32_t SetCells(pam::TPAMSynth& card, int32_t Matrix)
{
    constexpr int32_t kFirst[] = {6285, 6349, 6413};
    int32_t set = 0;
    for (int32_t c = 0; c < 64; ++c)
        set += card.GetParameter(kFirst[Matrix] + c) != 0.0f;
    return set;
}

// The "Cmd" button of matrix Matrix clicked and Item chosen from its menu, the matrix's page shown.
bool MatrixCommand(TDSPEditorWindow& window, pam::TPAMSynth& card, int32_t Matrix, const QString& Item)
{
    static const char* const kPages[] = {"FM", "RM/AM", "Synch"};
    if (!journey::ShowUniversalPage(window, card, {{"XSyn", pam::kTopGroup}, {kPages[Matrix], pam::kXSynGroup}}))
        return false;
    TSPThemeGUIPopupButton* cmd = card.EditorUi.MatrixPopups[size_t(Matrix)];
    if (!cmd || !cmd->IsShowing()) return ADD_FAILURE() << "no Cmd of matrix " << Matrix << " shown", false;
    return ChooseFrom(window, *cmd, Item);
}

TEST(JourneyUniversalEditor, EachMatrixCommandActsOnItsOwnMatrixAlsoInTheEditorOpenedAgain)
{
    WithUniversalEditor(
        [](TAForm_Main* main, TRizudUdivRecord& record, pam::TPAMSynth& card, TDSPEditorWindow*& window) {
            ASSERT_EQ(SetCells(card, 0) + SetCells(card, 1) + SetCells(card, 2), 0);

            JOURNEY_STEP("XSyn, FM, Cmd > Randomize Levels");
            ASSERT_TRUE(MatrixCommand(*window, card, 0, QStringLiteral("Randomize Levels")));
            EXPECT_GT(SetCells(card, 0), 0) << "the FM matrix was not randomized";
            EXPECT_EQ(SetCells(card, 1) + SetCells(card, 2), 0) << "another matrix changed with the FM one";

            JOURNEY_STEP("the editor closed and opened again: RM/AM, Cmd > 6x6 Algorithm > 1, then FM's Reset Levels");
            window = OpenAgain(main, *window, record);
            ASSERT_TRUE(window);
            const int32_t fm = SetCells(card, 0);
            EXPECT_GT(fm, 0);
            ASSERT_TRUE(MatrixCommand(*window, card, 1, QStringLiteral("6x6 Algorithm/1")));
            EXPECT_GT(SetCells(card, 1), 0) << "the algorithm set no RM level";
            EXPECT_EQ(SetCells(card, 0), fm) << "the RM command changed the FM matrix";
            ASSERT_TRUE(MatrixCommand(*window, card, 0, QStringLiteral("Reset Levels")));
            EXPECT_EQ(SetCells(card, 0), 0) << "Reset Levels left FM levels";
            EXPECT_GT(SetCells(card, 1), 0) << "the FM reset cleared the RM matrix";
            EXPECT_EQ(SetCells(card, 2), 0);
        });
}

// How many of oscillator Osc's (1..8) eight PAM peaks have wave Wave.
int32_t PeaksOf(pam::TPAMSynth& card, int32_t Osc, int32_t Wave)
{
    int32_t n = 0;
    for (int32_t j = 0; j < 8; ++j)
        n += card.GetParameterInt(pam::OscParamIndex(Osc - 1, 469 + j)) == Wave;
    return n;
}

// Oscillator Osc's PAM page shown, its "Wave" button clicked and Item chosen from the menu.
bool PeakWaves(TDSPEditorWindow& window, pam::TPAMSynth& card, int32_t Osc, const QString& Item)
{
    const std::string osc = "Osc" + std::to_string(Osc);
    if (!journey::ShowUniversalPage(
            window, card,
            {{osc.c_str(), pam::kTopGroup}, {"Wave", pam::OscGroup(Osc, 0)}, {"PAM", pam::OscGroup(Osc, 1)}}))
        return false;
    TSPThemeGUIPopupButton* wave = card.EditorUi.WavePopups[size_t(Osc - 1)];
    if (!wave || !wave->IsShowing()) return ADD_FAILURE() << "no Wave button of " << osc << " shown", false;
    return ChooseFrom(window, *wave, Item);
}

constexpr int32_t kSaw = 0, kSquare = 5, kSine = 6;

TEST(JourneyUniversalEditor, EachOscillatorsPeakWaveMenuSetsItsOwnPeaksAlsoInTheEditorOpenedAgain)
{
    WithUniversalEditor(
        [](TAForm_Main* main, TRizudUdivRecord& record, pam::TPAMSynth& card, TDSPEditorWindow*& window) {
            ASSERT_EQ(PeaksOf(card, 1, kSine) + PeaksOf(card, 3, kSine), 16);

            JOURNEY_STEP("Osc3, Wave, PAM, Wave > Square");
            ASSERT_TRUE(PeakWaves(*window, card, 3, QStringLiteral("Square")));
            EXPECT_EQ(PeaksOf(card, 3, kSquare), 8) << "oscillator 3's peaks did not take the wave";
            EXPECT_EQ(PeaksOf(card, 1, kSine), 8) << "oscillator 1's peaks changed with oscillator 3's";

            JOURNEY_STEP("the editor opened again: Osc1, Wave, PAM, Wave > Saw");
            window = OpenAgain(main, *window, record);
            ASSERT_TRUE(window);
            ASSERT_TRUE(PeakWaves(*window, card, 1, QStringLiteral("Saw")));
            EXPECT_EQ(PeaksOf(card, 1, kSaw), 8) << "oscillator 1's peaks did not take the wave";
            EXPECT_EQ(PeaksOf(card, 3, kSquare), 8) << "oscillator 3's peaks changed with oscillator 1's";
        });
}

} // namespace
