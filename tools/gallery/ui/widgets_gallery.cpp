// Writes pictures of the widget kit for a person to look at: widgets_gallery [folder]
// (default: widgets_gallery beside the program). Runs offscreen unless told otherwise.
#include <cstdlib>
#include <cstdio>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "foundation/folders.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_services.h"
#include "widgets/colour_set.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/colour_editor.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/message_dialog.h"
#include "widgets/ui/popup_chooser.h"
#include "widgets/ui/progress_dialog.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/splash_window.h"
#include "widgets/ui/widget_kit.h"
#include "widgets/ui/xp_speed_button.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/data_view_port.h"
#include "widgets/ui/quick_notebook.h"
#include "widgets/ui/res_images.h"
#include "widgets/ui/speed_button_x.h"
#include "widgets/ui/time_edit.h"
#include "widgets/ui/timer_button.h"

namespace {

// Set once in main before the first picture, without a trailing slash; Save adds the separator.
QString gFolder;
// Counts pictures that could not be written. One failure does not stop the rest; main turns the
// count into the exit code.
int gFailures = 0;

// Qt picks the image format from the name's suffix, so each name needs one. Paths written go to
// stdout and failures to stderr, which keeps the list of pictures usable on its own.
void Save(const QImage& image, const char* name)
{
    const QString file = gFolder + "/" + name;
    if (image.save(file)) {
        std::printf("%s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++gFailures;
    }
}

// grab renders the widget into a pixmap even if it was never shown, so callers may pass a form
// they have only built.
void Save(QWidget& widget, const char* name) { Save(widget.grab().toImage(), name); }

// Draws each gradient style into its own tile, left to right and then down. The sheet has 9 x 3 =
// 27 cells, so a style numbered 27 or more would fall outside it and need another row.
void Gradients()
{
    constexpr int kTile = 90, kColumns = 9;
    QImage gallery(kColumns * kTile, 3 * kTile, QImage::Format_RGB32);
    gallery.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&gallery);
        plat::qt::QtCanvas canvas(painter);
        for (int style = 0; style <= fdNone; ++style) {
            // Style 10, for example, gives column 1 and row 1, so its tile starts at 90, 90.
            const int x = (style % kColumns) * kTile, y = (style / kColumns) * kTile;
            // Set again for each tile, so each fill starts from the same brush colour whatever the
            // call before it left there.
            canvas.Brush.Color = RGB(30, 80, 160);
            FillGradientStyle(canvas, {x + 4, y + 4, x + kTile - 4, y + kTile - 4}, style, RGB(250, 230, 120));
        }
    }
    Save(gallery, "gradients.png");
}

// Pictures the same form under two looks. KitLook gives access to shared settings, and
// RefreshQuickControls brings controls that already exist into line with them.
void FormBeforeAndAfterALookChange()
{
    // This must be a copy, not a reference: the fields are changed in place below, and the copy is
    // what restores them.
    const TKitLook saved = KitLook();
    TQuickForm form;
    form.resize(160, 80);
    auto* button = new TXPSpeedButton(&form);
    button->setGeometry(20, 25, 120, 30);
    button->SetCaption("&Apply");
    Save(form, "form_before.png");
    KitLook().PanelColor = RGB(60, 90, 60);
    KitLook().PanelFont.Color = clWhite;
    RefreshQuickControls();
    Save(form, "form_after.png");
    // The look is shared by the whole program, so without this the pictures made later would take
    // on the green panel and white text.
    KitLook() = saved;
    RefreshQuickControls();
}

// Takes one button through its normal, hovered, pressed and disabled states and pastes a picture
// of each side by side, 90 pixels apart. The order matters, as each state is reached from the one
// before.
void SpeedButtonStates()
{
    QImage states(4 * 90, 40, QImage::Format_RGB32);
    states.fill(Qt::white);
    {
        QPainter painter(&states);
        TXPSpeedButton b;
        b.resize(80, 30);
        b.SetCaption("OK");
        b.SetColor(RGB(200, 200, 200));
        painter.drawPixmap(5, 5, b.grab());
        b.MouseEnter();
        painter.drawPixmap(95, 5, b.grab());
        QTest::mousePress(&b, Qt::LeftButton);
        painter.drawPixmap(185, 5, b.grab());
        // Release and leave come before disabling, so that the last picture does not carry over
        // the pressed or hovered state.
        QTest::mouseRelease(&b, Qt::LeftButton);
        b.MouseLeave();
        b.setEnabled(false);
        painter.drawPixmap(275, 5, b.grab());
    }
    Save(states, "speed_button_states.png");
}

