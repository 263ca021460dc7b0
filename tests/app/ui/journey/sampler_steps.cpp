/*
 * Plays a user at the sampler window through synthetic clicks, keys and menu choices, and judges a
 * bank by what survives saving and loading. AwaitSamplerWithBank chains the first steps: the
 * window is shown from the menu, then the file name is queued in SamplerAnswers, from where the
 * file chooser takes it while the open command runs. The later steps find their widgets by object
 * name inside that window and report by their return value whether the step took. BankFault and
 * SavedBytes work on the bank itself, through memory streams, without touching the window.
 */
#include "ui/journey/sampler_steps.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"
#include "sampler/ui/sampler_form.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

namespace journey {

std::string SmallSoundFont(const Home& home)
{
    const std::string file = home.File("Small.sf2");
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/make_soundfont.py"), file, "import"});
    // A failed expectation does not leave the function, so the exit code is tested once more below
    // and a failed run gives an empty path.
    EXPECT_EQ(rc, 0) << "make_soundfont.py made no bank";
    return rc == 0 ? file : std::string();
}

bool SamplerAnswers::AskText(const std::string&, const std::string&, std::string& value)
{
    // An amount offered as nothing or as it is becomes one that changes something.
    if (AcceptText && value == "0") value = "3";
    // Both tests compare the exact text, so an amount written "0.0" or "100%" stays as offered.
    // The "3" put in above cannot match here, so one prompt is changed at most once.
    if (AcceptText && value == "100") value = "150";
    return AcceptText;
}

bool SamplerAnswers::ChooseOpenFile(const plat::FileDialogOptions&, std::string& fileName)
{
    // With the queue empty the chooser counts as cancelled, and fileName keeps what the caller put
    // in it.
    if (OpenFiles.empty()) return false;
    fileName = OpenFiles.front();
    OpenFiles.pop_front();
    return true;
}

bool SamplerAnswers::ChooseSaveFile(const plat::FileDialogOptions&, std::string& fileName)
{
    // Saving has its own queue, so a command that opens one file and writes another takes each
    // name from the right one.
    if (SaveFiles.empty()) return false;
    fileName = SaveFiles.front();
    SaveFiles.pop_front();
    return true;
}

TModalResult SamplerAnswers::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                           int32_t help)
{
    Messages.push_back(text);
    // Told with the sweep's trace (TLV_SWEEP_TRACE), so that a trace shows what each command said.
    if (std::getenv("TLV_SWEEP_TRACE")) std::fprintf(stderr, "sweep:   message \"%s\"\n", text.c_str());
    // The text is only recorded here; which button is pressed is still decided by the base class.
    return CancelEverything::MessageDialog(text, kind, buttons, help);
}

TAForm_Sampler* ShowSamplerWindow(TAForm_Main* main)
{
    TSampler* sampler = main ? main->Project().Sampler() : nullptr;
    // The comma makes this one statement: the left side records the failure, and the right side,
    // nullptr, is what is returned. The same form with false is used in the steps below.
    if (!sampler) return ADD_FAILURE() << "the project has no sampler", nullptr;
    if (!ChooseMenu(main, "View/Sampler")) return nullptr;
    TAForm_Sampler* window = nullptr;
    // The window is looked up again on each poll, and a null one is not asked for its visibility.
    // When the wait runs out the pointer may still name a hidden window, which is why visibility
    // is tested again for the result.
    if (!PumpUntil([&] { return (window = smpui::SamplerWindowOf(*sampler)) && window->isVisible(); }))
        ADD_FAILURE() << "View > Sampler showed no sampler window; windows:" << ShownWindows();
    return window && window->isVisible() ? window : nullptr;
}

TSamplerBank* OpenBankFromWindow(TAForm_Sampler& window, SamplerAnswers& ui, const std::string& file)
{
    TSampler& sampler = window.Sampler();
    const int32_t before = sampler.Banks.Count();
    // The chooser takes names from the front, so the queue should be empty on entry; a name left
    // there would be opened instead of this one.
    ui.OpenFiles.push_back(file);
    auto* notice = window.findChild<QWidget*>(QStringLiteral("pnlSampler"));
    // The bank's MIDI bank number is asked first: the one offered is taken.
    const bool chosen = ChooseAndClose(
        [&] {
            // A visible notice decides the way in: its own button is clicked, otherwise the
            // command is taken from the window's menu button. A missing notice counts as not
            // visible.
            if (notice && notice->isVisible()) {
                auto* open = window.findChild<QAbstractButton*>(QStringLiteral("QuickButton2"));
                if (!open) return ADD_FAILURE() << "no button to open a bank on the notice", false;
                QTest::mouseClick(open, Qt::LeftButton);
                return true;
            }
            return DropMenuAndChoose(window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton3")),
                                     {"Open Sampler Bank"});
        },
        AcceptWithOk, 60);
    Pump(20);
    // If no chooser came, the name is still queued and would answer some later, unrelated one.
    ui.OpenFiles.clear();
    if (!chosen) return nullptr;
    // The bank is found by its file name, compared as exact text, and not by its place in the
    // list. Of two banks with the same name the first is returned.
    for (int32_t i = 0; i < sampler.Banks.Count(); ++i)
        if (sampler.Banks.Get(i)->FileName == file) return sampler.Banks.Get(i);
    ADD_FAILURE() << "the bank " << file << " did not open (" << before << " banks before, " << sampler.Banks.Count()
                  << " now)";
    return nullptr;
}

