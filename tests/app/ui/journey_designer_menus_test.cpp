// Every command of the designer's windows, chosen as a user chooses it on a small wired design
// of a design card in the rack: the canvas's right-click menu (each module it offers added
// once, its box's commands chosen and the module deleted again), the menus of the design's
// boxes, ports and wires, the design window's buttons and menu, and the panel window's menus
// and right-click menus. The windows they open are closed on their cancel side; no command may
// crash or fail the checkers, and the design card still renders afterwards. The sweep runs in
// groups, so the groups run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "app/ui/main_window.h"
#include "foundation/global_section.h"
#include "modal_answerer.h"
#include "rack/synth.h"
#include "spmodules/sp_base.h"
#include "structure/design_card.h"
#include "structure/design_panel.h"
#include "structure/processor_box.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "ui/journey/design_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace {

enum class Part { Palette, Canvas, Nested, Windows };

struct Group {
    const char* Name;
    Part What;
    std::vector<const char*> Categories; // of the palette, for Part::Palette
};

void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyDesignerMenus : public ::testing::TestWithParam<Group> {};

// Where the palette's modules are added, clear of the small design.
constexpr QPoint kFreeSpot{470, 120};

QString Joined(const QStringList& path) { return path.join(QLatin1Char('/')); }

// The items for which `last` holds moved to the end, in their order.
void Last(std::vector<QStringList>& items, const std::function<bool(const QStringList&)>& last)
{
    std::stable_partition(items.begin(), items.end(), [&](const QStringList& item) { return !last(item); });
}

// The modules of the small design by their ids: commands may delete them. Any id may be drawn,
// 0 among them, so whether the design was built is said apart.
struct SmallDesign {
    bool Built = false;
    int32_t Pitch = 0, Sine = 0, Knob = 0, Voices = 0, Out = 0;
};

// The sweep on one design window: the commands that ran, by their paths, each under a name
// for the menu it came from.
class Sweep {
public:
    Sweep(journey::CancelEverything& ui, TSPStructureDlgBase& window) : ui_(ui), window_(window) {}

    TSPList& Level() { return window_.CurrentLevel(); }
    TSPBAse* Module(int32_t id) { return Level().FindProcessor(id); }
    const std::vector<QString>& Ran() const { return ran_; }
    // The commands another window's sweep ran, under `name`.
    void Take(const QString& name, const Sweep& other)
    {
        for (const QString& r : other.Ran())
            ran_.push_back(name + QLatin1Char('/') + r);
    }

    // Chooses each item of the menu `open` opens, opened anew for each.
    void Items(const QString& name, const std::function<QMenu*()>& open, const std::vector<QStringList>& items,
               int settleMs = 60)
    {
        for (const QStringList& item : items) {
            const QString path = name + QLatin1Char('/') + Joined(item);
            SCOPED_TRACE(path.toStdString());
            if (journey::ChooseAndClose([&] { return open() && journey::ChoosePopup(item); }, [](QWidget*) {},
                                        settleMs))
                ran_.push_back(path);
        }
    }

    // Every item of the menu `open` opens.
    void Menu(const QString& name, const std::function<QMenu*()>& open)
    {
        Items(name, open, journey::PopupItems(open));
    }

    // A command that is a button.
    void Button(const QString& name, QPushButton* button)
    {
        SCOPED_TRACE(name.toStdString());
        if (!button) return;
        if (journey::ChooseAndClose(
                [&] {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return true;
                },
                [](QWidget*) {}))
            ran_.push_back(name);
    }

    // Prompts of `run` that offer Yes get it (a deletion or a clearing the sweep asks for).
    void Confirming(const std::function<void()>& run)
    {
        ui_.Confirm = true;
        run();
        ui_.Confirm = false;
    }

    QMenu* BoxMenu(int32_t id)
    {
        TSPBAse* module = Module(id);
        if (!module) {
            ADD_FAILURE() << "the module went";
            return nullptr;
        }
        return journey::OpenCanvasMenu(window_, journey::BoxHeader(window_, *module));
    }

    QMenu* PortMenu(int32_t id, bool input, int16_t index)
    {
        TSPBAse* module = Module(id);
        if (!module) {
            ADD_FAILURE() << "the module went";
            return nullptr;
        }
        journey::BoxHeader(window_, *module); // scrolled into view
        return journey::OpenCanvasMenu(window_, journey::PortCentre(window_, *module, input, index));
    }