// Builds one form holding a sample of each quick control. The controls are made with new and given
// a parent, which deletes them with the form. They are added before show, since Qt does not show a
// child added to a visible parent by itself.
void QuickControls()
{
    TQuickForm form;
    form.resize(420, 330);
    auto* bar = new TQuickToolBar(&form);
    bar->setGeometry(0, 0, 420, 30);
    for (const char* caption : {"Play", "Stop", "Record"}) {
        auto* l = new TQuickLabel(bar);
        l->resize(50, 18);
        l->SetCaption(caption);
        l->SetAlignment(taCenter);
    }
    // The labels were given sizes but no positions, so this comes after the last of them has been
    // added.
    bar->AlignControls();
    auto* panel = new TQuickPanel(&form);
    panel->setGeometry(10, 45, 190, 60);
    panel->SetBorderWidth(2);
    panel->SetCaption("Quick panel");
    auto* sunken = new TQuickPanel(&form);
    sunken->setGeometry(210, 45, 200, 60);
    sunken->SetBorderReverse(true);
    sunken->SetCaption("Sunken");
    auto* group = new TQuickGroupBox(&form);
    group->setGeometry(10, 115, 190, 120);
    group->setTitle("Oscillator");
    auto* check = new TQuickCheckBox(group);
    check->setGeometry(10, 25, 150, 17);
    check->setText("Sync");
    check->setChecked(true);
    auto* grey = new TQuickCheckBox(group);
    grey->setGeometry(10, 47, 150, 17);
    grey->setText("Mixed");
    grey->SetIndeterminate(true);
    auto* edit = new TQuickEdit(group);
    // Passes the edit's own height back, so that only its position and width change.
    edit->setGeometry(10, 70, 100, edit->height());
    edit->setText("Lead synth");
    auto* track = new TQuickTrackBar(group);
    track->move(10, 95);
    auto* radios = new TQuickRadioGroup(&form);
    radios->setGeometry(210, 115, 200, 120);
    radios->setTitle("Wave");
    radios->SetItems({"Saw", "Square", "Sine", "Noise"});
    radios->SetColumns(2);
    // Comes after SetItems, so that the index has an entry to refer to.
    radios->SetItemIndex(1);
    auto* combo = new TQuickComboBox(&form);
    combo->setGeometry(10, 245, 190, 22);
    combo->addItems({"Low pass", "High pass"});
    auto* list = new TQuickListBox(&form);
    list->setGeometry(210, 245, 200, 40);
    list->addItems({"Kick", "Snare", "Hat"});
    auto* footer = new TQuickFooterBar(&form);
    footer->setGeometry(0, 300, 420, 30);
    footer->SetCaption("Footer bar");
    footer->SetAlignment(taLeftJustify);
    form.show();
    Save(form, "quick_controls.png");
}

// Builds the dialogs and pictures them without running them, so nothing waits for an answer.
void MessageBoxes()
{
    const std::string text =
        "The song could not be saved because the folder it was opened from is no longer there. Choose another "
        "folder for it with Save As, or plug the drive back in and try again; nothing of the song has been lost so "
        "far.";
    // The two arrays are read in step: kinds[i] is shown with sets[i]. Both need as many entries
    // as the loop below counts, so a new case means changing all three.
    const TMsgDlgType kinds[] = {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom};
    const TMsgDlgButtons sets[] = {mbOKCancel, mbOK, mbOK | mbHelp, mbYesNoCancel, mbAbortRetryIgnore};
    for (int i = 0; i < 5; ++i) {
        auto form = BuildMessageDialog(text, kinds[i], sets[i]);
        const std::string name = "message_box_" + std::to_string(i) + ".png";
        Save(*form, name.c_str());
    }
}