void AwaitSamplerWithBank(SamplerAnswers& ui, const std::string& file, SamplerOpened& opened)
{
    // Fatal assertions need a function returning void, hence the result in `opened`. They leave
    // only this function, so a caller must check for a fatal failure, or for null members, before
    // going on.
    opened.Window = ShowSamplerWindow(StudioMain());
    ASSERT_TRUE(opened.Window);
    opened.Bank = OpenBankFromWindow(*opened.Window, ui, file);
    ASSERT_TRUE(opened.Bank);
    // At least two instruments and two presets are required, so that entry 1 exists in both lists
    // as well as entry 0.
    ASSERT_GT(opened.Bank->Instruments.Count(), 1);
    ASSERT_GT(opened.Bank->Presets.Count(), 1);
    ASSERT_EQ(opened.Window->CurrentBank(), opened.Bank) << "the opened bank is not the one shown";
}

bool DropMenuAndChoose(QAbstractButton* button, const QStringList& steps)
{
    if (!button) return ADD_FAILURE() << "no button to drop the menu of " << steps.join('/').toStdString(), false;
    if (!button->isEnabled() || !button->isVisible())
        return ADD_FAILURE() << "the button " << button->text().toStdString() << " cannot be pressed", false;
    // The press may run the menu in a loop of its own: the choice is made from a timer, which
    // runs in whichever loop is running then.
    bool chosen = false, ran = false;
    // The timer must be set before the click: if the press runs a menu loop, mouseClick does not
    // return until that menu has closed. `ran` tells a timer that never fired from a choice that
    // failed.
    QTimer::singleShot(0, [&] {
        ran = true;
        chosen = ChoosePopup(steps);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // If the press came back at once, the timer has not fired yet and this pumping runs it.
    PumpUntil([&] { return ran; }, 2000);
    if (!ran) ADD_FAILURE() << "the menu of " << button->text().toStdString() << " never came";
    return chosen;
}

bool ContextMenuAndChoose(QListWidget* list, const QStringList& steps)
{
    if (!list) return ADD_FAILURE() << "no list for " << steps.join('/').toStdString(), false;
    // The point is in viewport coordinates, as visualItemRect gives them, so the event goes to the
    // viewport and not to the list widget.
    const QPoint at = list->count() > 0 ? list->visualItemRect(list->item(0)).center() : QPoint(5, 5);
    // The popup comes from the context-menu request, without a press that would change the
    // selection the command works on.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return ChoosePopup(steps);
}

bool ShowPage(TAForm_Sampler& window, const QString& caption)
{
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PC_Banks"));
    if (!pages || !pages->isVisible()) return ADD_FAILURE() << "the bank notebook is not shown", false;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption) {
            QTabBar* bar = pages->tabBar();
            Click(bar, bar->tabRect(i).center());
            // The click alone proves nothing, as the notebook may stay on its old page; the index
            // is compared afterwards.
            if (pages->currentIndex() != i)
                return ADD_FAILURE() << "a click on the tab did not show " << caption.toStdString(), false;
            return true;
        }
    return ADD_FAILURE() << "no page " << caption.toStdString(), false;
}

namespace {

// Picks the entry of a combo box with its focus and the arrow keys.
bool PickEntry(QComboBox* combo, int entry)
{
    if (!combo || entry < 0 || entry >= combo->count()) return false;
    combo->setFocus();
    // The number of key presses is bounded so that a combo box that ignores the keys cannot hang
    // the test. From entry 0 to entry 3 of 5 takes three Down presses, with 20 allowed.
    for (int k = 0; k < 4 * combo->count() && combo->currentIndex() != entry; ++k)
        QTest::keyClick(combo, combo->currentIndex() < entry ? Qt::Key_Down : Qt::Key_Up);
    // The window gets time to react before the index is read, so an entry that the window changes
    // back counts as not chosen.
    Pump(10);
    return combo->currentIndex() == entry;
}

} // namespace

bool ChooseLevel(TAForm_Sampler& window, int level)
{
    return PickEntry(window.findChild<QComboBox*>(QStringLiteral("cbZoneLevel")), level);
}

bool ChooseListEntry(TAForm_Sampler& window, int entry)
{
    return PickEntry(window.findChild<QComboBox*>(QStringLiteral("cbInstr")), entry);
}

bool SelectZones(TAForm_Sampler& window, const std::vector<int>& rows)
{
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lbISamples"));
    if (!list || !list->isVisible() || !list->isEnabled()) return false;
    bool first = true;
    for (int row : rows) {
        // Rows are checked one at a time, so the clicks before a missing row have already changed
        // the selection when false is returned. An empty `rows` clicks nothing and returns true.
        if (row < 0 || row >= list->count()) return false;
        // Scrolling comes first because the rectangle of a row outside the view would put the
        // click outside the viewport.
        list->scrollToItem(list->item(row));
        Click(list->viewport(), list->visualItemRect(list->item(row)).center(), Qt::LeftButton,
              first ? Qt::NoModifier : Qt::ControlModifier);
        first = false;
    }
    return true;
}

bool TypeInto(TAForm_Sampler& window, const char* objectName, const QString& text)
{
    auto* edit = window.findChild<TAudioEdit*>(QString::fromLatin1(objectName));
    if (!edit || !edit->isVisible()) return ADD_FAILURE() << "no number edit " << objectName << " shown", false;
    QWidget& field = edit->Field();
    Click(&field, field.rect().center());
    // The whole text selected from the keyboard, so that the typing replaces it.
    QTest::keyClick(&field, Qt::Key_End);
    // End followed by Shift+Home selects from the end of the text back to its start.
    QTest::keyClick(&field, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(&field, text);
    // Leaving the field takes the typed number over.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
    Pump(10);
    return true;
}

std::vector<uint8_t> SavedBytes(TSamplerBank& bank)
{
    TMemoryStream s;
    // The expectation is not fatal: after a failed save the caller still gets whatever bytes were
    // written.
    EXPECT_TRUE(bank.SaveToStream(s, bank.FileName)) << "the bank " << bank.FileName << " did not save";
    return s.Bytes();
}

namespace {

std::string ListFault(const TSamplerBank& bank)
{
    // Faults are gathered, not cut off at the first, so one message shows the whole damage. A zone
    // with no sample or instrument is allowed and passes.
    std::ostringstream out;
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i) {
        const TSBInstrument* instrument = bank.Instruments.Get(i);
        for (int32_t z = 0; z < instrument->Count(); ++z)
            if (const TSBSample* s = instrument->Get(z)->Sample(); s && bank.Samples.IndexOf(s) < 0)
                out << "zone " << z << " of instrument " << i << " plays a sample the bank does not hold; ";
    }
    for (int32_t i = 0; i < bank.Presets.Count(); ++i) {
        const TSBPreset* preset = bank.Presets.Get(i);
        for (int32_t z = 0; z < preset->Count(); ++z)
            if (const TSBInstrument* in = preset->Get(z)->Instrument(); in && bank.Instruments.IndexOf(in) < 0)
                out << "zone " << z << " of preset " << i << " plays an instrument the bank does not hold; ";
    }
    return out.str();
}

std::string Shape(const TSamplerBank& bank)
{
    std::ostringstream out;
    // Only counts go into the text: 3 samples, instruments of 2 and 1 zones and a preset of 1 zone
    // give "3 samples; instruments 2 1; presets 1". Changed contents with equal counts are not
    // noticed.
    out << bank.Samples.Count() << " samples; instruments";
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
        out << ' ' << bank.Instruments.Get(i)->Count();
    out << "; presets";
    for (int32_t i = 0; i < bank.Presets.Count(); ++i)
        out << ' ' << bank.Presets.Get(i)->Count();
    return out.str();
}

} // namespace

std::string BankFault(TSamplerBank& bank)
{
    // The links are checked in memory first, so a fault found after loading points to the round
    // trip and not to the command.
    std::string fault = ListFault(bank);
    if (!fault.empty()) return fault;
    TMemoryStream own;
    if (!bank.SaveToStream(own, "check.lb2")) return "the bank did not save in the own format";
    // Saving leaves the position at the end of the stream; without the rewind the load would find
    // nothing to read.
    own.SetPosition(0);
    TSamplerBank back;
    if (back.LoadFromStream(own, "check.lb2") == 0) return "the bank's own-format bytes did not load back";
    if (Shape(back) != Shape(bank)) return "the bank loaded back as " + Shape(back) + " from " + Shape(bank);
    if (std::string f = ListFault(back); !f.empty()) return "loaded back: " + f;
    // A SoundFont keeps its instruments and presets through its own format too.
    TMemoryStream font;
    if (!bank.SaveToStream(font, "check.sf2")) return "the bank did not save as a SoundFont";
    font.SetPosition(0);
    TSamplerBank fontBack;
    if (fontBack.LoadFromStream(font, "check.sf2") == 0) return "the bank's SoundFont bytes did not load back";
    // For the SoundFont only the number of presets is compared, not the whole shape as for the own
    // format.
    if (fontBack.Presets.Count() != bank.Presets.Count())
        return "the SoundFont loaded back with " + std::to_string(fontBack.Presets.Count()) + " presets of " +
               std::to_string(bank.Presets.Count());
    if (std::string f = ListFault(fontBack); !f.empty()) return "the SoundFont loaded back: " + f;
    return {};
}

} // namespace journey