    // The commands of a module's box menu but Delete (of the ready-made captions only the
    // first when `oneCaption`).
    void BoxCommands(const QString& name, int32_t id, bool oneCaption)
    {
        const auto open = [&] { return BoxMenu(id); };
        std::vector<QStringList> items = journey::PopupItems(open);
        bool captioned = false;
        std::erase_if(items, [&](const QStringList& item) {
            if (item.front() == QStringLiteral("Delete")) return true;
            return oneCaption && item.front() == QStringLiteral("Auto-caption") && std::exchange(captioned, true);
        });
        EXPECT_FALSE(items.empty()) << name.toStdString() << " has no commands";
        Items(name, open, items, 40);
    }

    // Delete from the module's box menu.
    bool DeleteModule(const QString& name, int32_t id)
    {
        const int32_t before = Level().ProcessorCount();
        Items(
            name, [&] { return BoxMenu(id); }, {{QStringLiteral("Delete")}}, 40);
        EXPECT_EQ(Level().ProcessorCount(), before - 1) << name.toStdString() << ": Delete left the module";
        return Level().ProcessorCount() == before - 1;
    }

private:
    journey::CancelEverything& ui_;
    TSPStructureDlgBase& window_;
    std::vector<QString> ran_;
};

// Note pitch -> sine -> voice combiner -> both output channels, a knob on the sine's second input.
SmallDesign BuildSmallDesign(TSPStructureDlgBase& window)
{
    JOURNEY_STEP("build note pitch -> sine -> voices -> output, a knob on the sine");
    TSPBAse* pitch = journey::AddModule(window, {20, 30}, "Midi/Note Pitch");
    TSPBAse* sine = journey::AddModule(window, {220, 30}, "Oscillators/Sine");
    TSPBAse* knob = journey::AddModule(window, {20, 130}, "Panel Controls/Knob");
    TSPBAse* voices = journey::AddModule(window, {20, 260}, "Voices/Voice Combiner");
    TSPBAse* out = journey::AddModule(window, {220, 260}, "IO/Plugin Output");
    if (!pitch || !sine || !knob || !voices || !out) return {};
    journey::Wire(window, *pitch, 0, *sine, 0);
    journey::Wire(window, *knob, 0, *sine, 1);
    journey::Wire(window, *sine, 0, *voices, 0);
    journey::Wire(window, *voices, 0, *out, 0);
    journey::Wire(window, *voices, 0, *out, 1);
    return {true, pitch->ProcessorID, sine->ProcessorID, knob->ProcessorID, voices->ProcessorID, out->ProcessorID};
}

// Every module of the group's palette categories added at the free spot, its box's commands
// chosen, then what they made and the module itself deleted from their boxes' menus.
void SweepPalette(Sweep& sweep, TSPStructureDlgBase& window, const Group& group)
{
    const auto open = [&] { return journey::OpenCanvasMenu(window, kFreeSpot); };
    const std::vector<QStringList> palette = journey::PopupItems(open);
    for (const char* category : group.Categories) {
        int inCategory = 0;
        for (const QStringList& entry : palette) {
            if (entry.front() != QString::fromLatin1(category)) continue;
            ++inCategory;
            const QString name = Joined(entry);
            SCOPED_TRACE(name.toStdString());
            TSPList& level = sweep.Level();
            const int32_t base = level.ProcessorCount();
            sweep.Items(QStringLiteral("canvas"), open, {entry}, 40);
            if (name == QStringLiteral("IO/Plugin Output")) {
                // The design has its output, and a second one is refused.
                EXPECT_EQ(level.ProcessorCount(), base);
                continue;
            }
            ASSERT_EQ(level.ProcessorCount(), base + 1) << "no module came";
            const int32_t id = level.Processor(base).ProcessorID;
            sweep.BoxCommands(name, id, true);
            while (level.ProcessorCount() > base) {
                const int32_t n = level.ProcessorCount();
                const int32_t last = level.Processor(n - 1).ProcessorID;
                ASSERT_TRUE(
                    sweep.DeleteModule(name, last == id && n > base + 1 ? level.Processor(n - 2).ProcessorID : last));
            }
        }
        EXPECT_GT(inCategory, 0) << "no module under " << category;
    }
}

