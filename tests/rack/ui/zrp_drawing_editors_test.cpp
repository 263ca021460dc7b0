// The drawing editors of the extended-modulation pages, on the Universal card in its real editor
// window: a click draws a modulation envelope, a value map or a pad's text into the current
// program, the card plays what was drawn, the program and the stored rack keep it, and the
// window opened again shows it.
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_roles.h"
#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "foundation/streams.h"
#include "platform/dispatcher.h"
#include "plugins/ui/dsp_editor_window.h"
#include "lock_scope.h"
#include "post_back_test.h"
#include "rack/rack_config.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"
#include "support/rack_file_cards.h"
#include "support/rack_fixture.h"
#include "ui/themed_editor_windows.h"

using namespace rack_test;

namespace {

using Card = pam::TPAMSynth;

// Modulation envelope 1 in the numbered source list the second matrix reads.
constexpr int32_t kFirstModEnvSource = 60;

Card* AddUniversal(RackFixture& Rig)
{
    EXPECT_TRUE(Rig.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, Rig.Rack->NextFreeCardId(), 0));
    return Rig.Rack->LastAdded ? dynamic_cast<Card*>(Rig.Rack->LastAdded->Card()) : nullptr;
}

void Settle();

TDSPEditorWindow* ShowEditor(TDSPPLuginX& C)
{
    C.ShowEditor();
    Settle();
    return dynamic_cast<TDSPEditorWindow*>(C.Editor.get());
}

// Runs what the click posted (the editors' repaints) as the program's event loop does.
void Settle()
{
    plat::Dispatcher::Instance().Pump();
    QApplication::processEvents();
}

void ClickAt(QWidget& Panel, QPoint At, Qt::MouseButton Button = Qt::LeftButton)
{
    QTest::mouseClick(&Panel, Button, {}, At);
    Settle();
}

QPoint Centre(const TSPThemeGUIControl& C) { return {C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2}; }

TSPThemeGUINoteBookButton* FindButton(TSPThemeGUIControl& Under, const std::string& Caption)
{
    TSPThemeGUIPanel* p = Under.AsPanel();
    for (int32_t i = 0; p && i < p->Children.Count(); ++i) {
        TSPThemeGUIControl* c = p->Children[i];
        if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(c); b && b->Caption == Caption) return b;
        if (TSPThemeGUINoteBookButton* b = FindButton(*c, Caption)) return b;
    }
    return nullptr;
}

// Clicks the page buttons of the path in turn, as a user reaches a page.
bool ShowPage(Card& C, QWidget& Panel, const std::vector<std::string>& Path)
{
    for (const std::string& caption : Path) {
        TSPThemeGUINoteBookButton* b = FindButton(*C.Body, caption);
        if (!b || !b->IsShowing()) return ADD_FAILURE() << "no button " << caption << " shown", false;
        ClickAt(Panel, Centre(*b));
    }
    return true;
}

const std::vector<std::string> kEnvelope1 = {"VModX", "Env..10", "MEnv1"};
const std::vector<std::string> kMap1 = {"VModX", "Maps1", "Map1"};
const std::vector<std::string> kPad1 = {"VModX", "Dual..", "ModXY1"};

// A point high up in the middle of the envelope's graph.
QPoint HighInTheGraph(const TSPThemeGUIEnvelopeEditor& E)
{
    return {E.GraphRect.Left + E.GraphRect.Width() / 3, E.GraphRect.Top + E.GraphRect.Height() / 10};
}

// Modulation envelope 1 on at full amplitude, and the second matrix's first row taking it to the
// card's tune by a whole octave: what the envelope draws is heard as pitch.
void RouteEnvelope1ToTune(Card& C)
{
    using namespace zrp;
    const auto set = [&C](int32_t Role, float V) { C.SetParameter(C.Roles.ParamOf(Role), V); };
    set(kRoleModEnvs + kMEnvPower, 1);
    C.SetParameterNormalized(C.Roles.ParamOf(kRoleModEnvs + kMEnvAmp), 1.0f);
    set(kRoleMatrix2On, 1);
    const std::vector<ModDest>& dests = C.Roles.Dests(2);
    int32_t tune = -1;
    for (size_t d = 1; d < dests.size(); ++d)
        if (dests[d].Param == C.Roles.ParamOf(kRoleTune)) tune = int32_t(d);
    ASSERT_GT(tune, 0) << "the second matrix cannot reach the tune";
    set(kRoleMatrix2Rows, kFirstModEnvSource);
    set(kRoleMatrix2Rows + 1, float(tune));
    C.SetParameterNormalized(C.Roles.ParamOf(kRoleMatrix2Rows + 2), 1.0f);
}

