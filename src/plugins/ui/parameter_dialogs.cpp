/*
 * Builds four small dialogs and one shared calculator, and offers the four to the cards as hooks.
 * The constructors lay out the widgets, while arithmetic, limits and parameter texts come from
 * functions in cards, so the dialogs mainly move strings and decide when they may close. Each hook
 * makes its dialog on the stack, runs it modally and reads any answer before the dialog is
 * destroyed. The calculator has no hook here: it lives in a single slot from the first
 * SharedCalculator call until FreeSharedCalculator.
 */
#include "plugins/ui/parameter_dialogs.h"

#include <memory>

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/param_dialogs.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

using cards::NamedButton;

// Name may be null for fixed text that nobody needs to look up; Edit, in contrast, needs a name.
QLabel* Label(QWidget* Parent, const char* Name, const std::string& Text)
{
    auto* l = new QLabel(ToQString(Text), Parent);
    if (Name) l->setObjectName(QString::fromLatin1(Name));
    l->setWordWrap(true);
    return l;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, const char* Text)
{
    auto* e = new QLineEdit(QString::fromLatin1(Text), Parent);
    e->setObjectName(QString::fromLatin1(Name));
    return e;
}

// Called first in each dialog's constructor, while nothing is visible yet: changing the window
// flags of a shown dialog would hide it.
void ToolWindow(QDialog& Dialog, const char* Caption, bool OnTop)
{
    Dialog.setWindowTitle(QString::fromUtf8(Caption));
    Dialog.setWindowFlag(Qt::Tool);
    if (OnTop) Dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}

std::unique_ptr<TfrmRPNXCalculator>& CalculatorSlot()
{
    static std::unique_ptr<TfrmRPNXCalculator> calculator;
    return calculator;
}

} // namespace

