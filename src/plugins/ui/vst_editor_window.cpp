#include "plugins/ui/vst_editor_window.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "platform/qt/qt_strings.h"

namespace cards {
namespace {
std::unique_ptr<VstEditorWindow> MakeEditor(TVSTPlugin& Host)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return std::make_unique<TAForm_VSTPlugin>(Host);
}
} // namespace

void InstallVstEditor() { EditorFactory = &MakeEditor; }
} // namespace cards

using plat::qt::ToQString;

TAForm_VSTPlugin::TAForm_VSTPlugin(TVSTPlugin& Host)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), host_(Host)
{
    setWindowTitle(QStringLiteral("VST Plugin"));
    resize(588, 341);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    toolbar_ = new QWidget(this);
    toolbar_->setAutoFillBackground(true);
    QPalette tp = toolbar_->palette();
    tp.setColor(QPalette::Window, QColor(192, 192, 192));
    toolbar_->setPalette(tp);
    toolbar_->setGeometry(0, 0, width(), kToolbarHeight);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Close"), this, &QWidget::close);
    auto* menuButton = new QPushButton(QStringLiteral("MENU"), toolbar_);
    menuButton->setGeometry(2, 2, 42, 18);
    connect(menuButton, &QPushButton::clicked, this,
            [this, menuButton] { menu_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
    auto* soundOff = new QPushButton(QStringLiteral("Sound Off"), toolbar_);
    soundOff->setToolTip(QStringLiteral("All sound off on the plugin"));
    soundOff->setGeometry(45, 2, 74, 18);
    connect(soundOff, &QPushButton::clicked, this, [this] { host_.AllSoundOff(0); });
    programs_ = new QComboBox(toolbar_);
    programs_->setToolTip(QStringLiteral("VST Program index for selected bank."));
    programs_->setPlaceholderText(QStringLiteral("Choose Program..."));
    programs_->setGeometry(121, 2, 174, 18);
    connect(programs_, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseProgram(i); });
    auto* previous = new QPushButton(QStringLiteral("<"), toolbar_);
    previous->setGeometry(298, 2, 22, 18);
    connect(previous, &QPushButton::clicked, this, [this] { StepProgram(-1); });
    auto* next = new QPushButton(QStringLiteral(">"), toolbar_);
    next->setGeometry(322, 2, 22, 18);
    connect(next, &QPushButton::clicked, this, [this] { StepProgram(1); });

    // The plug-in draws into this native child through its X11 window id.
    frame_ = new QWidget(this);
    frame_->setAttribute(Qt::WA_NativeWindow);
    frame_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    frame_->resize(320, 240);
    Setup();
}

TAForm_VSTPlugin::~TAForm_VSTPlugin()
{
    ready_ = false;
    if (open_) host_.Dispatcher(effEditClose, 0, 0, nullptr, 0);
    host_.EditorOpen = false;
}

void TAForm_VSTPlugin::Setup()
{
    const auto id = frame_->winId();
    host_.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(id), 0);
    open_ = true;
    SizeTo(-1, -1);
    setWindowTitle(ToQString("VST: " + host_.Name));
    ProgramsChanged();
    ready_ = true;
}

void TAForm_VSTPlugin::ShowWindow()
{
    show();
    raise();
}

void TAForm_VSTPlugin::SizeTo(int32_t Width, int32_t Height)
{
    if (Width < 0 || Height < 0) {
        ERect* rect = nullptr;
        host_.Dispatcher(effEditGetRect, 0, 0, &rect, 0);
        if (!rect) return;
        Width = rect->right - rect->left;
        Height = rect->bottom - rect->top;
    }
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    frame_->resize(Width, Height);
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const int w = Width > 377 ? (Width < desk.width() ? Width + 20 : desk.width() - 20) : 378;
    const int h = Height > desk.height() ? desk.height() : kToolbarHeight + Height + 38;
    resize(w, h);
    CentreFrame();
}

void TAForm_VSTPlugin::CentreFrame()
{
    toolbar_->setGeometry(0, 0, width(), kToolbarHeight);
    const int free = height() - kToolbarHeight;
    const int left = frame_->width() < width() ? (width() - frame_->width()) / 2 : 0;
    const int top = frame_->height() <= free ? kToolbarHeight + (free - frame_->height()) / 2 : kToolbarHeight;
    frame_->move(left, top);
}

void TAForm_VSTPlugin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentreFrame();
}

void TAForm_VSTPlugin::closeEvent(QCloseEvent* event)
{
    event->accept();
    host_.EditorClosed();
    deleteLater();
}

int32_t TAForm_VSTPlugin::SelectedProgram() const { return programs_->currentIndex(); }

std::string TAForm_VSTPlugin::SelectedProgramText() const { return plat::qt::FromQString(programs_->currentText()); }

void TAForm_VSTPlugin::ProgramsChanged()
{
    suppress_ = true;
    programs_->clear();
    const int32_t n = host_.Effect ? host_.Effect->numPrograms : 0;
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        host_.GetProgramNameIndexed(i, name);
        programs_->addItem(ToQString(std::to_string(i) + "-" + name));
    }
    const int32_t current = host_.Owner ? host_.Owner->OwnerProgram() : host_.GetProgram();
    if (current >= 0 && current < n) programs_->setCurrentIndex(current);
    suppress_ = false;
}

void TAForm_VSTPlugin::SelectProgram(int32_t Program)
{
    if (Program < 0 || Program >= programs_->count()) return;
    suppress_ = true;
    programs_->setCurrentIndex(Program);
    suppress_ = false;
}

void TAForm_VSTPlugin::RefreshControl(int32_t Index) { refreshed_.push_back(Index); }

void TAForm_VSTPlugin::ChooseProgram(int Index)
{
    if (suppress_ || !ready_ || Index < 0) return;
    try {
        if (host_.Owner)
            host_.Owner->EditorProgramChosen(Index);
        else
            host_.SetProgram(Index);
    } catch (...) {
    }
}

void TAForm_VSTPlugin::StepProgram(int Delta)
{
    const int n = programs_->count();
    if (n == 0) return;
    int i = programs_->currentIndex() + Delta;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    programs_->setCurrentIndex(i);
}