// The rack's Universal card, or null.
Card* UniversalOf(RackFixture& Rig)
{
    for (int32_t i = 0; i < Rig.Rack->Cards.Count(); ++i)
        if (auto* u = dynamic_cast<Card*>(Rig.Rack->Cards.RecordAt(i)->Card())) return u;
    return nullptr;
}

// The rack at that rate as a song's load leaves it (every card stored and read back), then a
// held note through the master, a quarter of a second.
std::vector<float> PlayNote(RackFixture& Rig, int32_t Rate)
{
    Rig.Rack->ApplySampleRate(Rate, Rate);
    Rig.Rack->RestartCards();
    Card* c = UniversalOf(Rig);
    if (!c) return ADD_FAILURE() << "the rack lost its card", std::vector<float>{};
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 60;
    on.Value = 100;
    c->NoteOn(on);
    return Rig.Render(250, PluginRateInfo.StereoMsSamples);
}

struct Points {
    std::vector<std::pair<int32_t, float>> At;
    bool operator==(const Points&) const = default;
};
Points PointsOf(const TMPEnvelopeData& E)
{
    Points p;
    for (int32_t i = 0; i < E.Count(); ++i)
        p.At.push_back({E.GetPoint(i)->Time, E.GetPoint(i)->Level});
    return p;
}

// The card's windows close before the rack that owns the card goes.
struct ClosesWindows {
    ~ClosesWindows() { cards::CloseEditorWindows(); }
};

// The editors' repaints go through posted requests, which the studio's start-up brings up.
class ZrpDrawingEditors : public tlv_test::PostBackTest {
protected:
    void SetUp() override
    {
        PostBackTest::SetUp();
        windows_.emplace();
    }
    void TearDown() override
    {
        windows_.reset();
        PostBackTest::TearDown();
    }
    std::optional<ThemedEditorWindows> windows_;
    tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors_{cards::EditorHooks()};
};

} // namespace

TEST_F(ZrpDrawingEditors, AClickInTheEnvelopeEditorDrawsAShapeTheCardPlaysAtEveryRate)
{
    RackFixture drawnRig, plainRig;
    ClosesWindows closes;
    for (RackFixture* rig : {&drawnRig, &plainRig}) {
        Card* c = AddUniversal(*rig);
        ASSERT_NE(c, nullptr);
        rig->Wire(*c, *rig->Rack->Master);
        RouteEnvelope1ToTune(*c);
    }
    Card* c = UniversalOf(drawnRig);
    TDSPEditorWindow* window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowPage(*c, *window->Panel(), kEnvelope1));
    TSPThemeGUIEnvelopeEditor* editor = c->ModEnvEditors[0];
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsShowing());
    EXPECT_EQ(c->GetModEnvForEditor(0, false), nullptr) << "an envelope came before any edit";
    ClickAt(*window->Panel(), HighInTheGraph(*editor));
    TMPEnvelopeData* drawn = c->GetModEnvForEditor(0, false);
    ASSERT_NE(drawn, nullptr) << "the click assigned no envelope";
    EXPECT_EQ(drawn->Count(), 3) << "the click added no point";
    EXPECT_EQ(c->CurrentExtras()->ModEnv(0), drawn);
    // As the program's rack load does before it frees the cards it makes again.
    cards::CloseEditorWindows();

    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const std::vector<float> heard = PlayNote(drawnRig, rate);
        EXPECT_NE(heard, PlayNote(plainRig, rate)) << "the drawn envelope is not heard";
        EXPECT_EQ(heard, PlayNote(drawnRig, rate)) << "two plays differ";
    }
    drawnRig.Rack->ApplySampleRate(44100, 44100);
}

