/*
 * Builds palette menus as plain item trees and checks their captions, tags and hints, first from
 * BuildPaletteMenu alone and then through an editor bound to a design. The tree tests keep the
 * menu in a local and read it through borrowed pointers from Find. The last test gathers the
 * module items of one editor's menu, then repeats a right click and the item's handler on a new
 * design per item, so that no module sees another one's leftovers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "structure/design_canvas.h"
#include "structure/module_factory.h"
#include "structure/module_palette.h"
#include "support/test_host.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// Looks at direct children only and returns the first match, or null. The pointer is borrowed from
// Menu, so the menu must outlive it; deeper entries need chained calls, as in Math, then
// Arithmetic, then Square Root.
const TMenuItemModel* Find(const TMenuItemModel& Menu, const std::string& Caption)
{
    for (const auto& i : Menu.Items)
        if (i->Caption == Caption) return i.get();
    return nullptr;
}

std::vector<std::string> Captions(const TMenuItemModel& Menu)
{
    std::vector<std::string> c;
    for (const auto& i : Menu.Items)
        c.push_back(i->Caption);
    return c;
}

TMenuItemModel Palette(bool Root, const std::string& Library = {})
{
    TMenuItemModel menu;
    sct::BuildPaletteMenu(menu, Root, Library, {});
    return menu;
}

TEST(ModulePalette, TopLevelOrderAndTheIOItemsOfEachLevel)
{
    const TMenuItemModel root = Palette(true);
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"Math", "Panel Controls", "Midi", "Oscillators", "Envelopes",
                                                        "Effects", "Utilities", "Voices", "IO", "-", "Custom",
                                                        "Library", "Open...", "-", "Options", "Edit"}));
    const TMenuItemModel* io = Find(root, "IO");
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(io->Items.size(), 2u);
    EXPECT_EQ(io->Items[0]->Caption, "Plugin Input");
    EXPECT_EQ(io->Items[0]->Tag, 2);
    EXPECT_EQ(io->Items[1]->Caption, "Plugin Output");
    EXPECT_EQ(io->Items[1]->Tag, 1);

    const TMenuItemModel inner = Palette(false);
    const TMenuItemModel* innerIO = Find(inner, "IO");
    EXPECT_EQ(Captions(*innerIO), (std::vector<std::string>{"Processor Input", "Processor Output"}));
    EXPECT_EQ(innerIO->Items[0]->Tag, 4);
    EXPECT_EQ(innerIO->Items[1]->Tag, 3);
    EXPECT_TRUE(Find(root, "Library")->Items.empty()) << "no library folder";
}

TEST(ModulePalette, FaderAndKnobCreateTheSameModuleType)
{
    const TMenuItemModel root = Palette(true);
    const TMenuItemModel* panel = Find(root, "Panel Controls");
    EXPECT_EQ(Find(*panel, "Fader")->Tag, 26);
    // Two captions share tag 26, so a tag alone does not identify a palette item.
    EXPECT_EQ(Find(*panel, "Knob")->Tag, 26);
    EXPECT_EQ(Find(*panel, "Knob")->Hint, "Knob control");
    const TMenuItemModel* arithmetic = Find(*Find(root, "Math"), "Arithmetic");
    EXPECT_EQ(Find(*arithmetic, "Square Root")->Tag, 39);
    const TMenuItemModel* sizes = Find(*Find(root, "Options"), "IOSIZE");
    EXPECT_EQ(Find(*sizes, "Big")->Tag, 11);
}

TEST(ModulePalette, LibraryListsSubfoldersThenSortedFilesAndHidesFoldersWithoutModules)
{
    tlv_test::TempDir dir;
    const std::string lib = dir.File("Designs");
    std::filesystem::create_directories(lib + "/Filters/Deep");
    // This branch holds nothing but a text file two levels down, while Filters holds its module in
    // Deep. A folder therefore has to be judged by its whole subtree, not by its own files.
    std::filesystem::create_directories(lib + "/Empty/AlsoEmpty");
    tlv_test::WriteFileText(lib + "/Empty/AlsoEmpty/readme.txt", "no modules");
    // Written out of order, with one upper-case extension and one foreign one, so the expected
    // list proves the sorting, the case-blind match and the filter.
    for (const char* f : {"/zeta.sci", "/alpha.sci", "/mid.SCI", "/notes.txt", "/Filters/Deep/lp.sci"})
        tlv_test::WriteFileText(lib + f, "x");

    const TMenuItemModel root = Palette(true, lib);
    const TMenuItemModel* library = Find(root, "Library");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Captions(*library), (std::vector<std::string>{"Filters", "alpha", "mid", "zeta"}));
    const TMenuItemModel* deep = Find(*Find(*library, "Filters"), "Deep");
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(deep->Items.size(), 1u);
    EXPECT_EQ(deep->Items[0]->Hint, lib + "/Filters/Deep/lp.sci");
    // Library files carry tag 1 just as Plugin Output does, which is why the collecting test below
    // has to leave the library out.
    EXPECT_EQ(deep->Items[0]->Tag, 1);
}

// Every palette item (the module categories, not the library or the options) adds its module
// at the press point through the level, and the design still compiles.
TEST(ModulePalette, EveryItemCreatesItsModuleAndTheDesignCompiles)
{
    sct_test::Design probe;
    TSPStructureEditor editor;
    editor.Bind(&probe.Master.Root(), &probe.Master);
    const auto menu = editor.BuildPopupMenu();
    // These pointers reach into menu, which has to stay alive until the loop over items ends.
    std::vector<const TMenuItemModel*> items;
    std::function<void(const TMenuItemModel&)> collect = [&](const TMenuItemModel& m) {
        for (const auto& i : m.Items) {
            if (i->Caption == "Library" || i->Caption == "Options" || i->Caption == "Edit") continue;
            // A leaf with no positive tag goes on to collect, finds no children there and adds
            // nothing.
            if (i->Items.empty() && i->Tag > 0)
                items.push_back(i.get());
            else
                collect(*i);
        }
    };
    collect(*menu);
    ASSERT_FALSE(items.empty());

    int built = 0;
    for (const TMenuItemModel* item : items) {
        SCOPED_TRACE(item->Caption);
        std::string error;
        // A null result selects the branch below, where the click must show a message and add no
        // module.
        const bool available = sct::CreateModule(item->Tag, error) != nullptr;
        sct_test::Design d;
        TSPStructureEditor e;
        e.Bind(&d.Master.Root(), &d.Master);
        e.MouseDown(sct::kButtonRight, 30, 40);
        // The item of the freshly built menu at the same place.
        const TMenuItemModel* same = nullptr;
        std::function<void(const TMenuItemModel&)> look = [&](const TMenuItemModel& m) {
            for (const auto& i : m.Items) {
                // Caption and tag are compared together because Fader and Knob differ in the
                // caption alone.
                if (i->Caption == item->Caption && i->Tag == item->Tag) same = i.get();
                look(*i);
            }
        };
        look(*e.PopupMenu);
        ASSERT_NE(same, nullptr);
        // Read after the menu is built, so the later comparison counts just what the click
        // compiles.
        const int32_t compiles = d.Master.CompileCounter;
        if (!available) {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("", mrOk);
            same->OnClick(*same);
            EXPECT_EQ(d.Master.Root().ProcessorCount(), 0);
            continue;
        }
        same->OnClick(*same);
        ++built;
        ASSERT_EQ(d.Master.Root().ProcessorCount(), 1);
        const TSPBAse& p = d.Master.Root().Processor(0);
        EXPECT_EQ(p.ModuleType, item->Tag);
        EXPECT_EQ(p.BoxLeft, 30);
        EXPECT_EQ(p.BoxTop, 40);
        EXPECT_GT(d.Master.CompileCounter, compiles);
        EXPECT_NE(e.BoxOf(p), nullptr);
    }
    // Fails if no module at all could be created, when the loop would otherwise pass on messages
    // alone.
    EXPECT_GT(built, 0);
}

} // namespace
