// Every window a musician opens from the studio's menus, read at the fixed font set: each
// item that opens a window ("...") is chosen as a user chooses it, and in the window that
// comes no caption may be cut (wider than its control, or its control cut by its parent).
// Every command of the studio's menus runs on a song.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>

#include "app/ui/main_window.h"
#include "platform/qt/qt_canvas.h"
#include "program_process.h"
#include "require_tools.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {

// The widest line of a text in a font.
int TextWidth(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : journey::PlainCaption(text).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a widget's caption has and what it needs; nothing for widgets without one.
struct Caption {
    QString Text;
    int Needs = 0;
    int Room = 0;
};

std::optional<Caption> CaptionOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(label->text()))
            return {};
        const QString text =
            label->textFormat() == Qt::PlainText ? label->text() : journey::PlainCaption(label->text());
        return Caption{text, QFontMetrics(label->font()).horizontalAdvance(text),
                       label->contentsRect().width() - 2 * label->margin()};
    }
    if (auto* label = dynamic_cast<TQuickLabel*>(w)) {
        if (label->WordWrap() || label->Caption().empty()) return {};
        const QString text = QString::fromStdString(label->Caption());
        return Caption{text, TextWidth(plat::qt::ToQFont(label->DrawnFont()), text), label->width()};
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return {};
        // The title sits between the frame's corners.
        return Caption{group->title(), TextWidth(group->font(), group->title()) + 12, group->width()};
    }
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        if (push->text().isEmpty()) return {};
        return Caption{push->text(), TextWidth(push->font(), push->text()) + 4, push->width()};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Check boxes and radio buttons: the mark, then the caption.
        if (button->text().isEmpty()) return {};
        return Caption{button->text(), button->sizeHint().width(), button->width()};
    }
    return {};
}

std::string Name(QWidget* w, const QString& text)
{
    std::ostringstream out;
    out << "\"" << text.toStdString() << "\" (" << w->metaObject()->className();
    if (!w->objectName().isEmpty()) out << " " << w->objectName().toStdString();
    out << " " << w->width() << "x" << w->height() << ")";
    return out.str();
}

// The cut captions of a window, one line each.
std::vector<std::string> CutCaptions(QWidget* window)
{
    std::vector<std::string> cut;
    // The title bar holds the caption beside the system menu and the window's buttons.
    constexpr int kTitleBarButtons = 80;
    const QString title = window->windowTitle();
    const int titleNeeds = TextWidth(QApplication::font("QMdiSubWindowTitleBar"), title) + kTitleBarButtons;
    if (titleNeeds > window->width())
        cut.push_back("the title \"" + title.toStdString() + "\" needs " + std::to_string(titleNeeds) +
                      " pixels, the window is " + std::to_string(window->width()));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const std::optional<Caption> c = CaptionOf(w);
        if (!c) continue;
        if (c->Needs > c->Room)
            cut.push_back(Name(w, c->Text) + " needs " + std::to_string(c->Needs) + " pixels, has " +
                          std::to_string(c->Room));
        else if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            cut.push_back(Name(w, c->Text) + " is cut by its parent " + parent->metaObject()->className());
    }
    return cut;
}

// The menu items that open a window: those whose captions end in "...", and those listed,
// which the menus name without the dots.
void WindowItems(QMenu* menu, const QStringList& path, std::vector<QStringList>& items, std::set<QString>& listed)
{
    // Built when it opens, as a user sees it.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString caption = journey::PlainCaption(a->text());
        const QStringList here = path + QStringList{caption};
        if (a->menu()) {
            WindowItems(a->menu(), here, items, listed);
        } else if (caption.endsWith(QStringLiteral("...")) || listed.erase(here.join(QLatin1Char('/')))) {
            if (a->isEnabled()) items.push_back(here);
        }
    }
}

// Chooses every window item of a main window's menus in turn, reads the window that comes and
// closes it; the cut captions, one line each, and the items that opened a window.
struct Sweep {
    std::vector<std::string> Faults;
    std::set<QString> Opened;
    // The caption of the window each item opened.
    std::map<QString, QString> Titles;
};

Sweep SweepMenus(QWidget* main, QMenuBar* bar, std::initializer_list<const char*> namedItems)
{
    Sweep sweep;
    std::vector<QStringList> items;
    std::set<QString> listed;
    for (const char* item : namedItems)
        listed.insert(QString::fromLatin1(item));
    for (QAction* top : bar->actions())
        if (top->menu()) WindowItems(top->menu(), {journey::PlainCaption(top->text())}, items, listed);
    for (const QString& gone : listed)
        ADD_FAILURE() << "no menu item " << gone.toStdString();
    const auto read = [&](const QString& item, QWidget* window) {
        sweep.Opened.insert(item);
        sweep.Titles[item] = window->windowTitle();
        for (const std::string& f : CutCaptions(window))
            sweep.Faults.push_back(item.toStdString() + ": " + f);
    };
    for (const QStringList& steps : items) {
        const QString item = steps.join(QLatin1Char('/'));
        SCOPED_TRACE(item.toStdString());
        journey::ChooseAndClose([&] { return journey::ChooseMenu(main, steps); },
                                [&](QWidget* window) { read(item, window); });
    }
    return sweep;
}