// The canvas menu's own commands with a module selected; Delete last.
void CanvasCommands(Sweep& sweep, TSPStructureDlgBase& window, int32_t selected)
{
    TSPBAse* module = sweep.Module(selected);
    ASSERT_TRUE(module);
    journey::Click(window.Canvas().viewport(), journey::BoxHeader(window, *module));
    const auto open = [&] { return journey::OpenCanvasMenu(window, kFreeSpot); };
    const QStringList palette{"Math",    "Panel Controls", "Midi",   "Oscillators", "Envelopes",
                              "Effects", "Utilities",      "Voices", "IO",          "Custom"};
    std::vector<QStringList> items = journey::PopupItems(open);
    std::erase_if(items, [&](const QStringList& item) { return palette.contains(item.front()); });
    Last(items, [](const QStringList& item) { return Joined(item) == QStringLiteral("Edit/Delete"); });
    sweep.Confirming([&] { sweep.Items(QStringLiteral("canvas"), open, items); });
}

// The ports' menus of a module, each port's every item.
void PortCommands(Sweep& sweep, const QString& name, int32_t id)
{
    TSPBAse* module = sweep.Module(id);
    ASSERT_TRUE(module);
    for (const bool input : {true, false})
        for (int16_t i = 0; i < (input ? module->InputCount() : module->OutputCount()); ++i) {
            if (!(input ? module->Input(i) : module->Output(i)).Visible) continue;
            sweep.Menu(name + (input ? "/input " : "/output ") + QString::number(i),
                       [&] { return sweep.PortMenu(id, input, i); });
        }
}

// The design window's buttons and menu but the items that replace the design.
void WindowCommands(Sweep& sweep, TSPStructureDlgBase& window, std::vector<QStringList>* replacing = nullptr)
{
    auto* menuButton = journey::Child<QPushButton>(&window, "btnMenu");
    auto* navigate = journey::Child<QPushButton>(&window, "btnNavigate");
    ASSERT_TRUE(menuButton && navigate);
    const auto openMenu = [&] { return journey::OpenButtonMenu(menuButton); };
    sweep.Menu(QStringLiteral("navigate"), [&] { return journey::OpenButtonMenu(navigate); });
    sweep.Button(QStringLiteral("Reset"), journey::Child<QPushButton>(&window, "btnReset"));
    sweep.Button(QStringLiteral("Panel"), journey::Child<QPushButton>(&window, "btnPanel"));
    std::vector<QStringList> items = journey::PopupItems(openMenu);
    std::erase_if(items, [&](const QStringList& item) {
        if (!replacing || item.front() != QStringLiteral("File") ||
            item.back() == QStringLiteral("Save Plugin / Export To VST"))
            return false;
        replacing->push_back(item);
        return true;
    });
    sweep.Confirming([&] { sweep.Items(QStringLiteral("menu"), openMenu, items); });
}

// The small design's ports, boxes and a wire, then the canvas's own commands; what deletes last.
void SweepCanvas(Sweep& sweep, TSPStructureDlgBase& window, const SmallDesign& d)
{
    // By their roles: the commands recaption them.
    const std::vector<std::pair<const char*, int32_t>> modules{
        {"pitch", d.Pitch}, {"sine", d.Sine}, {"knob", d.Knob}, {"voices", d.Voices}, {"out", d.Out}};
    // The ports first: the copies the boxes' commands make lie over the boxes' right edges.
    for (const auto& [role, id] : modules)
        PortCommands(sweep, QString::fromLatin1(role), id);
    for (const auto& [role, id] : modules)
        sweep.BoxCommands(QString::fromLatin1(role), id, false);
    {
        JOURNEY_STEP("delete the wire voices -> output from its menu");
        TSPBAse* out = sweep.Module(d.Out);
        ASSERT_TRUE(out);
        const QPoint middle = journey::WireMiddle(window, *out, 0);
        const auto open = [&] { return journey::OpenCanvasMenu(window, middle); };
        const std::vector<QStringList> items = journey::PopupItems(open);
        ASSERT_EQ(items.size(), 1u) << "a wire's menu holds its delete item";
        sweep.Items(QStringLiteral("wire"), open, items);
        EXPECT_EQ(out->Input(0).ConnectionCount(), 0) << "the wire stayed";
    }
    sweep.DeleteModule(QStringLiteral("knob"), d.Knob);
    CanvasCommands(sweep, window, d.Sine);
}