// Pictures the progress dialog with a second step begun inside the first, then the splash window.
void ProgressAndSplash()
{
    TkvProg p;
    p.BeginStep(50, "File Search", "Locating File", "", 0);
    p.BeginStep(0, "Converting Bits", "Converting", "block", 250);
    p.Progress(40, "half");
    (void)QTest::qWaitForWindowExposed(&p);
    // Taken while both steps are still open. Each BeginStep is matched by one EndStep, so two
    // follow.
    Save(p, "progress_nested_step.png");
    p.EndStep();
    p.EndStep();

    ShowSplashWindow();
    // The window is reached through a global pointer, so it is tested before use and pictured
    // before FreeSplashWindow.
    if (AForm_MirelSplash) Save(*AForm_MirelSplash, "splash.png");
    FreeSplashWindow();
}

// Pictures the colour editor while ConfigFolder points at an empty temporary folder, so the user's
// own configuration folder is not the one in use. The global colours are created after the switch
// and freed before the old folder is put back.
void ColourEditor()
{
    const std::string savedConfig = ConfigFolder;
    QTemporaryDir config;
    // QTemporaryDir gives its path without a trailing slash, so one is added here.
    ConfigFolder = config.path().toStdString() + "/";
    CreateGlobalColors();
    {
        // The inner block destroys the form before the global colours are freed.
        TAForm_Colors form;
        form.FillColorList();
        form.show();
        Save(form, "colour_editor.png");
    }
    FreeGlobalColors();
    ConfigFolder = savedConfig;
}

// A popup chooser's list opened from a combo on a form, pictured together.
void PopupList()
{
    TQuickForm form;
    form.resize(240, 60);
    form.move(200, 150);
    auto* combo = new TQuickPopupCombo(&form);
    combo->setGeometry(20, 19, 120, 22);
    combo->SetItems({"Sine", "Saw", "Square", "Triangle", "Noise", "Pulse", "Ramp"});
    combo->SetItemIndex(1);
    combo->PopupAsMenu = false;
    form.show();
    // The form is already shown at this point; the click opens the list, and PopupList is asked
    // for it only afterwards.
    combo->Click();
    TAForm_QuickPopup* popup = combo->PopupList();
    // With no list there is nothing to picture: the function leaves without writing a file or
    // adding to gFailures.
    if (!popup) return;
    // The form and the list are separate windows, so their screen rectangles are joined and
    // widened by 10 on each side. Subtracting the area's top left turns screen positions into
    // image positions: if the form at 200, 150 is the leftmost and topmost, the area starts at
    // 190, 140 and the form is drawn at 10, 10.
    const QRect area = form.frameGeometry().united(popup->geometry()).adjusted(-10, -10, 10, 10);
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(QColor(70, 90, 120));
    {
        QPainter painter(&shot);
        painter.drawPixmap(form.pos() - area.topLeft(), form.grab());
        // Drawn after the form, so the list covers it where the two overlap.
        painter.drawPixmap(popup->pos() - area.topLeft(), popup->grab());
    }
    Save(shot, "popup_list.png");
    popup->hide();
}

} // namespace