TEST(JourneyDialogTexts, NoWindowFromTheStudiosMenusCutsACaption)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    Sweep sweep;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        sweep = SweepMenus(main, main->menuBar(),
                           {"File/Open",
                            "Edit/Transpose",
                            "Edit/Scale Velocities",
                            "Edit/Quantize",
                            "Edit/Randomize",
                            "Edit/Length Percentage",
                            "Edit/Length Fixed",
                            "Edit/Interpolate",
                            "Edit/Thin data",
                            "Edit/Force To Key",
                            "View/Sampler",
                            "View/Synth",
                            "View/Tempos",
                            "View/Markers",
                            "View/Meter Key",
                            "View/SysX",
                            "View/Audio Files",
                            "View/CPU Monitor",
                            "View/Globals",
                            "View/Metronome",
                            "Project/Options",
                            "Project/Timebase",
                            "Project/Project Info",
                            "Options/Application Options",
                            "Options/Edit Theme",
                            "Options/Audio And Midi Setup",
                            "AudioX/Audio Driver/Setup",
                            "Tools/Virtual MIDI Keyboard",
                            "Tools/Beat Calculator",
                            "Tools/MSB/LSB Calculator",
                            "Tools/Key Record MIDI Control Keys",
                            "Tools/Environment Tools",
                            "Tools/Images",
                            "Help/Mouse And Keyboard",
                            "Help/PC Keyboard Map"});
    });
    EXPECT_EQ(rc, 0);
    for (const char* window : {"File/Export Audio...", "Options/Edit Theme", "Tools/Virtual MIDI Keyboard",
                               "Help/PC Keyboard Map", "Project/Options"})
        EXPECT_TRUE(sweep.Opened.count(QString::fromLatin1(window))) << window << " opened no window";
    EXPECT_TRUE(sweep.Faults.empty()) << "cut captions:" << journey::Lines(sweep.Faults);
}

TEST(JourneyDialogTexts, NoWindowFromFerrolynsMenusCutsACaption)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = home.File("tone.wav");
    ASSERT_EQ(
        tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440"}),
        0);
    journey::CancelEverything ui;
    Sweep sweep;
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        auto* main = qobject_cast<QMainWindow*>(journey::AwaitWindow("AForm_WaveEditor"));
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::PumpUntil([&] { return !main->findChildren<QMdiSubWindow*>().isEmpty(); }))
            << "the file did not open";
        // With the whole sound selected every command has something to work on.
        ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
        sweep = SweepMenus(main, main->menuBar(),
                           {"File/Export", "Edit/Convert Format", "Edit/Add noise", "Edit/Repeat", "Edit/Speed",
                            "Edit/Trim", "Volume/Fade", "Volume/Normalize Partial", "Volume/Quantize",
                            "Volume/Scale Amplitude", "Loop/X-Fade Loop", "Options/Default Format For New Files",
                            "Options/Other Options", "Options/Graphics/Fade Colors", "Effects/ChorusX",
                            "Effects/Reverb/Reverb", "Effects/Filter/3BandEQ"});
    });
    EXPECT_EQ(rc, 0);
    for (const char* window : {"Volume/Fade", "Setup/Setup...", "Effects/Reverb/Reverb"})
        EXPECT_TRUE(sweep.Opened.count(QString::fromLatin1(window))) << window << " opened no window";
    // The format of a conversion and of new files each in its own dialog.
    EXPECT_EQ(sweep.Titles[QStringLiteral("Edit/Convert Format")].toStdString(), "Convert Sample Type");
    EXPECT_EQ(sweep.Titles[QStringLiteral("Options/Default Format For New Files")].toStdString(), "Format");
    EXPECT_TRUE(sweep.Faults.empty()) << "cut captions:" << journey::Lines(sweep.Faults);
}

// Every command of the studio's menus, chosen as a user chooses it on a song of three tracks
// with its clips selected, and then on the song the commands left; whatever window a command
// opens is closed on its cancel side. No command may crash, fail the checkers or stop the
// studio from ending as it does when the user quits.
TEST(JourneyMenus, EveryCommandOfTheStudiosMenusRunsOnASong)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, scipy"}) == 0,
             "python3-mido and python3-scipy");
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    std::vector<QString> ran;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::OpenThreePartSong(main, home));
        ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
        // The file commands last: a new or closed song leaves the others nothing to work on.
        std::vector<QStringList> items, fileItems;
        for (QAction* top : main->menuBar()->actions())
            if (top->menu()) journey::LeafItems(top->menu(), {journey::PlainCaption(top->text()).trimmed()}, items);
        std::erase_if(items, [&](const QStringList& steps) {
            if (steps.front() != QStringLiteral("File")) return false;
            if (steps.join(QLatin1Char('/')) != QStringLiteral("File/Exit")) fileItems.push_back(steps);
            return true;
        });
        items.insert(items.end(), fileItems.begin(), fileItems.end());
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            SCOPED_TRACE(item.toStdString());
            if (journey::ChooseAndClose([&] { return journey::ChooseMenu(main, steps); }, [](QWidget*) {}, 60))
                ran.push_back(item);
        }
    });
    EXPECT_EQ(rc, 0);
    for (const char* command : {"Edit/Cut", "Edit/Paste", "Edit/Delete", "Edit/Quantize", "Track/Timbrel2",
                                "Transport/Record", "Transport/Play", "File/New"})
        EXPECT_NE(std::find(ran.begin(), ran.end(), QString::fromLatin1(command)), ran.end())
            << command << " was not among the commands that ran";
}

} // namespace