// A custom processor's inner level in its own window, as its Structure command opens it: an
// input wired to an output, their commands, the window's and the canvas's; then the custom
// processor's own commands in the design, Delete last.
void SweepNested(Sweep& sweep, journey::CancelEverything& ui, TSPStructureDlgBase& window)
{
    TSPBAse* custom = journey::AddModule(window, kFreeSpot, "Custom/Custom Processor");
    ASSERT_TRUE(custom);
    const int32_t id = custom->ProcessorID;
    TSPStructureDlgBase* nested = nullptr;
    {
        JOURNEY_STEP("Structure from the custom processor's box menu");
        ASSERT_TRUE(sweep.BoxMenu(id) && journey::ChoosePopup(QStringLiteral("Structure")));
        journey::Pump();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && d->isVisible() && !d->IsRoot()) nested = d;
        ASSERT_TRUE(nested) << "Structure opened no window";
    }
    nested->resize(900, 640);
    journey::Pump();
    TSPBAse* in = journey::AddModule(*nested, {20, 30}, "IO/Processor Input");
    TSPBAse* out = journey::AddModule(*nested, {220, 30}, "IO/Processor Output");
    ASSERT_TRUE(in && out);
    journey::Wire(*nested, *in, 0, *out, 0);
    {
        Sweep inner(ui, *nested);
        const int32_t inId = in->ProcessorID, outId = out->ProcessorID;
        PortCommands(inner, QStringLiteral("in"), inId);
        PortCommands(inner, QStringLiteral("out"), outId);
        inner.BoxCommands(QStringLiteral("in"), inId, true);
        inner.BoxCommands(QStringLiteral("out"), outId, true);
        WindowCommands(inner, *nested);
        CanvasCommands(inner, *nested, outId);
        sweep.Take(QStringLiteral("nested"), inner);
    }
    nested->close();
    journey::Pump();
    PortCommands(sweep, QStringLiteral("custom"), id);
    sweep.BoxCommands(QStringLiteral("custom"), id, true);
    sweep.DeleteModule(QStringLiteral("custom"), id);
}

// The panel window's menus, buttons and right-click menus, in design mode and in play mode.
void SweepPanelWindow(Sweep& sweep, TAForm_SPPanelDlg& panel, const SmallDesign& d)
{
    auto* menuButton = journey::Child<QPushButton>(&panel, "btnMenu");
    auto* navigate = journey::Child<QPushButton>(&panel, "btnNavigate");
    ASSERT_TRUE(menuButton && navigate);
    const auto openMenu = [&] { return journey::OpenButtonMenu(menuButton); };
    sweep.Menu(QStringLiteral("panel menu"), openMenu);
    sweep.Menu(QStringLiteral("panel navigate"), [&] { return journey::OpenButtonMenu(navigate); });
    sweep.Button(QStringLiteral("panel Structure"), journey::Child<QPushButton>(&panel, "btnStructure"));
    sweep.Button(QStringLiteral("panel Reset"), journey::Child<QPushButton>(&panel, "btnReset"));

    sct::PanelWidget& view = panel.PanelView();
    // Where a right-click meets that control, or none (clear of the edges' sizing zones).
    const auto spot = [&](TSPBAse* control) -> QPoint {
        for (int y = 10; y < view.height() - 10; y += 4)
            for (int x = 10; x < view.width() - 10; x += 4)
                if (view.Panel().ControlAt(x, y) == control) return {x, y};
        ADD_FAILURE() << (control ? "the knob is not on the panel" : "no free place on the panel");
        return {};
    };
    const auto openOn = [&](TSPBAse* control) {
        return [&view, spot, control] {
            journey::Click(&view, spot(control), Qt::RightButton);
            return journey::OpenPopup();
        };
    };
    const auto designMode = [&](bool on) {
        QAction* mode = journey::FindMenuAction(&panel.Menu(), QStringLiteral("Design Mode"));
        ASSERT_TRUE(mode);
        if (mode->isChecked() != on)
            journey::ChooseAndClose([&] { return openMenu() && journey::ChoosePopup(QStringLiteral("Design Mode")); },
                                    [](QWidget*) {});
        ASSERT_EQ(mode->isChecked(), on);
    };
    designMode(true);
    {
        JOURNEY_STEP("the panel's right-click menu in design mode");
        // A skin brings its own surfaces, so the skins after the surfaces; the controls last, as
        // each lands where the menu opened.
        std::vector<QStringList> items = journey::PopupItems(openOn(nullptr));
        Last(items, [](const QStringList& item) { return item.front() == QStringLiteral("Skin"); });
        Last(items, [](const QStringList& item) { return item.front() == QStringLiteral("Panel Controls"); });
        sweep.Confirming([&] { sweep.Items(QStringLiteral("panel design"), openOn(nullptr), items); });
    }
    {
        JOURNEY_STEP("the knob's right-click menu on the panel, Delete last");
        TSPBAse* knob = sweep.Module(d.Knob);
        ASSERT_TRUE(knob);
        std::vector<QStringList> items = journey::PopupItems(openOn(knob));
        Last(items, [](const QStringList& item) { return item.front() == QStringLiteral("Delete"); });
        sweep.Items(QStringLiteral("panel knob"), openOn(knob), items);
        EXPECT_EQ(sweep.Module(d.Knob), nullptr) << "Delete left the knob";
    }
    designMode(false);
    {
        JOURNEY_STEP("the panel's right-click menu in play mode");
        sweep.Menu(QStringLiteral("panel play"), openOn(nullptr));
    }
}

