/*
 * Shows a table of each card's CPU use, with totals above it, and refreshes it from a timer. The
 * constructor reads the period from the settings file, Start sets the timer going and writes the
 * headings, and each Tick computes new figures and fills the table again. The destructor stores
 * the period. ShowCpuUsage keeps one window per rack and replaces an open one.
 */
#include "rack/ui/cpu_usage_window.h"

#include <map>

#include <QtCore/QPointer>

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace rack {

namespace {

// The heading and cell arrays below are sized by this, so a new column needs an entry in both.
constexpr int kColumns = 4;
// One click on the period's arrows changes it by this many milliseconds.
constexpr int kBigStep = 100;

// The window each rack shows; it forgets it when it goes.
std::map<const TSynth*, QPointer<CpuUsageWindow>>& Shown()
{
    // An entry stays after its window has gone, with an empty QPointer, and is used again the next
    // time the rack shows a window.
    static std::map<const TSynth*, QPointer<CpuUsageWindow>> shown;
    return shown;
}

} // namespace

CpuUsageWindow::CpuUsageWindow(TSynth& Rack, std::string SettingsFile, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), rack_(Rack), settingsFile_(std::move(SettingsFile)),
      grid_(new QTableWidget(1, kColumns, this)), free_(new QLabel(this)), master_(new QLabel(this)),
      sampler_(new QLabel(this)), period_(new QSpinBox(this))
{
    setWindowTitle("CPU Usage");
    grid_->setObjectName("sgCPU");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    free_->setObjectName("lblAvailCPU");
    free_->setToolTip("This is the sum of all the CPU usage amounts , subtracted from 100 %.");
    master_->setObjectName("lblMaster");
    master_->setToolTip(
        "This is the CPU used for getting one chunk of data from the whole synthesizer configuration. ");
    sampler_->setObjectName("lblInternalSampler");
    sampler_->setToolTip("This is the CPU used by the internal sampler .");
    period_->setObjectName("aeUpdatePeriod");
    period_->setToolTip("Period in milliseconds before computing the cpu usage status of the synthesizer ...");
    // The range is set before the stored period so that it clamps it: a stored 0 becomes 1, and
    // the timer never runs without a pause.
    period_->setRange(1, 60000);
    period_->setSingleStep(kBigStep);
    period_->setValue(ReadCpuUpdatePeriod(settingsFile_));
    // Connected after setValue, so loading the period does not touch the timer. Later changes
    // apply at once to the running timer.
    connect(period_, &QSpinBox::valueChanged, this, [this](int Ms) { timer_.setInterval(Ms); });
    connect(&timer_, &QTimer::timeout, this, &CpuUsageWindow::Tick);
    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel("Resources Available", this), 0, 0);
    labels->addWidget(free_, 0, 1);
    labels->addWidget(new QLabel("Update Period (ms)", this), 1, 0);
    labels->addWidget(period_, 1, 1);
    labels->addWidget(master_, 2, 0);
    labels->addWidget(sampler_, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(grid_);
}

// The spin box can still be read here, because Qt deletes child widgets after this body, in the
// base class destructor.
CpuUsageWindow::~CpuUsageWindow() { WriteCpuUpdatePeriod(settingsFile_, period_->value()); }

// Kept apart from the constructor, so a window can exist without ticking. Until the first tick the
// table holds just the headings in row 0.
void CpuUsageWindow::Start()
{
    timer_.setInterval(period_->value());
    timer_.start();
    const char* header[kColumns] = {"", "Plugin", "Class", "CPU%"};
    for (int c = 0; c < kColumns; ++c)
        grid_->setItem(0, c, new QTableWidgetItem(header[c]));
}

void CpuUsageWindow::Tick()
{
    const CpuFigures figures = ComputeCpuFigures(rack_, SteadyClockTicksPerMs());
    // Row 0 belongs to the headings, so three figures make four rows and figure 0 lands in row 1.
    // Setting the count on each tick also removes the rows of cards that have gone. setItem takes
    // over each new item and frees the one it replaces.
    grid_->setRowCount(int(figures.Rows.size()) + 1);
    for (size_t r = 0; r < figures.Rows.size(); ++r) {
        const CpuRow& row = figures.Rows[r];
        const std::string cells[kColumns] = {row.Number, row.Plugin, row.Class, row.Percent};
        for (int c = 0; c < kColumns; ++c)
            grid_->setItem(int(r) + 1, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
    }
    free_->setText(QString::fromStdString(figures.Free));
    master_->setText(QString::fromStdString(figures.Master));
    sampler_->setText(QString::fromStdString(figures.Sampler));
}

CpuUsageWindow& ShowCpuUsage(TSynth& Rack, QWidget* Parent)
{
    QPointer<CpuUsageWindow>& slot = Shown()[&Rack];
    // The old window goes first, because its destructor writes the period that the new window's
    // constructor then reads. Deleting a null pointer does nothing, so a first call needs no test.
    delete slot.data();
    auto* window = new CpuUsageWindow(Rack, CpuSettingsFileName(), Parent);
    window->setWindowFlag(Qt::Window);
    // Closing frees the window, which stores the period and empties the slot.
    window->setAttribute(Qt::WA_DeleteOnClose);
    slot = window;
    window->Start();
    window->show();
    return *window;
}

} // namespace rack
