#include "widgets/ui/progress_dialog.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "widgets/tick_source.h"
#include "widgets/ui/anim_controls.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/virtual_keys.h"

namespace {

constexpr int32_t kLabelHeight = 18;
constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 110;
constexpr int32_t kMargin = 8;
constexpr int32_t kBarHeight = 18;

std::unique_ptr<TkvProg> gProg;

// Everything pending runs, user input too: the other windows are blocked, and Escape must
// reach the dialog.
void PumpMessages() { QCoreApplication::processEvents(); }

} // namespace

TkvProg::TkvProg(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("kvProg"));
    setWindowTitle(QStringLiteral("Progress"));
    FontSpec font = Font();
    font.Name = "Arial";
    SetFont(font);
    resize(kWidth, kHeight);

    QuickPanel1 = new TQuickPanel(this);
    QuickPanel1->setObjectName(QStringLiteral("QuickPanel1"));
    lblTask = new TQuickLabel(QuickPanel1);
    lblTask->setMinimumHeight(kLabelHeight);
    lblTask->SetCaption("TASK");
    lblTask->setObjectName(QStringLiteral("lblTask"));
    lblStatus = new TQuickLabel(QuickPanel1);
    lblStatus->setMinimumHeight(kLabelHeight);
    lblStatus->SetCaption("STATUS:");
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    prog = new TAnimProgress(QuickPanel1);
    prog->setObjectName(QStringLiteral("prog"));
    prog->setFixedHeight(kBarHeight);

    auto* panelLayout = new QVBoxLayout(QuickPanel1);
    panelLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    panelLayout->addWidget(lblTask);
    panelLayout->addWidget(lblStatus);
    panelLayout->addWidget(prog);
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(QuickPanel1);
}

TkvProg::~TkvProg() = default;

const std::string& TkvProg::Task() const { return lblTask->Caption(); }
const std::string& TkvProg::Status() const { return lblStatus->Caption(); }

void TkvProg::ShowState(int32_t position, const std::string& caption, const std::string& task,
                        const std::string& status, int32_t interval)
{
    lblTask->SetCaption(task);
    lblStatus->SetCaption(status);
    setWindowTitle(plat::qt::ToQString(caption));
    prog->SetPosition(position);
    interval_ = interval;
}

void TkvProg::BeginStep(int32_t position, const std::string& caption, const std::string& task,
                        const std::string& status, int32_t interval)
{
    // A request left from an earlier operation must not stop the next one.
    if (steps_.empty()) cancelRequested_ = false;
    TPInfo saved{prog->Position(), interval_, plat::qt::FromQString(windowTitle()), Task(), Status()};
    ShowState(position, caption, task, status, interval);
    steps_.push_back(std::move(saved));
    update();
    ShowBusy();
    PumpMessages();
}

void TkvProg::Progress(int32_t position, const std::string& status)
{
    prog->SetPosition(position);
    lblStatus->SetCaption(status);
    const uint32_t now = kit::TickCount();
    if (interval_ < 0 || uint32_t(interval_) < now - lastPump_) {
        lastPump_ = now;
        PumpMessages();
    }
}

void TkvProg::EndStep()
{
    // An unmatched end would otherwise close the busy show of a step still open.
    if (steps_.empty()) return;
    const TPInfo saved = std::move(steps_.back());
    steps_.pop_back();
    ShowState(saved.Position, saved.Caption, saved.Task, saved.Status, saved.Interval);
    HideBusy();
}

void TkvProg::keyPressEvent(QKeyEvent* event)
{
    const int32_t vk = vkFromKeyEvent(*event);
    if (vk == VK_ESCAPE) cancelRequested_ = true;
    if (vk == VK_ESCAPE || vk == VK_F1 + 3) {
        event->accept(); // F4 does nothing here
        return;
    }
    TQuickForm::keyPressEvent(event);
}

void TkvProg::reject() { cancelRequested_ = true; }

void TkvProg::closeEvent(QCloseEvent* event)
{
    // Hiding the dialog would leave the other windows blocked with nothing to show why.
    if (!steps_.empty()) {
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    TQuickForm::closeEvent(event);
}

TkvProg& kvProg()
{
    if (!gProg) gProg = std::make_unique<TkvProg>();
    return *gProg;
}

namespace kit {

void FreeProgressDialog() { gProg.reset(); }

} // namespace kit