// The panel window, then the design window's buttons and menu; New Plugin last.
void SweepWindows(Sweep& sweep, TSPStructureDlgBase& window, const SmallDesign& d)
{
    auto* menuButton = journey::Child<QPushButton>(&window, "btnMenu");
    ASSERT_TRUE(menuButton);
    const auto openMenu = [&] { return journey::OpenButtonMenu(menuButton); };
    {
        JOURNEY_STEP("Menu > Save preset, named: a preset for the preset commands");
        tlv_test::ModalAnswerer answers;
        answers.Then([](QWidget* m) {
            m->findChild<QLineEdit*>("edtPresetName")->setText("Bright");
            tlv_test::ClickChild(m, "btnOk");
        });
        ASSERT_TRUE(openMenu() && journey::ChoosePopup(QStringLiteral("Save preset")));
        journey::Pump();
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(sweep.Level().Presets().Count(), 1);
    }
    {
        JOURNEY_STEP("the panel window");
        TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(window);
        ASSERT_TRUE(panel);
        SweepPanelWindow(sweep, *panel, d);
        panel->close();
        journey::Pump();
    }
    {
        JOURNEY_STEP("every voice count of the voices list, chosen with the keys");
        auto* voices = journey::Child<QComboBox>(&window, "cmbxVoices");
        ASSERT_TRUE(voices);
        QTest::keyClick(voices, Qt::Key_Home);
        for (int i = 1; i < voices->count(); ++i) {
            QTest::keyClick(voices, Qt::Key_Down);
            journey::Pump(10);
            EXPECT_EQ(sweep.Level().GetVoiceCount(), i + 1);
        }
        QTest::keyClick(voices, Qt::Key_Home);
        auto* presets = journey::Child<QComboBox>(&window, "cmbxPresets");
        ASSERT_TRUE(presets);
        QTest::keyClick(presets, Qt::Key_Home);
    }
    // Open Plugin and New Plugin replace the design (a cancelled open too): they go last, and
    // the question to save the edited design is answered No.
    std::vector<QStringList> replacing;
    WindowCommands(sweep, window, &replacing);
    TSPMaster& master = *window.Canvas().Editor().Master();
    for (const QStringList& item : replacing) {
        if (sweep.Level().ProcessorCount() == 0) BuildSmallDesign(window);
        sweep.Items(QStringLiteral("menu"), openMenu, {item});
        EXPECT_EQ(&window.CurrentLevel(), &master.Root());
        EXPECT_EQ(window.CurrentLevel().ProcessorCount(), 0) << Joined(item).toStdString() << " left the design";
    }
}

