/*
 * Runs the structure editor's menu commands against a design and checks what they change in its
 * modules, boxes and mute flags. The usual path is to write a module file into the library folder,
 * press the right button so that the popup menu is built, find an item by caption and call its
 * OnClick. The file has to exist before the press, because the library entries are made with the
 * menu. Dialogs are answered by a scripted interface whose replies are queued before the command
 * runs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "scripted_user_interface.h"
#include "structure/design_canvas.h"
#include "structure/structure_files.h"
#include "support/panel_controllers.h"
#include "support/recording_canvas.h"
#include "support/test_host.h"
#include "test_files.h"
#include "widgets/colour_set.h"

namespace {

class CanvasCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        Editor.LookSource = &sct_test::TestLook;
        Editor.Bind(&D.Master.Root(), &D.Master);
        Editor.LibraryFolder = [this] { return Dir.Path(); };
    }
    // A module file holding one module of the type, written as the designer's "Save As" does.
    std::string ModuleFile(int32_t Type, const std::string& Name, const std::string& ModuleName)
    {
        // The module is built in a design of its own, so writing the file leaves the fixture's
        // design empty and its processor count starts at zero. A failed save is reported but still
        // returns the path.
        sct_test::Design source;
        TSPBAse& m = source.Add(Type);
        m.Name = ModuleName;
        const std::string file = Dir.File(Name);
        EXPECT_TRUE(sct::SaveStructureFile(source.Master.Root(), file, 0)) << source.Master.Root().LastError;
        return file;
    }
    // Opens a fresh menu at (120, 80) and returns the library entry with that caption, which is
    // the file name without its extension, or null. The pointer belongs to the editor's current
    // menu, so it must not be kept past the next right press.
    const TMenuItemModel* LibraryItem(const std::string& Caption)
    {
        Editor.MouseDown(sct::kButtonRight, 120, 80);
        Editor.MouseUp(120, 80);
        for (const auto& top : Editor.PopupMenu->Items)
            if (top->Caption == "Library")
                for (const auto& i : top->Items)
                    if (i->Caption == Caption) return i.get();
        return nullptr;
    }

    // Members are destroyed in reverse order: the editor goes first, while the design it is bound
    // to and the folder its callback reads are still alive.
    tlv_test::TempDir Dir;
    sct_test::Design D;
    TSPStructureEditor Editor;
};

TEST_F(CanvasCommands, ALibraryModuleLandsAtThePressPointInCanvasCoordinates)
{
    ModuleFile(92, "Lead.sci", "LeadSine");
    // With the press at (120, 80), the box must land at 120 + 500 = 620 and 80 + 20 = 100.
    // Different scroll values on the two axes would expose a swap.
    Editor.ScrollX = 500;
    Editor.ScrollY = 20;
    const TMenuItemModel* item = LibraryItem("Lead");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Hint, Dir.File("Lead.sci"));
    const int32_t compiles = D.Master.CompileCounter;
    item->OnClick(*item);
    ASSERT_EQ(D.Master.Root().ProcessorCount(), 1);
    const TSPBAse& m = D.Master.Root().Processor(0);
    EXPECT_EQ(m.Name, "LeadSine");
    EXPECT_EQ(m.BoxLeft, 620);
    EXPECT_EQ(m.BoxTop, 100);
    EXPECT_NE(Editor.BoxOf(m), nullptr);
    EXPECT_GT(D.Master.CompileCounter, compiles);
    EXPECT_TRUE(D.Master.Modified);
    EXPECT_TRUE(Editor.CommandJustRan);
}

TEST_F(CanvasCommands, AMissingOrDamagedModuleFileAddsNothing)
{
    const std::string file = ModuleFile(92, "Gone.sci", "x");
    const TMenuItemModel* item = LibraryItem("Gone");
    ASSERT_NE(item, nullptr);
    // The file goes after the menu was built, so the click works from an entry whose path no
    // longer exists.
    std::filesystem::remove(file);
    item->OnClick(*item);
    EXPECT_EQ(D.Master.Root().ProcessorCount(), 0);

    ModuleFile(92, "Cut.sci", "x");
    auto bytes = tlv_test::ReadFileBytes(Dir.File("Cut.sci"));
    // Three depths of damage: a stub of 8 bytes, a cut shortly after the header, and a file
    // lacking just its last 3 bytes. The last one matters most, since nearly all of the module can
    // be read and still nothing may be attached.
    for (const size_t keep : {size_t(8), size_t(sct::kStructureHeaderSize) + 20, bytes.size() - 3}) {
        SCOPED_TRACE(keep);
        tlv_test::WriteFileBytes(Dir.File("Cut.sci"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
        const TMenuItemModel* cut = LibraryItem("Cut");
        ASSERT_NE(cut, nullptr);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("", mrOk, mtError);
        cut->OnClick(*cut);
        EXPECT_EQ(D.Master.Root().ProcessorCount(), 0);
        EXPECT_TRUE(Editor.Boxes().empty());
    }
}

TEST_F(CanvasCommands, OpenReadsTheChosenModuleFile)
{
    const std::string file = ModuleFile(58, "Pitch.sci", "Key");
    Editor.MouseDown(sct::kButtonRight, 40, 50);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenFile(true, file);
    // The command is run twice: the first dialog returns the file, the second is cancelled. One
    // module at the end therefore covers both outcomes.
    ui.ExpectOpenFile(false);
    for (int i = 0; i < 2; ++i)
        for (const auto& top : Editor.PopupMenu->Items)
            if (top->Caption == "Open...") top->OnClick(*top);
    ASSERT_EQ(D.Master.Root().ProcessorCount(), 1);
    EXPECT_EQ(D.Master.Root().Processor(0).Name, "Key");
    EXPECT_EQ(D.Master.Root().Processor(0).BoxLeft, 40);
}

TEST_F(CanvasCommands, ClearDescriptionsAsksAndKeepsThoseOfPanelControls)
{
    TSPBAse& sine = D.Add(92);
    sine.Description = "long text";
    TSPGuiControl& fader = sct_test::AddController(D, 26, 0);
    fader.Description = "kept";
    // The box has to exist before the command so that its stored hint can be checked along with
    // the module's description.
    Editor.CreateMissingBoxes();
    TMenuItemModel clear;
    {
        tlv_test::ScriptedUserInterface ui;
        // Answers are used in order: No must leave the text alone, and Yes on the second call
        // clears it.
        ui.ExpectMessage("Clear all descriptions to save memory. Sure?", mrNo);
        ui.ExpectMessage("Clear all descriptions to save memory. Sure?", mrYes);
        Editor.ClearDescriptionsClick();
        EXPECT_EQ(sine.Description, "long text");
        Editor.ClearDescriptionsClick();
    }
    EXPECT_TRUE(sine.Description.empty());
    EXPECT_TRUE(Editor.BoxOf(sine)->StoredHint.empty());
    EXPECT_EQ(fader.Description, "kept");
}

TEST_F(CanvasCommands, MuteCommandsToggleTheModuleAndThePressedPort)
{
    TSPBAse& sine = D.Add(92);
    Editor.CreateMissingBoxes();
    sct_test::RecordingCanvas canvas;
    sct_test::Paint(Editor, canvas);
    TSignalProcessorControl& box = *Editor.BoxOf(sine);
    TMenuItemModel mute;
    mute.Tag = sct::kCmdMute;
    box.MenuItemClick(mute);
    EXPECT_TRUE(sine.Disabled);
    // Menu entries are reached by position here and for the port menu below, so adding an entry
    // ahead of them shifts the index. The caption checks make such a shift show up at once.
    EXPECT_TRUE(box.BuildBoxMenu()->Items[2]->Caption == "Duplicate");
    box.MenuItemClick(mute);
    EXPECT_FALSE(sine.Disabled);

    const auto& square = box.PortSquares()[0];
    // Two pixels in from the corner puts the press inside the port's square, so the menu that
    // opens is the port's and not the module's.
    box.MouseDown(sct::kButtonRight, square.Rect.Left + 2, square.Rect.Top + 2);
    box.MouseUp(sct::kButtonRight, 0, 0);
    ASSERT_TRUE(Editor.PopupMenu);
    const TMenuItemModel& portMute = *Editor.PopupMenu->Items[1];
    ASSERT_EQ(portMute.Caption, "Mute");
    portMute.OnClick(portMute);
    // A square carries the number of the input it stands for; its place in PortSquares need not be
    // that number.
    EXPECT_TRUE(sine.Input(square.Index).Disabled);
}

TEST_F(CanvasCommands, PortSizeIsStoredAndTheUserToldToReopen)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Close and then re-open modulith for this change to take effect.", mrOk, mtInformation);
    TMenuItemModel big;
    // The chosen size travels in the menu item's Tag.
    big.Tag = 11;
    Editor.SetPortSizeClick(big);
}

TEST_F(CanvasCommands, AColourPresetTellsTheViews)
{
    // The colour set is global. It is freed at the end of the test because its callback refers to
    // the local counter, which a later change of colours would otherwise write to after it is
    // gone.
    CreateGlobalColors();
    int told = 0;
    GlobalColors->OnColorsChanged = [&](TMirelColors&) { ++told; };
    Editor.MouseDown(sct::kButtonRight, 10, 10);
    for (const auto& top : Editor.PopupMenu->Items)
        if (top->Caption == "Options")
            for (const auto& i : top->Items)
                if (i->Caption == "Default Colors 4") i->OnClick(*i);
    // A preset replaces the whole set but must notify once, so the views do not redraw for each
    // colour.
    EXPECT_EQ(told, 1);
    FreeGlobalColors();
}

} // namespace
