// A plug-in made in the studio as a musician makes one: the rack's "New Plugin" opens the
// designer, modules come from its palette and are wired by drags, "Save Plugin / Export To VST"
// writes the library, and the rack's "Open VST..." brings it back as a card that sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "foundation/global_section.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_info_cache.h"
#include "rack/card_registry.h"
#include "rack/synth.h"
#include "rack/ui/rack_area_widget.h"
#include "rack/ui/synth_form.h"
#include "structure/design_card.h"
#include "structure/design_export.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "ui/journey/journey_rig.h"

namespace {

template <typename W> W* Shown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// A palette item by a right-click on the designer's canvas, as the user picks it.
TSPBAse* AddModule(TSPStructureDlgBase& Window, QPoint At, const QString& Path)
{
    TSPList& level = Window.CurrentLevel();
    const int32_t before = level.ProcessorCount();
    journey::Click(Window.Canvas().viewport(), At, Qt::RightButton);
    if (!journey::ChoosePopup(Path)) return nullptr;
    journey::Click(Window.Canvas().viewport(), At + QPoint(3, 3)); // the release went to the menu
    Window.Canvas().viewport()->grab(); // the box sizes itself at its first paint
    EXPECT_EQ(level.ProcessorCount(), before + 1) << Path.toStdString();
    return level.ProcessorCount() > before ? &level.Processor(before) : nullptr;
}

QPoint PortCentre(TSPStructureDlgBase& Window, TSPBAse& P, bool Input, int16_t Index)
{
    TSignalProcessorControl* box = Window.Canvas().Editor().BoxOf(P);
    for (const auto& q : box ? box->PortSquares() : std::vector<sct::TPortSquare>{})
        if (q.IsInput == Input && q.Index == Index)
            return {box->Left() + (q.Rect.Left + q.Rect.Right) / 2, box->Top() + (q.Rect.Top + q.Rect.Bottom) / 2};
    ADD_FAILURE() << "no port square on " << P.Caption;
    return {};
}

void Wire(TSPStructureDlgBase& Window, TSPBAse& From, int16_t Output, TSPBAse& To, int16_t Input)
{
    journey::Drag(Window.Canvas().viewport(), PortCentre(Window, From, false, Output),
                  PortCentre(Window, To, true, Input));
    EXPECT_GE(To.Input(Input).ConnectionCount(), 1) << From.Caption << " -> " << To.Caption;
}

// An item of the rack's right-click menu at a point of its empty space; the track a new
// instrument offers is declined, as this journey needs none.
bool RackMenu(TAForm_Synth& Form, QPoint At, const QString& Item)
{
    tlv_test::ModalAnswerer offer;
    offer.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnCancel"); });
    journey::Click(Form.Area().viewport(), At, Qt::RightButton);
    const bool chosen = journey::ChoosePopup(Item);
    journey::Pump();
    EXPECT_EQ(offer.Answered(), 1) << "no track was offered for " << Item.toStdString();
    return chosen;
}

TEST(JourneyDesigner, ANewPluginIsDesignedExportedAndPlaysBackAsAVstCard)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string library = home.File("Tone.so");
    // The studio carries the core beside its program; here it is the one built with the tests.
    sct::SetCoreImageFile(TLV_VSTCORE_IMAGE);
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    journey::Answers ui;
    ui.ExpectSaveFile(true, library).ExpectOpenFile(true, library).ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        TSynth& rack = *main->Project().Synth();
        TSPStructureDlgBase* designer = nullptr;
        {
            JOURNEY_STEP("open the rack and choose New Plugin from its menu");
            ASSERT_TRUE(journey::ChooseMenu(main, "View/Synth"));
            auto* form = Shown<TAForm_Synth>();
            ASSERT_TRUE(form) << journey::ShownWindows();
            ASSERT_TRUE(RackMenu(*form, QPoint(300, 260), "New Plugin"));
            ASSERT_TRUE(rack.LastAdded && rack.LastAdded->LibraryName == rack::kDesignLibraryName);
            auto* card = dynamic_cast<TRizudUdivDesignHost*>(rack.LastAdded->Card());
            ASSERT_TRUE(card);
            designer = sct::DesignWindowOf(*card);
            ASSERT_TRUE(designer && designer->isVisible()) << "no designer; windows:" << journey::ShownWindows();
        }
        {
            JOURNEY_STEP("add a note pitch, a sine, a voice combiner and the plug-in output, wired");
            TSPBAse* pitch = AddModule(*designer, {20, 30}, "Midi/Note Pitch");
            TSPBAse* sine = AddModule(*designer, {220, 30}, "Oscillators/Sine");
            TSPBAse* voices = AddModule(*designer, {20, 170}, "Voices/Voice Combiner");
            TSPBAse* out = AddModule(*designer, {220, 170}, "IO/Plugin Output");
            ASSERT_TRUE(pitch && sine && voices && out);
            Wire(*designer, *pitch, 0, *sine, 0);
            Wire(*designer, *sine, 0, *voices, 0);
            Wire(*designer, *voices, 0, *out, 0);
            Wire(*designer, *voices, 0, *out, 1);
        }
        {
            JOURNEY_STEP("Menu > File > Save Plugin / Export To VST");
            auto* button = journey::Child<QPushButton>(designer, "btnMenu");
            ASSERT_TRUE(button);
            journey::Click(button, button->rect().center());
            // The item's caption holds a slash: the path is walked by hand.
            QMenu* menu = journey::OpenPopup();
            ASSERT_TRUE(menu) << "Menu opened nothing";
            QAction* file = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == "File") file = a;
            ASSERT_TRUE(file && file->menu());
            file->menu()->popup(QCursor::pos());
            journey::Pump(10);
            QAction* save = nullptr;
            for (QAction* a : file->menu()->actions())
                if (a->text() == "Save Plugin / Export To VST") save = a;
            ASSERT_TRUE(save) << "no Save Plugin / Export To VST in the File menu";
            for (QWidget* w = QApplication::activePopupWidget(); w; w = QApplication::activePopupWidget())
                w->close();
            save->trigger();
            journey::Pump();
            ASSERT_TRUE(std::filesystem::exists(library)) << "no plug-in was written";
        }
        TVSTPluginMaster* vst = nullptr;
        {
            JOURNEY_STEP("Open VST... of the exported file");
            auto* form = Shown<TAForm_Synth>();
            ASSERT_TRUE(form);
            ASSERT_TRUE(RackMenu(*form, QPoint(420, 420), "Open VST..."));
            vst = rack.LastAdded ? dynamic_cast<TVSTPluginMaster*>(rack.LastAdded->Card()) : nullptr;
            ASSERT_TRUE(vst && vst->Host) << "the plug-in did not come back as a VST card";
            EXPECT_EQ(vst->Host->Name, "Tone");
        }
        {
            JOURNEY_STEP("a held note on the card sounds through it");
            {
                std::lock_guard lock(GlobalSection);
                TCardMidiEvent on;
                on.Kind = 144;
                on.Number = 69;
                on.Value = 127;
                vst->NoteOn(on);
            }
            const bool sounds = journey::PumpUntil([&] {
                float l = 0, r = 0;
                vst->GetOutputLevels(l, r);
                return std::max(l, r) > 0.01f;
            });
            EXPECT_TRUE(sounds) << "the card's meter stayed silent";
        }
    });
    sct::SetCoreImageFile({});
    EXPECT_EQ(rc, 0);
}

} // namespace