TEST_P(JourneyDesignerMenus, EveryCommandRunsOnASmallDesignThatStillRenders)
{
    const Group& group = GetParam();
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    std::vector<QString> ran;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TRizudUdivDesignHost* card = nullptr;
        TSPStructureDlgBase* window = journey::NewPlugin(main, card);
        ASSERT_TRUE(window);
        TSPMaster& master = *window->Canvas().Editor().Master();
        if (group.What == Part::Canvas) {
            // Ids are drawn from 0 up: the output, fifth, gets 0, and its commands work on it.
            auto draw = master.IdSource;
            master.IdSource = [draw, n = 0]() mutable { return ++n == 5 ? 0 : draw(); };
        }
        const SmallDesign design = BuildSmallDesign(*window);
        ASSERT_TRUE(design.Built);
        if (group.What == Part::Canvas) {
            ASSERT_EQ(design.Out, 0);
        }
        Sweep sweep(ui, *window);
        switch (group.What) {
        case Part::Palette:
            SweepPalette(sweep, *window, group);
            break;
        case Part::Canvas:
            SweepCanvas(sweep, *window, design);
            break;
        case Part::Nested:
            SweepNested(sweep, ui, *window);
            break;
        case Part::Windows:
            SweepWindows(sweep, *window, design);
            break;
        }
        ran = sweep.Ran();
        JOURNEY_STEP("the design card renders in the rack");
        TCardMidiEvent note;
        note.Kind = 0x90;
        note.Number = 69;
        note.Value = 100;
        // The engine runs the card too once it is wired: the rack's lock keeps the two apart.
        std::lock_guard lock(GlobalSection);
        card->NoteOn(note);
        for (int block = 0; block < 20; ++block)
            card->ProcessBlock();
    });
    EXPECT_EQ(rc, 0);
    const auto expect = [&](std::initializer_list<const char*> commands) {
        for (const char* c : commands)
            EXPECT_NE(std::find(ran.begin(), ran.end(), QString::fromLatin1(c)), ran.end())
                << c << " was not among the " << ran.size() << " commands that ran";
    };
    switch (group.What) {
    case Part::Palette:
        EXPECT_GT(ran.size(), 20u);
        break;
    case Part::Canvas:
        expect({"pitch/output 0/Properties", "sine/input 1/Create Control", "sine/Properties", "sine/Duplicate",
                "sine/Mute", "voices/Controls - All inputs", "out/Auto-caption/Wet", "knob/Delete", "canvas/Edit/Copy",
                "canvas/Edit/Paste", "canvas/Options/Colors", "canvas/Edit/Delete"});
        EXPECT_EQ(std::count_if(ran.begin(), ran.end(), [](const QString& c) { return c.startsWith("wire/delete "); }),
                  1);
        break;
    case Part::Nested:
        expect({"nested/in/Properties", "nested/out/input 0/Properties", "nested/menu/Settings",
                "nested/canvas/Edit/Copy", "nested/canvas/Edit/Delete", "custom/Structure", "custom/Panel",
                "custom/Duplicate", "custom/Save As", "custom/Delete"});
        break;
    case Part::Windows:
        expect({"panel menu/Design Mode", "panel Structure", "panel design/Grid Size", "panel knob/Properties",
                "panel knob/Delete", "Panel", "Reset", "menu/Settings", "menu/Plugin Info", "menu/Parameters List",
                "menu/File/New Plugin"});
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, JourneyDesignerMenus,
                         ::testing::Values(Group{"PaletteMath", Part::Palette, {"Math"}},
                                           Group{"PalettePanelMidi", Part::Palette, {"Panel Controls", "Midi"}},
                                           Group{"PaletteOscillators", Part::Palette, {"Oscillators"}},
                                           Group{"PaletteEnvelopes", Part::Palette, {"Envelopes"}},
                                           Group{"PaletteEffects", Part::Palette, {"Effects"}},
                                           Group{"PaletteRest", Part::Palette, {"Utilities", "Voices", "IO", "Custom"}},
                                           Group{"Canvas", Part::Canvas, {}}, Group{"Nested", Part::Nested, {}},
                                           Group{"Windows", Part::Windows, {}}),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

} // namespace
