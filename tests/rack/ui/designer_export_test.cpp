// A plug-in made from the rack window as a user makes one: "New Plugin" opens the designer on
// a new design, its palette adds the modules and drags wire them, "Save Plugin / Export To VST"
// writes the library through the save dialog with the VST file type, and "Open VST..." brings
// it back as a card that plays the design.
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <thread>

#include <QtCore/QRegularExpression>
#include <QtCore/QThreadPool>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include "decoding_user_interface.h"
#include "modal_answerer.h"
#include "plugins/vst_abi.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "rack/card_registry.h"
#include "rack/ui/rack_area_widget.h"
#include "restore_hooks.h"
#include "structure/design_card.h"
#include "structure/design_export.h"
#include "structure/designer_hooks.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

#if defined(__SANITIZE_ADDRESS__)
// These tests load and unload exported plug-ins, whose thread-local flags leave stale dynamic
// TLS behind in the loader; the leak checker's thread scan at exit can crash on it, so in this
// program it leaves TLS out of its roots (as the plug-in core's own tests do).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif

namespace {

// In the file dialog: the file type whose filter names Extension chosen from its list, as a
// user picks it, and Path typed.
void ChooseTypeAndType(QWidget* Modal, const QString& Extension, const std::string& Path)
{
    auto* dialog = qobject_cast<QFileDialog*>(Modal);
    ASSERT_NE(dialog, nullptr);
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    const int wanted = int(dialog->nameFilters().indexOf(QRegularExpression(".*\\(\\*\\." + Extension + "\\)$")));
    ASSERT_GE(wanted, 0) << dialog->nameFilters().join(" | ").toStdString();
    types->setFocus();
    while (types->currentIndex() < wanted)
        QTest::keyClick(types, Qt::Key_Down);
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(Path));
    QTest::keyClick(edit, Qt::Key_Return);
}

QAction* ActionIn(QMenu* Menu, const QString& Caption)
{
    for (QAction* a : Menu ? Menu->actions() : QList<QAction*>{})
        if (a->text() == Caption) return a;
    return nullptr;
}

class DesignerFromTheRack : public ::testing::Test {
protected:
    void SetUp() override
    {
        sct::SetCoreImageFile(TLV_VSTCORE_IMAGE);
        cards::SetVstProbeProgram(TLV_VST_PROBE);
        sct::InstallDesignCardWindows();
        W = std::make_unique<rack::RackAreaWidget>(*F.Rack);
        W->resize(700, 500);
        W->show();
    }
    void TearDown() override
    {
        W.reset();
        sct::SetCoreImageFile({});
    }

