#include "platform/qt/qt_user_interface.h"

#include <algorithm>
#include <cstring>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"
#include "platform/process.h"
#include "platform/qt/qt_strings.h"

namespace plat::qt {

namespace {

struct ButtonInfo {
    TMsgDlgButtons bit;
    const char* caption;
    const char* name;
    TModalResult result;
};

constexpr ButtonInfo kButtons[] = {
    {mbYes, "&Yes", "Yes", mrYes},          {mbNo, "&No", "No", mrNo},
    {mbOK, "OK", "OK", mrOk},               {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "&Abort", "Abort", mrAbort},  {mbRetry, "&Retry", "Retry", mrRetry},
    {mbIgnore, "&Ignore", "Ignore", mrIgnore}, {mbAll, "&All", "All", mrAll},
    {mbNoToAll, "N&o to All", "NoToAll", mrNoToAll}, {mbYesToAll, "Yes to &All", "YesToAll", mrYesToAll},
};

QString KindCaption(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    default: return QCoreApplication::applicationName();
    }
}

QMessageBox::Icon KindIcon(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

std::string ToQtFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

QtUserInterface::QtUserInterface() = default;
QtUserInterface::~QtUserInterface() = default;

TModalResult QtUserInterface::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                            int32_t)
{
    QMessageBox box(KindIcon(kind), KindCaption(kind), ToQString(text));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* cancelButton = nullptr;
    const TMsgDlgButtons defaultBit = (buttons & mbOK) ? mbOK : (buttons & mbYes) ? mbYes : mbRetry;
    const TMsgDlgButtons cancelBit = (buttons & mbCancel) ? mbCancel : (buttons & mbNo) ? mbNo : mbOK;
    for (const ButtonInfo& b : kButtons) {
        if (!(buttons & b.bit)) continue;
        QPushButton* button = box.addButton(QString::fromUtf8(b.caption), QMessageBox::ActionRole);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setProperty("modalResult", b.result);
        if (b.bit == defaultBit) defaultButton = button;
        if (b.bit == cancelBit) cancelButton = button;
    }
    if (defaultButton) box.setDefaultButton(static_cast<QPushButton*>(defaultButton));
    if (cancelButton) box.setEscapeButton(cancelButton);
    box.exec();
    if (QAbstractButton* clicked = box.clickedButton()) {
        const QVariant r = clicked->property("modalResult");
        if (r.isValid()) return r.toInt();
    }
    return mrCancel; // close box
}

bool QtUserInterface::AskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, ToQString(caption), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(value), &ok);
    if (!ok) return false;
    value = FromQString(text.left(255));
    return true;
}

void QtUserInterface::ShowStep()
{
    if (!progress_) {
        progress_ = std::make_unique<QProgressDialog>();
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setMinimumDuration(0);
        progress_->setRange(0, 100);
        QObject::connect(progress_.get(), &QProgressDialog::canceled, [this] { cancelRequested_ = true; });
    }
    progress_->setWindowTitle(ToQString(current_.caption));
    progress_->setLabelText(ToQString(current_.task + (current_.status.empty() ? "" : "\n" + current_.status)));
    progress_->setValue(std::clamp(current_.position, 0, 100));
    progress_->show();
}

void QtUserInterface::BeginStep(int32_t position, const std::string& caption, const std::string& task,
                                const std::string& status, int32_t)
{
    if (steps_.empty()) cancelRequested_ = false;
    steps_.push_back(current_);
    current_ = {position, caption, task, status};
    ShowStep();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUserInterface::Progress(int32_t position, const std::string& status)
{
    current_.position = position;
    current_.status = status;
    if (progress_) ShowStep();
    QCoreApplication::processEvents();
}

void QtUserInterface::EndStep()
{
    if (steps_.empty()) return;
    current_ = steps_.back();
    steps_.pop_back();
    if (steps_.empty()) {
        if (progress_) progress_->hide();
    } else {
        ShowStep();
    }
}

bool QtUserInterface::CancelRequested() { return cancelRequested_; }

bool QtUserInterface::ChooseOpenFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(nullptr, ToQString(options.title), ToQString(options.initialDir),
                       ToQString(ToQtFilter(options.filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseSaveFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(nullptr, ToQString(options.title), ToQString(options.initialDir),
                       ToQString(ToQtFilter(options.filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.defaultExt.empty()) dialog.setDefaultSuffix(ToQString(options.defaultExt));
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseFolder(const std::string& caption, std::string& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQString(caption), ToQString(folder),
                                                             QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    folder = FromQString(chosen);
    return true;
}

bool QtUserInterface::ChooseColour(TColor& colour)
{
    const QColor c = QColorDialog::getColor(ToQColor(colour), nullptr, QString(), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return false;
    colour = FromQColor(c);
    return true;
}

bool QtUserInterface::OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url)) return false;
    return plat::OpenWithDesktop(url);
}

bool QtUserInterface::DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap)
{
    QImage image;
    const std::string format = ext.empty() || ext[0] != '.' ? ext : ext.substr(1);
    if (!image.loadFromData(bytes.data(), qsizetype(bytes.size()), format.empty() ? nullptr : format.c_str()) &&
        !image.loadFromData(bytes.data(), qsizetype(bytes.size())))
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), size_t(rgb.width()) * 4);
    return true;
}

} // namespace plat::qt