TScaleParamDlg::TScaleParamDlg(const std::vector<std::string>& Names, QWidget* Parent) : QDialog(Parent)
{
    ToolWindow(*this, "Scale Parameter", false);
    lbParam = new QListWidget(this);
    lbParam->setObjectName(QStringLiteral("lbParam"));
    // Rows keep the order of Names, so currentRow() is directly the index that the ScaleDialog
    // hook returns.
    for (const std::string& n : Names)
        lbParam->addItem(ToQString(n));
    // With no names the current row stays -1, which Ok refuses.
    if (lbParam->count() > 0) lbParam->setCurrentRow(0);
    edtPercent = Edit(this, "edtPercent", "100");
    btnOk = NamedButton(this, "btnOk", "&Ok");
    QuickButtonX1 = NamedButton(this, "QuickButtonX1", "&Cancel");
    // Goes through Ok rather than straight to accept, so a refused entry keeps the dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(QuickButtonX1, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(this, nullptr, "Param"));
    layout->addWidget(lbParam);
    layout->addWidget(Label(this, nullptr, "Percentage (0..1000)"));
    layout->addWidget(edtPercent);
    layout->addWidget(Label(this, nullptr, "Scales the selected parameter by percentage for all presets."));
    layout->addWidget(Label(this, nullptr, "Mostly used for adjusting gains."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(QuickButtonX1);
    layout->addLayout(buttons);
}

// Parses the text again on every call. The hook calls it after exec() has returned, which works
// because the hidden dialog and its field still exist.
float TScaleParamDlg::GetFactor() const { return cards::ScaleFactorOf(FromQString(edtPercent->text())); }

void TScaleParamDlg::Ok()
{
    // Both a selected row and an accepted factor are needed, so a caller that sees Accepted can
    // use the two without checking them again.
    if (lbParam->currentRow() >= 0 && cards::ScaleFactorAccepted(GetFactor()))
        accept();
    else
        ShowInfoMessage(cards::kScaleRefused);
}

TParameterDetailsDlg::TParameterDetailsDlg(TDSPBasePlugin& Card, int32_t ParamIndex, QWidget* Parent)
    : QDialog(Parent), Card(Card), ParamIndex(ParamIndex)
{
    ToolWindow(*this, "Parameter Details", false);
    // The "Param" texts stand until Fill replaces them.
    lblName = Label(this, "lblName", "Param");
    lblGUiCaption = Label(this, "lblGUiCaption", "Param");
    lblDetails = Label(this, "lblDetails", "Param");
    lblIndex = Label(this, "lblIndex", "Param");
    lbMapped = new QListWidget(this);
    lbMapped->setObjectName(QStringLiteral("lbMapped"));
    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {lblName, lblGUiCaption, lblDetails, lblIndex})
        layout->addWidget(l);
    layout->addWidget(Label(this, "QuickLabel1", "Controllers mapped to this parameter"));
    layout->addWidget(lbMapped);
}

// Must be called after construction and before the dialog is shown. If the parameter cannot be
// described, it returns before touching any widget, so the "Param" texts stay.
void TParameterDetailsDlg::Fill()
{
    cards::ParameterDetails d;
    if (!cards::DescribeParameter(Card, ParamIndex, d)) return;
    lblName->setText(ToQString(d.Name));
    lblGUiCaption->setText(ToQString(d.Caption));
    lblDetails->setText(ToQString(d.Details));
    lblIndex->setText(ToQString(d.Index));
    // Cleared first, so that a repeated Fill does not list the controllers twice.
    lbMapped->clear();
    for (const std::string& line : d.Mapped)
        lbMapped->addItem(ToQString(line));
}

TQuickHelpForm::TQuickHelpForm(std::string Address, QWidget* Parent) : QDialog(Parent), HelpAddress(std::move(Address))
{
    ToolWindow(*this, "Quick Help", true);
    QuickButton1 = NamedButton(this, "QuickButton1", "See internet for more info and updates...");
    QuickButton1->setCursor(Qt::PointingHandCursor);
    QuickMemo1 = new QPlainTextEdit(this);
    QuickMemo1->setObjectName(QStringLiteral("QuickMemo1"));
    QuickMemo1->setReadOnly(true);
    QuickMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QStringList lines;
    for (const std::string& l : cards::QuickHelpLines())
        lines << ToQString(l);
    // join puts line breaks only between the lines, so the text does not end in an empty one.
    QuickMemo1->setPlainText(lines.join(QLatin1Char('\n')));
    connect(QuickButton1, &QPushButton::clicked, this, [this] { OpenAddress(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(this, nullptr, "How to use the controls..."));
    layout->addWidget(QuickMemo1);
    layout->addWidget(QuickButton1);
}

void TQuickHelpForm::OpenAddress()
{
    // Closes only when the address was opened. After a failure the dialog stays, so the help text
    // remains readable and the user can try again.
    if (plat::CurrentUserInterface().OpenUrl(HelpAddress))
        accept();
    else
        ShowErrorMessage(cards::kBrowserFailed);
}

// Both buttons work on the three text fields and neither closes the dialog. Closing the window
// only hides it, so the shared instance still has its last values when it is shown again.
TfrmRPNXCalculator::TfrmRPNXCalculator(QWidget* Parent) : QDialog(Parent)
{
    ToolWindow(*this, "Coarse/Fine (MSB/LSB) Calculator", true);
    edtEncoded = Edit(this, "edtEncoded", "0");
    edtCoarse = Edit(this, "edtCoarse", "0");
    edtFine = Edit(this, "edtFine", "0");
    // Mind the names: QuickButton2 encodes and QuickButton1 decodes.
    QuickButton2 = NamedButton(this, "QuickButton2", "Encode");
    QuickButton1 = NamedButton(this, "QuickButton1", "De-Encode");
    connect(QuickButton2, &QPushButton::clicked, this, [this] {
        std::string c = FromQString(edtCoarse->text()), f = FromQString(edtFine->text()), e;
        // All three fields are written back, the inputs included, so a change the function makes
        // to its input is shown as well. A MIDI pair holds 7 bits each: coarse 2 with fine 3 is 2
        // * 128 + 3 = 259, and 127 with 127 is the 16383 named in the label.
        cards::EncodeCoarseFine(c, f, e);
        edtCoarse->setText(ToQString(c));
        edtFine->setText(ToQString(f));
        edtEncoded->setText(ToQString(e));
    });
    connect(QuickButton1, &QPushButton::clicked, this, [this] {
        std::string e = FromQString(edtEncoded->text()), c, f;
        // The reverse direction: 259 splits into coarse 2 and fine 3.
        cards::DecodeCoarseFine(e, c, f);
        edtEncoded->setText(ToQString(e));
        edtCoarse->setText(ToQString(c));
        edtFine->setText(ToQString(f));
    });
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, nullptr, "Encoded Coarse/Fine Value (0..16383)"), 0, 0);
    grid->addWidget(edtEncoded, 0, 1);
    grid->addWidget(Label(this, nullptr, "Coarse/MSB"), 1, 0);
    grid->addWidget(edtCoarse, 1, 1);
    grid->addWidget(Label(this, nullptr, "Fine/LSB"), 2, 0);
    grid->addWidget(edtFine, 2, 1);
    grid->addWidget(QuickButton2, 3, 0);
    grid->addWidget(QuickButton1, 3, 1);
    grid->addWidget(Label(this, nullptr,
                          "Encoded numbers are how humans think of them and the un-encoded MSB/LSB pair is how MIDI "
                          "thinks of these numbers. Example RPN 129 is MSB=1 and LSB=1 to MIDI."),
                    4, 0, 1, 2);
}

TfrmConvOldCC::TfrmConvOldCC(QWidget* Parent) : QDialog(Parent)
{
    ToolWindow(*this, "Converting Old CC's", true);
    lblConvertXX = Label(this, "lblConvertXX", "Loading bank from older format. Please choose action to take...");
    btnConvert = NamedButton(this, "btnConvert", "Convert used CC's only");
    btnAsWas = NamedButton(this, "btnAsWas", "Map as it was");
    btnNoAct = NamedButton(this, "btnNoAct", "Take no action");
    // Choice is set before accept(), because accept() ends in done(), which refuses to close while
    // Choice is still -1. The button handlers capture this lambda by value, since the local one is
    // gone when the constructor returns.
    const auto choose = [this](int32_t c) {
        Choice = c;
        accept();
    };
    connect(btnConvert, &QPushButton::clicked, this, [choose] { choose(cards::kOldConvertUsed); });
    connect(btnAsWas, &QPushButton::clicked, this, [choose] { choose(cards::kOldMapAsItWas); });
    connect(btnNoAct, &QPushButton::clicked, this, [choose] { choose(cards::kOldTakeNoAction); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblConvertXX, 0, 0, 1, 2);
    grid->addWidget(btnConvert, 1, 0);
    grid->addWidget(Label(this, nullptr,
                          "Click this option if you did not use any external controllers from other keyboards and "
                          "sequencers in your old song. Any automated controllers will be automatically assigned."),
                    1, 1);
    grid->addWidget(btnAsWas, 2, 0);
    grid->addWidget(Label(this, nullptr,
                          "Click this option only if you used many CC's and RPN's from an external keyboard or "
                          "sequencer. Do not click this if you are not sure. This option will take up memory in the "
                          "new file."),
                    2, 1);
    grid->addWidget(Label(this, nullptr,
                          "If you select \"Map as it was\", you can always cleanup the controller mappings using the "
                          "controllers editor of a plugin."),
                    3, 1);
    grid->addWidget(btnNoAct, 4, 0);
    grid->addWidget(Label(this, nullptr,
                          "Click this option to leave the new default controller mappings as is. You will then be "
                          "able to map any controllers, RPN's, NRPN's and ChanAft as well."),
                    4, 1);
    grid->addWidget(Label(this, nullptr, "Choose to \"Convert used CC's only\" if you are not sure..."), 5, 0, 1, 2);
}

// QDialog's accept() and reject() both end here, and the window's close button arrives through
// reject(). Returning without calling the base keeps the dialog visible and exec() running, so it
// cannot be left without a choice.
void TfrmConvOldCC::done(int Result)
{
    if (Choice == -1) {
        ShowInfoMessage("Please select how to handle the conversion.");
        return;
    }
    QDialog::done(Result);
}

void TfrmConvOldCC::reject() { done(QDialog::Rejected); }

namespace cards {

QPushButton* NamedButton(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter in a text field would then
    // click one of them. With this off, Enter neither confirms a half-typed percentage nor picks a
    // conversion.
    b->setAutoDefault(false);
    return b;
}

// Made on first use and without a parent, so the slot is its only owner. The reference is valid
// until FreeSharedCalculator; a later call makes a new calculator with its fields back at 0.
TfrmRPNXCalculator& SharedCalculator()
{
    auto& slot = CalculatorSlot();
    if (!slot) slot = std::make_unique<TfrmRPNXCalculator>();
    return *slot;
}

// Asks without side effects, whereas calling SharedCalculator to find out would create one.
bool SharedCalculatorExists() { return bool(CalculatorSlot()); }

// Has to run while the QApplication still exists: a widget left in the static slot would be
// destroyed only at program exit. Does nothing when the slot is empty.
void FreeSharedCalculator() { CalculatorSlot().reset(); }

void InstallParameterDialogs()
{
    CardHooks& h = Hooks();
    h.ScaleDialog = [](const std::vector<std::string>& Names, int32_t& Index, float& Factor) {
        TScaleParamDlg dialog(Names);
        // On a cancel, Index and Factor keep the caller's values.
        if (dialog.exec() != QDialog::Accepted) return false;
        Index = dialog.lbParam->currentRow();
        Factor = dialog.GetFactor();
        return true;
    };
    h.ShowParameterDetails = [](TDSPPLuginX& Card, int32_t Index) {
        TParameterDetailsDlg dialog(Card, Index);
        // Fill's early return is not reported, so the dialog is shown in either case.
        dialog.Fill();
        dialog.exec();
    };
    h.ShowQuickHelp = [](TDSPPLuginX& Card) {
        TQuickHelpForm dialog(Card.QuickHelpAddress);
        dialog.exec();
    };
    h.AskOldControllers = [] {
        TfrmConvOldCC dialog;
        // The result of exec() is not needed: done() lets the dialog end only after a choice, so
        // Choice carries the answer.
        dialog.exec();
        return dialog.Choice;
    };
}

} // namespace cards