TEST_F(ZrpDrawingEditors, WhatTheEditorsDrawTheProgramAndTheStoredRackKeep)
{
    tlv_test::ScriptedUserInterface ui;
    RackFixture rig;
    ClosesWindows closes;
    Card* c = AddUniversal(rig);
    ASSERT_NE(c, nullptr);
    c->SetProgramName(c->CurrentProgram, "Drawn");
    TDSPEditorWindow* window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    QWidget& panel = *window->Panel();

    ASSERT_TRUE(ShowPage(*c, panel, kEnvelope1));
    ClickAt(panel, HighInTheGraph(*c->ModEnvEditors[0]));
    ASSERT_NE(c->GetModEnvForEditor(0, false), nullptr);
    const Points shape = PointsOf(*c->GetModEnvForEditor(0, false));

    ASSERT_TRUE(ShowPage(*c, panel, kMap1));
    TSPThemeGUIValueArrayEditor* bars = c->MapEditors[0];
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(bars->IsShowing());
    ClickAt(panel, {bars->BarRect.Left + bars->BarRect.Width() / 4, bars->BarRect.Top + 4});
    TSignedValueMap* map = c->GetValueMapForEditor(0, false);
    ASSERT_NE(map, nullptr) << "the click made no map";
    EXPECT_FALSE(map->IsDefault()) << "the click set no bar";
    const std::vector<float> values = map->Values;

    ASSERT_TRUE(ShowPage(*c, panel, kPad1));
    TSPThemeGUITextEditor* text = c->TextEditors[0];
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->IsShowing());
    ui.ExpectAskText("", true, "Sweep up");
    ClickAt(panel, Centre(*text));
    EXPECT_EQ(c->GetTextSlotForEditor(0), "Sweep up");

    // The program as a preset file keeps it.
    TMemoryStream program;
    c->WriteProgramChunk(c->CurrentProgram, program);
    {
        RackFixture other;
        Card* d = AddUniversal(other);
        ASSERT_NE(d, nullptr);
        program.SetPosition(0);
        d->ReadProgramChunk(d->CurrentProgram, program);
        ASSERT_NE(d->GetModEnvForEditor(0, false), nullptr);
        EXPECT_EQ(PointsOf(*d->GetModEnvForEditor(0, false)), shape);
        ASSERT_NE(d->GetValueMapForEditor(0, false), nullptr);
        EXPECT_EQ(d->GetValueMapForEditor(0, false)->Values, values);
        EXPECT_EQ(d->GetTextSlotForEditor(0), "Sweep up");
    }

    // The rack as the song stores it, loaded into a new rack over a card with shapes of its own.
    window->close();
    const std::vector<uint8_t> stored = SectionBytes(*rig.Rack);
    RackFixture reopened;
    Card* before = AddUniversal(reopened);
    ASSERT_NE(before, nullptr);
    before->GetModEnvForEditor(0, true)->AddPoint(0.25f, 100.0f);
    {
        TMemoryStream s(stored);
        TSynthConfig config;
        ReadRackConfig(s, config);
        reopened.Rack->LoadRackConfig(config);
    }
    Card* loaded = nullptr;
    for (int32_t i = 0; i < reopened.Rack->Cards.Count(); ++i)
        if (auto* u = dynamic_cast<Card*>(reopened.Rack->Cards.RecordAt(i)->Card())) loaded = u;
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetModEnvForEditor(0, false), nullptr);
    EXPECT_EQ(PointsOf(*loaded->GetModEnvForEditor(0, false)), shape);
    ASSERT_NE(loaded->GetValueMapForEditor(0, false), nullptr);
    EXPECT_EQ(loaded->GetValueMapForEditor(0, false)->Values, values);
    EXPECT_EQ(loaded->GetTextSlotForEditor(0), "Sweep up");
}

TEST_F(ZrpDrawingEditors, TheWindowOpenedAgainShowsWhatWasDrawnAndAClearedProgramShowsNothing)
{
    RackFixture rig;
    ClosesWindows closes;
    Card* c = AddUniversal(rig);
    ASSERT_NE(c, nullptr);
    TDSPEditorWindow* window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowPage(*c, *window->Panel(), kEnvelope1));
    const KRect r = c->ModEnvEditors[0]->BoundsRect();
    const QRect area(r.Left, r.Top, r.Width(), r.Height());
    const QImage unassigned = window->Panel()->grab(area).toImage();
    ClickAt(*window->Panel(), HighInTheGraph(*c->ModEnvEditors[0]));
    TMPEnvelopeData* drawn = c->GetModEnvForEditor(0, false);
    ASSERT_NE(drawn, nullptr);
    Settle();
    const QImage edited = window->Panel()->grab(area).toImage();
    EXPECT_NE(edited, unassigned);
    window->close();
    Settle();

    window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowPage(*c, *window->Panel(), kEnvelope1));
    EXPECT_EQ(window->Panel()->grab(area).toImage(), edited) << "the editor opened again does not show the shape";
    EXPECT_EQ(c->GetModEnvForEditor(0, false), drawn);

    // "Set Parameter Defaults" drops the program's shapes: the open editor shows none, and paints
    // without touching the freed one.
    c->ResetAllParameters();
    Settle();
    EXPECT_EQ(c->GetModEnvForEditor(0, false), nullptr);
    EXPECT_EQ(window->Panel()->grab(area).toImage(), unassigned);
}

// Bytes of the stream whose first copy of Old takes New's bytes.
template <class T> bool Patch(std::vector<uint8_t>& Bytes, T Old, T New)
{
    uint8_t from[sizeof(T)], to[sizeof(T)];
    std::memcpy(from, &Old, sizeof(T));
    std::memcpy(to, &New, sizeof(T));
    const auto at = std::search(Bytes.begin(), Bytes.end(), std::begin(from), std::end(from));
    if (at == Bytes.end()) return false;
    std::copy(std::begin(to), std::end(to), at);
    return true;
}