    void Send(QWidget* To, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        QMouseEvent e(Type, QPointF(At), To->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(To, &e);
    }
    // A right-click on the rack's empty space, then the item of its menu.
    bool RackMenu(const QString& Caption, QPoint At = {400, 400})
    {
        Send(W->viewport(), QEvent::MouseButtonPress, At, Qt::RightButton, Qt::RightButton);
        QAction* a = ActionIn(W->PopupMenu(), Caption);
        if (!a) return false;
        a->trigger();
        return true;
    }
    // "New Plugin" from the rack: the new design card and its designer.
    TSPStructureDlgBase* NewPlugin(QPoint At = {400, 400})
    {
        const int32_t before = F.Rack->Cards.Count();
        EXPECT_TRUE(RackMenu("New Plugin", At));
        EXPECT_EQ(F.Rack->Cards.Count(), before + 1);
        TRizudUdivRecord* record = F.Rack->LastAdded;
        EXPECT_EQ(record->LibraryName, rack::kDesignLibraryName);
        auto* card = dynamic_cast<TRizudUdivDesignHost*>(record->Card());
        if (!card) return nullptr;
        TSPStructureDlgBase* window = sct::DesignWindowOf(*card);
        EXPECT_TRUE(window && window->isVisible()) << "the designer opens on the new design";
        EXPECT_TRUE(card->DesignWindowOpen);
        EXPECT_EQ(card->Master().Root().ProcessorCount(), 0);
        return window;
    }
    // A palette item chosen by a right-click on the designer's canvas.
    TSPBAse* AddModule(TSPStructureDlgBase& Window, QPoint At, const QString& Category, const QString& Caption)
    {
        sct::DesignCanvasWidget& canvas = Window.Canvas();
        Send(canvas.viewport(), QEvent::MouseButtonPress, At, Qt::RightButton, Qt::RightButton);
        QAction* item = ActionIn(
            ActionIn(canvas.PopupMenu(), Category) ? ActionIn(canvas.PopupMenu(), Category)->menu() : nullptr, Caption);
        EXPECT_NE(item, nullptr) << Caption.toStdString();
        if (!item) return nullptr;
        TSPList& level = Window.CurrentLevel();
        const int32_t before = level.ProcessorCount();
        item->trigger();
        canvas.PopupMenu()->close();
        Send(canvas.viewport(), QEvent::MouseMove, At + QPoint(3, 3), Qt::NoButton, Qt::RightButton);
        EXPECT_EQ(level.ProcessorCount(), before + 1);
        canvas.viewport()->grab(); // the box sizes itself at its first paint
        return level.ProcessorCount() > before ? &level.Processor(before) : nullptr;
    }
    QPoint PortCentre(TSPStructureDlgBase& Window, TSPBAse& P, bool Input, int16_t Index)
    {
        TSignalProcessorControl* box = Window.Canvas().Editor().BoxOf(P);
        for (const auto& q : box->PortSquares())
            if (q.IsInput == Input && q.Index == Index)
                return {box->Left() + (q.Rect.Left + q.Rect.Right) / 2, box->Top() + (q.Rect.Top + q.Rect.Bottom) / 2};
        ADD_FAILURE() << "no port square";
        return {};
    }
    void Wire(TSPStructureDlgBase& Window, TSPBAse& From, int16_t Output, TSPBAse& To, int16_t Input)
    {
        QWidget* v = Window.Canvas().viewport();
        const QPoint a = PortCentre(Window, From, false, Output), b = PortCentre(Window, To, true, Input);
        Send(v, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Send(v, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        Send(v, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        Send(v, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        EXPECT_GE(To.Input(Input).ConnectionCount(), 1);
    }
    // Note pitch -> sine -> voice combiner -> both channels of the plug-in's output.
    void BuildSine(TSPStructureDlgBase& Window)
    {
        TSPBAse* pitch = AddModule(Window, {20, 30}, "Midi", "Note Pitch");
        TSPBAse* sine = AddModule(Window, {220, 30}, "Oscillators", "Sine");
        TSPBAse* voices = AddModule(Window, {20, 170}, "Voices", "Voice Combiner");
        TSPBAse* out = AddModule(Window, {220, 170}, "IO", "Plugin Output");
        ASSERT_TRUE(pitch && sine && voices && out);
        Wire(Window, *pitch, 0, *sine, 0);
        Wire(Window, *sine, 0, *voices, 0);
        Wire(Window, *voices, 0, *out, 0);
        Wire(Window, *voices, 0, *out, 1);
    }
    // "Menu" > "File" > "Save Plugin / Export To VST" with the VST file type and a bare name.
    void Export(TSPStructureDlgBase& Window, const std::string& PathWithoutExtension)
    {
        auto* menuButton = Window.findChild<QPushButton*>("btnMenu");
        ASSERT_NE(menuButton, nullptr);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        QAction* file = ActionIn(&Window.Menu(), "File");
        ASSERT_TRUE(file && file->menu());
        QAction* save = ActionIn(file->menu(), "Save Plugin / Export To VST");
        ASSERT_NE(save, nullptr);
        Window.Menu().close();
        tlv_test::ModalAnswerer answerer;
        answerer.Then([&](QWidget* m) { ChooseTypeAndType(m, "so", PathWithoutExtension); });
        save->trigger();
        EXPECT_EQ(answerer.Answered(), 1);
    }
    // "Open VST..." with the file typed into its dialog: the new card.
    TDSPPLuginX* OpenVst(const std::string& Path)
    {
        const int32_t before = F.Rack->Cards.Count();
        tlv_test::ModalAnswerer answerer;
        answerer.Then([&](QWidget* m) { ChooseTypeAndType(m, "so", Path); });
        EXPECT_TRUE(RackMenu("Open VST...", {300, 420}));
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(F.Rack->Cards.Count(), before + 1);
        return F.Rack->Cards.Count() > before ? F.Rack->LastAdded->Card() : nullptr;
    }

    // Before the rack, so the cards close their windows through the hooks as they go.
    tlv_test::RestoreHooks<sct::DesignCardWindows> RestoreCardWindows{sct::DesignCardWindowHooks()};
    tlv_test::RestoreHooks<sct::DesignerDialogs> RestoreDesigner{sct::DesignerHooks()};
    RackFixture F;
    tlv_test::DecodingUserInterface ui; // the real file dialogs
    tlv_test::TempDir dir;
    std::unique_ptr<rack::RackAreaWidget> W;
};

TEST_F(DesignerFromTheRack, ANewPluginDesignedAndExportedPlaysBackAsAVstCard)
{
    TSPStructureDlgBase* window = NewPlugin();
    ASSERT_NE(window, nullptr);
    BuildSine(*window);
    TSPMaster& master = dynamic_cast<TRizudUdivDesignHost&>(*F.Rack->LastAdded->Card()).Master();
    ASSERT_TRUE(master.Modified);

    Export(*window, dir.File("Tone"));
    const std::string library = dir.File("Tone.so");
    ASSERT_TRUE(std::filesystem::exists(library)) << "the VST file type gives the bare name its extension";
    EXPECT_FALSE(std::filesystem::exists(dir.File("Tone.scd")));
    EXPECT_TRUE(master.Modified) << "an export is no save of the design";
    EXPECT_EQ(master.FileName, "Untitled.scd");

    TDSPPLuginX* card = OpenVst(library);
    auto* vst = dynamic_cast<TVSTPluginMaster*>(card);
    ASSERT_TRUE(vst && vst->Host) << "the library comes back as a VST card";
    EXPECT_EQ(vst->Host->Name, "Tone");
    EXPECT_TRUE(vst->Host->IsSynth);
    F.Wire(*vst, *F.Rack->Master);
    const auto peak = [&] {
        float p = 0;
        for (float v : F.Render(30, 88))
            p = std::max(p, std::abs(v));
        return p;
    };
    EXPECT_LT(peak(), 1e-4f) << "silent before a note";
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = 127;
    vst->NoteOn(on);
    EXPECT_GT(peak(), 0.05f) << "the design's sine sounds through the rack";
}

TEST_F(DesignerFromTheRack, TwoUntitledDesignsExportWithTheirOwnIds)
{
    std::vector<int32_t> ids;
    for (const char* name : {"First", "Second"}) {
        SCOPED_TRACE(name);
        TSPStructureDlgBase* window = NewPlugin({ids.empty() ? 40 : 400, 400});
        ASSERT_NE(window, nullptr);
        BuildSine(*window);
        Export(*window, dir.File(name));
        TVSTPlugin host;
        host.LoadPlugin(dir.File(std::string(name) + ".so"));
        ASSERT_TRUE(host.Loaded);
        EXPECT_EQ(host.Name, name);
        EXPECT_EQ(host.Dispatcher(effGetVendorVersion, 0, 0, nullptr, 0), 1);
        ids.push_back(host.Effect->uniqueID);
        // The same design exported again keeps its id.
        Export(*window, dir.File(std::string(name) + "Again"));
        TVSTPlugin again;
        again.LoadPlugin(dir.File(std::string(name) + "Again.so"));
        ASSERT_TRUE(again.Loaded);
        EXPECT_EQ(again.Effect->uniqueID, ids.back());
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(DesignerFromTheRack, TheNativeDesignerItemOpensANewDesignToo)
{
    const int32_t before = F.Rack->Cards.Count();
    Send(W->viewport(), QEvent::MouseButtonPress, {400, 400}, Qt::RightButton, Qt::RightButton);
    QAction* native = ActionIn(W->PopupMenu(), "Native");
    ASSERT_TRUE(native && native->menu());
    QAction* designer = ActionIn(native->menu(), "Designer");
    ASSERT_NE(designer, nullptr);
    designer->trigger();
    ASSERT_EQ(F.Rack->Cards.Count(), before + 1);
    auto* card = dynamic_cast<TRizudUdivDesignHost*>(F.Rack->LastAdded->Card());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(sct::DesignWindowOf(*card), nullptr);
    EXPECT_TRUE(sct::DesignWindowOf(*card)->isVisible());
}

// A scanning host loads a plug-in, opens and closes it and unloads the library, many times
// over: the process keeps nothing of the library from one round to the next.
TEST_F(DesignerFromTheRack, AHostLoadingAndUnloadingAnExportedPluginKeepsNoMemoryOfIt)
{
    TSPStructureDlgBase* window = NewPlugin();
    ASSERT_NE(window, nullptr);
    BuildSine(*window);
    Export(*window, dir.File("Scan"));
    const std::string library = dir.File("Scan.so");
    const auto round = [&] {
#if defined(__SANITIZE_ADDRESS__)
        // Mapped until the end, as a host that ends with the plug-in loaded: the leak check's scan
        // at the end reads every loaded library's thread storage and faults on an unmapped one.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        EXPECT_NE(handle, nullptr) << dlerror();
        if (!handle) return;
        auto entry = reinterpret_cast<AEffect* (*)(VstHostCallback)>(dlsym(handle, "VSTPluginMain"));
        EXPECT_NE(entry, nullptr);
        AEffect* effect = entry ? entry([](AEffect*, int32_t Opcode, int32_t, intptr_t, void*, float) -> intptr_t {
            return Opcode == audioMasterVersion ? 2400 : 0;
        })
                                : nullptr;
        EXPECT_NE(effect, nullptr);
        if (effect) {
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
        }
        dlclose(handle);
    };
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return int64_t(m.uordblks + m.hblkhd);
    };
    // Each round on a thread of its own, as a host's scanner: a thread's end gives the chunks its
    // allocator cache holds back to the heap, which would count them as in use. Qt's pool is
    // left idle first, so only the rounds allocate while they run.
    QThreadPool::globalInstance()->waitForDone();
    const auto scan = [&] { std::thread(round).join(); };
    scan();
    scan();
    constexpr int kRounds = 16;
    const int64_t before = inUse();
    for (int i = 0; i < kRounds; ++i)
        scan();
    // A chunk kept by every round is 32 bytes at least.
    EXPECT_LT(inUse() - before, kRounds * 16) << "bytes kept by " << kRounds << " rounds";
}

} // namespace
