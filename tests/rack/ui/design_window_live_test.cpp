// The designer opened on a card of a live rack after the card took a design from a file while it
// played: the window shows the design the card plays now, the second time it opens too, and an
// edit made in it reaches the card's sound.
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../structure/support/design_card_fixture.h"
#include "dsp/rate_info.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "structure/design_card.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"
#include "test_files.h"
#include "themes/theme.h"

using namespace rack_test;

namespace {

using Modules = std::vector<std::pair<int32_t, std::string>>;

// The playable design and a constant named Mark, saved as a user saves a design.
std::string SaveDesign(const tlv_test::TempDir& Dir, const std::string& Mark)
{
    sct_test::Card scratch;
    sct_test::BuildSynth(*scratch.C);
    TSPMaster& m = scratch->Master();
    m.BeginUpdate();
    sct_test::Add(m.Root(), kConstantType).Name = Mark;
    m.EndUpdate();
    const std::string file = Dir.File(Mark + ".scd");
    EXPECT_TRUE(sct::SaveStructureFile(m.Root(), file, 1)) << m.Root().LastError;
    return file;
}

Modules Sorted(Modules M)
{
    std::sort(M.begin(), M.end());
    return M;
}

// The modules of a design file as a card of its own reads it: type and name of each.
Modules ModulesOfFile(const std::string& File)
{
    sct_test::Card reader;
    EXPECT_TRUE(reader->Master().LoadDesignFile(File)) << reader->Master().Root().LastError;
    Modules m;
    TSPList& root = reader->Master().Root();
    for (int32_t i = 0; i < root.ProcessorCount(); ++i)
        m.emplace_back(root.Processor(i).ModuleType, root.Processor(i).Name);
    return Sorted(m);
}

class DesignerOnAPlayingCard : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        themes::InitializeThemes();
        sct::InstallDesignCardWindows();
        InitSignalBlocks();
        F.Rack->ApplySampleRate(GetParam(), GetParam());
        Card = static_cast<TRizudUdivDesignHost*>(F.Add(&RizudUdivDesignMain)->Card());
        sct_test::BuildSynth(*Card);
        Card->Master().Modified = false;
        Engine = std::make_unique<LiveEngine>(*F.Rack);
        Block = Engine->NewBlock();
    }
    void TearDown() override
    {
        StopPlaying();
        sct::DesignCardWindowHooks().FreeWindows(*Card);
        Engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
        themes::FinalizeThemes();
    }
    // Engine blocks on a thread of their own at about an engine's pace, a note held and a
    // controller arriving from the keyboard meanwhile.
    void StartPlaying()
    {
        sct_test::Note(*Card, true);
        Stop = false;
        Audio = std::thread([this] {
            std::vector<float> own = Engine->NewBlock();
            TCardMidiEvent cc;
            cc.Kind = 0xB0;
            cc.Number = 1;
            while (!Stop.load()) {
                cc.Value = Played.load() % 128;
                Card->ReceiveConnectedMidi(cc);
                Engine->Render(own);
                ++Played;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        WaitBlocks(5);
    }
    void WaitBlocks(int Count)
    {
        const int until = Played.load() + Count;
        while (Played.load() < until)
            std::this_thread::yield();
    }
    void StopPlaying()
    {
        Stop = true;
        if (Audio.joinable()) Audio.join();
    }
    // The peak of the rack's sound over Count blocks after a new note, rendered here.
    float PeakOfANote(int Count)
    {
        sct_test::Note(*Card, true);
        return Engine->Peak(Block, Count);
    }
    // The designer as the card's "Design" command opens it, sized and painted.
    TSPStructureDlgBase* OpenDesigner()
    {
        EXPECT_EQ(Card->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
        TSPStructureDlgBase* d = sct::DesignWindowOf(*Card);
        if (!d) return nullptr;
        d->resize(900, 600);
        d->Canvas().viewport()->grab();
        return d;
    }
    // What the designer shows: its level is the card's design, and its boxes are that design's
    // modules, those of the file.
    void ExpectShows(TSPStructureDlgBase& Designer, const std::string& File)
    {
        TSPList& root = Card->Master().Root();
        EXPECT_TRUE(Designer.isVisible());
        EXPECT_EQ(&Designer.CurrentLevel(), &root) << "the designer shows another design than the card's";
        Modules shown;
        for (const auto& box : Designer.Canvas().Editor().Boxes())
            shown.emplace_back(box->Processor().ModuleType, box->Processor().Name);
        EXPECT_EQ(Sorted(shown), ModulesOfFile(File));
        for (int32_t i = 0; i < root.ProcessorCount(); ++i)
            EXPECT_NE(Designer.Canvas().Editor().BoxOf(root.Processor(i)), nullptr) << root.Processor(i).Name;
    }
    // The designer's Edit > Delete of the design's module of Type while the card plays.
    void DeleteWhilePlaying(TSPStructureDlgBase& Designer, int32_t Type)
    {
        StartPlaying();
        TSPList& root = Card->Master().Root();
        TSPBAse* m = sct_test::OfType(root, Type);
        ASSERT_NE(m, nullptr);
        m->SetSelected(true);
        EXPECT_TRUE(Designer.EditDelete());
        WaitBlocks(3);
        StopPlaying();
        EXPECT_EQ(sct_test::OfType(root, Type), nullptr);
        EXPECT_EQ(Designer.Canvas().Editor().Boxes().size(), size_t(root.ProcessorCount()));
    }
    void Close(TSPStructureDlgBase* Designer)
    {
        Designer->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(Card->DesignWindowOpen);
    }

    // Before the rack, so the card closes its windows through the hooks as it goes.
    tlv_test::RestoreHooks<sct::DesignCardWindows> RestoreCardWindows{sct::DesignCardWindowHooks()};
    RackFixture F;
    tlv_test::TempDir Dir;
    TRizudUdivDesignHost* Card = nullptr;
    std::unique_ptr<LiveEngine> Engine;
    std::vector<float> Block;
    std::thread Audio;
    std::atomic<bool> Stop{false};
    std::atomic<int> Played{0};
};

TEST_P(DesignerOnAPlayingCard, ShowsTheDesignOpenedOrLoadedWhilePlayingAndItsEditsReachTheSound)
{
    const std::string first = SaveDesign(Dir, "First"), second = SaveDesign(Dir, "Second");
    ASSERT_TRUE(Engine->Attached());
    StartPlaying();
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, first);
        ASSERT_EQ(Card->Master().OpenDesign(), 1);
        EXPECT_TRUE(ui.AllAnswered());
    }
    WaitBlocks(3);
    TSPStructureDlgBase* d = OpenDesigner();
    ASSERT_NE(d, nullptr);
    ExpectShows(*d, first);
    Close(d);

    ASSERT_TRUE(Card->Master().LoadDesignFile(second)) << Card->Master().Root().LastError;
    WaitBlocks(3);
    d = OpenDesigner();
    ASSERT_NE(d, nullptr);
    ExpectShows(*d, second);
    StopPlaying();
    ASSERT_GT(PeakOfANote(20), 0.05f) << "the second design does not play";

    // The edit while the card plays: the design's output goes.
    DeleteWhilePlaying(*d, kOutputChannelType);
    EXPECT_LT(PeakOfANote(20), 1e-4f) << "the designer's edit did not reach the card's sound";
    Close(d);
}

// The multiplier between the sine and the combiner deleted in the designer while the card plays:
// nothing reaches the combiner, so the held note and a new one are silent.
TEST_P(DesignerOnAPlayingCard, DeletingTheMultiplierWhilePlayingSilencesTheCard)
{
    TSPStructureDlgBase* d = OpenDesigner();
    ASSERT_NE(d, nullptr);
    DeleteWhilePlaying(*d, sct_test::kMultiplierType);
    EXPECT_LT(Engine->Peak(Block, 20), 1e-4f) << "the held note still sounds";
    EXPECT_LT(PeakOfANote(20), 1e-4f) << "a new note sounds with nothing reaching the combiner";
    Close(d);
}

constexpr int32_t kRates[] = {44100, 48000, 96000};
INSTANTIATE_TEST_SUITE_P(Rates, DesignerOnAPlayingCard, ::testing::ValuesIn(kRates));

} // namespace