TEST_F(ZrpDrawingEditors, AStoredShapeOrMapWithDamagedValuesReadsClampedAndDrawsAndPlays)
{
    RackFixture rig;
    ClosesWindows closes;
    Card* c = AddUniversal(rig);
    ASSERT_NE(c, nullptr);
    rig.Wire(*c, *rig.Rack->Master);
    RouteEnvelope1ToTune(*c);
    c->SetProgramName(c->CurrentProgram, "Damaged"); // a named program carries its shapes
    TMPEnvelopeData& shape = *c->GetModEnvForEditor(0, true);
    shape.AddPoint(0.123f, 777.0f);
    TSignedValueMap& map = *c->GetValueMapForEditor(0, true);
    map.Values[5] = 0.321f;
    map.Values[6] = 0.654f;
    TMemoryStream written;
    c->WriteProgramChunk(c->CurrentProgram, written);
    std::vector<uint8_t> bytes(written.Size());
    written.SetPosition(0);
    written.ReadBuffer(bytes.data(), int64_t(bytes.size()));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Damage {
        const char* What;
        std::function<bool(std::vector<uint8_t>&)> Apply;
        float Level;  // the drawn point's level as read
        int32_t Time; // and its time
        float Value5, Value6;
    };
    const Damage cases[] = {
        {"a level far above the top", [](auto& b) { return Patch(b, 0.123f, 1e30f); }, 1.0f, 777, 0.321f, 0.654f},
        {"a level that is no number", [&](auto& b) { return Patch(b, 0.123f, nan); }, 0.0f, 777, 0.321f, 0.654f},
        {"a time before the start", [](auto& b) { return Patch(b, int32_t(777), int32_t(-5000)); }, 0.123f, 0, 0.321f,
         0.654f},
        {"map values out of range",
         // No number reads as the signed map's middle.
         [&](auto& b) { return Patch(b, 0.321f, nan) && Patch(b, 0.654f, -7.0f); }, 0.123f, 777, 0.5f, -1.0f},
    };
    TDSPEditorWindow* window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.What);
        std::vector<uint8_t> damaged = bytes;
        ASSERT_TRUE(d.Apply(damaged));
        TMemoryStream s(damaged);
        c->ReadProgramChunk(c->CurrentProgram, s);
        const TMPEnvelopeData* e = c->GetModEnvForEditor(0, false);
        ASSERT_NE(e, nullptr);
        bool found = false;
        for (int32_t i = 0; i < e->Count(); ++i) {
            const TMPEBreakPoint& p = *e->GetPoint(i);
            EXPECT_TRUE(p.Level >= 0.0f && p.Level <= 1.0f) << "point " << i << " at " << p.Level;
            EXPECT_GE(p.Time, i > 0 ? e->GetPoint(i - 1)->Time : 0) << "point " << i;
            if (p.Time == d.Time && (p.Level == d.Level)) found = true;
        }
        EXPECT_TRUE(found) << "the damaged point is not where it was clamped to";
        const TSignedValueMap* m = c->GetValueMapForEditor(0, false);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Values[5], d.Value5);
        EXPECT_EQ(m->Values[6], d.Value6);
        // The editors draw it, and the card plays it without a value that is no number.
        for (const std::vector<std::string>& page : {kEnvelope1, kMap1})
            ASSERT_TRUE(ShowPage(*c, *window->Panel(), page));
        window->Panel()->grab();
        TCardMidiEvent on;
        on.Kind = 144;
        on.Number = 60;
        on.Value = 100;
        c->NoteOn(on);
        for (float v : rig.Render(50, PluginRateInfo.StereoMsSamples))
            ASSERT_TRUE(std::isfinite(v));
        on.Kind = 128;
        c->NoteOff(on);
        rig.Render(200, PluginRateInfo.StereoMsSamples);
    }
}

TEST_F(ZrpDrawingEditors, DrawingThePagesTakesNotTheLockTheAudioThreadHolds)
{
    RackFixture rig;
    ClosesWindows closes;
    Card* c = AddUniversal(rig);
    ASSERT_NE(c, nullptr);
    c->GetModEnvForEditor(0, true);
    c->GetValueMapForEditor(0, true);
    c->GetTextSlotForEditor(0) = "Sweep up";
    TDSPEditorWindow* window = ShowEditor(*c);
    ASSERT_NE(window, nullptr);
    for (const std::vector<std::string>& page : {kEnvelope1, kMap1, kPad1}) {
        SCOPED_TRACE(page.back());
        ASSERT_TRUE(ShowPage(*c, *window->Panel(), page));
        tlv_test::LockScope locks({&GlobalSection});
        c->Body->Refresh(false, true, false, nullptr);
        window->Panel()->grab();
        EXPECT_EQ(locks.Count(&GlobalSection), 0u);
    }
}