// The value and time edits, notebook, view port, picture buttons, choosers and tool images.
void EditsNotebookAndChoosers()
{
    TQuickForm form;
    form.resize(560, 330);
    auto* notebook = new TQuickNotebook(&form);
    notebook->setGeometry(10, 10, 300, 190);
    // Put names the page already at index 0, and the two Add calls append pages 1 and 2. The
    // switch to page 2 at the end relies on this.
    notebook->Pages().Put(0, "Values");
    notebook->Pages().Add("Loop");
    notebook->Pages().Add("Colours");
    notebook->SetPageIndex(0);
    QWidget& values = *notebook->GetPage(0);
    const struct {
        TAudioEditKind kind;
        double value;
    } kinds[] = {{aekNote, 61}, {aekTempo, 120}, {aekPercentage, 50}, {aekTick, 7}, {aekReal, 2.25}};
    // Rows are 20 high and 26 apart, which leaves gaps of 6: they start at 10, 36, 62, 88 and 114.
    int y = 10;
    for (const auto& k : kinds) {
        auto* edit = new TAudioEdit(&values);
        edit->setGeometry(10, y, 90, 20);
        // The kind is set first, so that the value arrives when the edit already knows how to
        // treat it.
        edit->SetAudioEditKind(k.kind);
        edit->SetValue(k.value);
        y += 26;
    }
    auto* time = new TTimeEdit(&values);
    time->setGeometry(120, 10, 150, 21);
    time->SetTimeEditType(tetNormal);
    time->BarEdit().SetValue(3);
    time->BeatEdit().SetValue(2);
    time->TickEdit().SetValue(100);
    auto* colour = new TQVColorCombo(&values);
    colour->SetMode(cmSimple);
    colour->setGeometry(120, 46, 150, 22);
    colour->SetColorBox(true);
    colour->SetColor(RGB(0, 128, 128));
    auto* gradient = new TGradientStyleCombo(&values);
    gradient->setGeometry(120, 80, 150, 22);
    gradient->SetFillDirection(fdCircOut);

    auto* view = new TDataViewPort(&form);
    view->SetBorderWidth(2);
    view->setGeometry(320, 10, 230, 190);

    TXResImages images;
    for (const char* name :
         {"SEQT_TRACKSCMD", "SEQT_SELCLIPS", "SEQT_AUTOSEL", "SEQT_SELSNAP", "SEQT_COPY", "SEQT_PASTE", "SEQT_DELETE",
          "SEQT_EDIT", "SEQT_UNDO", "SEQT_REDO", "SEQT_SEQWAVES", "SEQT_HELP"})
        images.AddResource(name);
    int x = 10;
    // Runs to Count rather than to the number of names, so Get is asked only for indexes the
    // collection reports.
    for (int32_t i = 0; i < images.Count(); ++i) {
        auto* b = new TSpeedButtonX(&form);
        b->setGeometry(x, 215, 28, 28);
        // Even buttons are transparent and odd ones are not, so both ways of drawing appear in the
        // row.
        b->SetTransparent(i % 2 == 0);
        b->SetColor(RGB(200, 200, 200));
        b->SetPictureOff(*images.Get(i));
        // The fourth button is put in its hovered state for the picture.
        if (i == 3) b->MouseEnter();
        x += 32;
    }
    auto* repeat = new TTimerButton(&form);
    repeat->setGeometry(10, 260, 60, 24);
    repeat->SetCaption("Repeat");
    form.show();
    Save(form, "kit_edits_notebook_choosers.png");
    // The first picture has been saved by now, so changing the page affects only the second, which
    // shows the notebook without the form.
    notebook->SetPageIndex(2);
    Save(*notebook, "kit_notebook_third_page.png");
}

// Prepares the folder, Qt and the kit, makes the pictures one after another and returns 0 only if
// no write failed. A folder that cannot be made ends the run with 1 before anything is set up in
// the kit.
int main(int argc, char** argv)
{
    // The final 0 keeps a value that is already set, so the caller can choose another platform. It
    // must precede QApplication, which reads the variable when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // applicationDirPath needs the application object, so this cannot move above it.
    gFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                       : QCoreApplication::applicationDirPath() + QStringLiteral("/widgets_gallery");
    // mkpath also succeeds when the folder already exists, so repeated runs work and write over
    // pictures of the same name.
    if (!QDir().mkpath(gFolder)) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(gFolder));
        return 1;
    }
    // The services go in before the kit starts and come out after it ends, so they are there for
    // the kit's whole life.
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();
    Gradients();
    FormBeforeAndAfterALookChange();
    SpeedButtonStates();
    QuickControls();
    MessageBoxes();
    ProgressAndSplash();
    ColourEditor();
    PopupList();
    EditsNotebookAndChoosers();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return gFailures == 0 ? 0 : 1;
}
