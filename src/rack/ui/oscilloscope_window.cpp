/*
 * Draws the signal collected by analysis_ as an amplitude trace, a spectrum or equaliser bars,
 * left channel above right. A timer feeds the analysis, and when a frame is due RenderFrame paints
 * it into the image display_, which paintEvent copies to the screen and SaveDisplay writes to a
 * file. Menus and slider change analysis_.Settings and then call ApplySettings to bring the menu
 * marks in line. The settings are loaded in the constructor and saved with the window's place when
 * it closes.
 */
#include "rack/ui/oscilloscope_window.h"

#include <cmath>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>

#include "foundation/help_topics.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "rack/ui/output_windows.h"
#include "widgets/colour_set.h"

using plat::qt::ToQColor;
using plat::qt::ToQString;

namespace {
// The timer beats faster than frames are wanted: at 15 frames a second, the most the menu offers,
// a frame lasts about 67 ms.
constexpr int kTimerMs = 20;
// Pixels between two frequency labels of the spectrum.
constexpr int kLabelStep = 97;
// Brings spectrum values to pixels together with the Amp setting: a value of 50 at Amp 100 gives
// 50 * 100 * 0.01 = 50 pixels.
constexpr float kSpectrumScale = 0.01f;

struct Colours {
    QColor Background, Foreground, ChannelText, LevelsText, Lines;
};
// Looks the colours up at each call, so a changed colour set is used from the next frame on. Fixed
// colours serve while there is no set.
Colours ScopeColours()
{
    if (!GlobalColors) return {Qt::black, QColor(0, 255, 0), Qt::white, Qt::yellow, Qt::gray};
    const TMirelColors& c = *GlobalColors;
    return {ToQColor(c.ScopeBackground), ToQColor(c.ScopeForeground), ToQColor(c.ScopeChannelText),
            ToQColor(c.ScopeLevelsText), ToQColor(c.ScopeBordersAndLines)};
}
} // namespace

TfrmOscilloscope1::TfrmOscilloscope1(TSynth& Rack)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), rack_(Rack)
{
    setWindowTitle(QStringLiteral("Oscilloscope"));
    // Tells Qt that paintEvent covers every pixel, so Qt does not clear the window first; that is
    // why paintEvent must fill the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    // Loaded before the slider, the menus and the geometry, which all start from these values. A
    // start without a primary screen counts as 1024 by 768.
    analysis_.Settings = rack::LoadScopeSettings(screen.width(), screen.height());
    menu_ = new QMenuBar(this);
    panel_ = new QWidget(this);
    QWidget* panel = panel_;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    auto* amp = new QLabel(QStringLiteral("Amp"), panel);
    amp->setToolTip(QStringLiteral("Sample values are multiplied by this amount just before being drawn to compensate "
                                   "for very loud to very soft signals"));
    amp->setGeometry(4, 4, 30, 18);
    tbScale_ = new QSlider(Qt::Horizontal, panel);
    tbScale_->setObjectName(QStringLiteral("tbScale"));
    tbScale_->setRange(1, 1000);
    // Set before the handler is connected: the handler calls ApplySettings, which uses saveAs_ and
    // pause_, and BuildMenus has not made those yet.
    tbScale_->setValue(analysis_.Settings.Scale);
    tbScale_->setGeometry(36, 4, 300, 18);
    connect(tbScale_, &QSlider::valueChanged, this, [this](int v) {
        analysis_.Settings.Scale = v;
        ApplySettings();
    });
    BuildMenus();
    ApplySettings();
    // A stored size that is too small, or zero, is raised to 200 by 150 so the window stays
    // usable.
    setGeometry(analysis_.Settings.Left, analysis_.Settings.Top, std::max(analysis_.Settings.Width, 200),
                std::max(analysis_.Settings.Height, 150));
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(cards::SteadyMilliseconds()); });
    timer_->start(kTimerMs);
}

TfrmOscilloscope1::~TfrmOscilloscope1() { rack::ui::ForgetOutputWindow(this); }

void TfrmOscilloscope1::Attach(TDSPPLuginX& Card, int32_t Channel)
{
    {
        // Card and channel change within one hold, so code that takes the same lock cannot see the
        // new card with the old channel.
        std::lock_guard lock(GlobalSection);
        card_ = &Card;
        channel_ = Channel;
    }
    const std::string base = "Oscilloscope - " + Card.ProductString;
    // Channels count from 0 and are shown from 1: channel 0 reads "Output channel 1". The master
    // has no channel in its title.
    setWindowTitle(ToQString(Card.GetKind() == cards::kKindMaster
                                 ? base + " , Master Output"
                                 : base + " , Output channel " + std::to_string(Channel + 1)));
}

// Each choice carries an object name for its group and its value as data. ApplySettings finds the
// actions by these and sets the marks, so a new group needs a matching line there.
void TfrmOscilloscope1::BuildMenus()
{
    rack::ScopeSettings& s = analysis_.Settings;
    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    saveAs_ = file->addAction(QStringLiteral("Save &As..."), this, [this] {
        plat::FileDialogOptions o;
        o.title = "Save oscilloscope display";
        o.filter = "Bitmap Files|*.bmp";
        o.defaultExt = "bmp";
        std::string name;
        // Leaving the file dialog without a name is no error and ends quietly; a message appears
        // if writing the picture fails.
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, name)) return;
        if (!SaveDisplay(name)) ShowErrorMessage("The display could not be saved to \"" + name + "\".");
    });
    file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    QMenu* settings = menu_->addMenu(QStringLiteral("Settings"));
    struct Kind {
        const char* Caption;
        int32_t Type;
    };
    for (const Kind& k : {Kind{"Amplitude Scope", rack::kAmplitudeScope}, Kind{"EQ Mode", rack::kEqualiser},
                          Kind{"FFT Spectrum Mode", rack::kSpectrum}}) {
        // The type is captured by value because the loop variable is gone when the menu is used.
        // SettingsChanged tells the analysis before the marks are renewed.
        QAction* a = settings->addAction(QString::fromUtf8(k.Caption), this, [this, t = k.Type] {
            analysis_.Settings.Type = t;
            analysis_.SettingsChanged();
            ApplySettings();
        });
        a->setCheckable(true);
        a->setData(k.Type);
        a->setObjectName(QStringLiteral("kind"));
    }
    settings->addSeparator();
    // Adds one checkable action per value, which stores the value into the ScopeSettings member
    // that Field points at. Restart says whether the analysis must be told. The band count passes
    // false, since RenderFrame reads it afresh for each frame.
    auto choices = [this](QMenu* Menu, const char* Name, std::initializer_list<int> Values, const char* Suffix,
                          int rack::ScopeSettings::*Field, bool Restart) {
        for (int v : Values) {
            QAction* a =
                Menu->addAction(QString::number(v) + QString::fromUtf8(Suffix), this, [this, v, Field, Restart] {
                    analysis_.Settings.*Field = v;
                    if (Restart) analysis_.SettingsChanged();
                    ApplySettings();
                });
            a->setCheckable(true);
            a->setData(v);
            a->setObjectName(QString::fromUtf8(Name));
        }
    };
    choices(settings->addMenu(QStringLiteral("FFT Frequencies")), "frequencies",
            {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, " %", &rack::ScopeSettings::FrqScale, true);
    choices(settings->addMenu(QStringLiteral("FFT FrameSize")), "framesize", {128, 256, 512, 1024, 2048, 4096, 8192},
            "", &rack::ScopeSettings::FFTSize, true);
    choices(settings->addMenu(QStringLiteral("Bands")), "bands", {4, 8, 16, 32, 48, 64}, "",
            &rack::ScopeSettings::EQBands, false);
    settings->addSeparator();
    choices(settings->addMenu(QStringLiteral("Frames Per Second")), "fps",
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "", &rack::ScopeSettings::FPS, true);
    // Qt flips the mark of a checkable action on a click and the handler flips the setting, so the
    // two stay in step as long as they start equal, which setChecked sees to.
    QAction* fading = settings->addAction(QStringLiteral("Do Color Fading"), this,
                                          [this] { analysis_.Settings.DoFading = !analysis_.Settings.DoFading; });
    fading->setCheckable(true);
    fading->setChecked(s.DoFading);
    pause_ = menu_->addAction(QStringLiteral("Pause"), this, [this] {
        analysis_.Running = !analysis_.Running;
        ApplySettings();
    });
    QMenu* help = menu_->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Oscilloscope"), this, [] { ApplicationHelpCommand(kHelpCommandContents, 0); });
}

void TfrmOscilloscope1::ApplySettings()
{
    const rack::ScopeSettings& s = analysis_.Settings;
    // Searches the submenus too. A click on the choice already in force makes Qt take its mark
    // away; comparing every action with the setting puts it back and clears the others. Actions
    // without a group name match none of the tests.
    for (QAction* a : menu_->findChildren<QAction*>()) {
        const QString n = a->objectName();
        const int v = a->data().toInt();
        if (n == QLatin1String("kind")) a->setChecked(v == s.Type);
        if (n == QLatin1String("frequencies")) a->setChecked(v == s.FrqScale);
        if (n == QLatin1String("framesize")) a->setChecked(v == s.FFTSize);
        if (n == QLatin1String("bands")) a->setChecked(v == s.EQBands);
        if (n == QLatin1String("fps")) a->setChecked(v == s.FPS);
    }
    // Depends on the state of the analysis, so it is renewed here, where each change of type and
    // each pause passes through.
    saveAs_->setEnabled(analysis_.SaveAsEnabled());
    pause_->setText(analysis_.Running ? QStringLiteral("Pause") : QStringLiteral("Continue"));
    update();
}

void TfrmOscilloscope1::TimerTick(uint32_t NowMs)
{
    analysis_.Tick(NowMs);
    // Without rack information a block counts as 88 samples, so the scope can run before the
    // rack's audio format is known.
    const int32_t block = rack_.Info ? rack_.Info->StereoMsSamples : 88;
    // A new picture is made just when Collect reports one due; the other ticks leave display_ and
    // the screen alone.
    if (analysis_.Collect(block)) {
        RenderFrame();
        update();
    }
}

void TfrmOscilloscope1::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // The menu bar is placed first because the panel, and DisplayTop() after it, start from its
    // height.
    menu_->setGeometry(0, 0, width(), menu_->sizeHint().height());
    panel_->setGeometry(0, menu_->height(), width(), kPanelHeight);
    // While paused the held frame keeps its old size, so resizing does not replace it.
    if (analysis_.Running) RenderFrame();
}

void TfrmOscilloscope1::RenderFrame()
{
    const int top = DisplayTop();
    // At least one pixel each way, because a QImage without area is null and cannot be painted on.
    const int w = std::max(width(), 1), h = std::max(height() - top, 1);
    display_ = QImage(w, h, QImage::Format_RGB32);
    const Colours c = ScopeColours();
    const rack::ScopeSettings& s = analysis_.Settings;
    const float amp = float(s.Scale);
    const int half = h / 2;
    QPainter p(&display_);
    // A new QImage holds undefined pixels, so the whole image is filled first. The equaliser has a
    // black ground whatever the colour set says.
    p.fillRect(display_.rect(), s.Type == rack::kEqualiser ? QColor(Qt::black) : c.Background);
    const char* captions[] = {"Left Channel", "Right Channel"};
    if (s.Type == rack::kAmplitudeScope) {
        for (int ch = 0; ch < 2; ++ch) {
            // Each channel has half the height and its zero line in the middle of that half: with
            // 400 pixels, at 100 and 300.
            const int centre = ch == 0 ? h / 4 : 3 * h / 4;
            const auto columns = analysis_.ScopeColumns(ch, w);
            for (int x = 0; x < w; ++x) {
                const auto& col = columns[size_t(x)];
                QColor pen = c.Foreground;
                if (s.DoFading) {
                    // The mean of both peaks sets the brightness, never below one half. Peaks of
                    // 0.5 and -0.3 give 0.4, raised to 0.5, so a green of 255 becomes 127; peaks
                    // of 2 and -2 give 510, cut to 255.
                    const float f = std::max((std::fabs(col.Max) + std::fabs(col.Min)) / 2, 0.5f);
                    pen = QColor(std::min(int(pen.red() * f), 255), std::min(int(pen.green() * f), 255),
                                 std::min(int(pen.blue() * f), 255));
                }
                p.setPen(pen);
                if (col.Max != 0 || col.Min != 0) {
                    // Two strokes from the zero line, one to the highest and one to the lowest
                    // sample of the column. A Max of 0.5 at Amp 100 reaches 50 pixels above the
                    // line; y grows downwards, hence the minus.
                    p.drawLine(x, centre, x, centre - int(col.Max * amp));
                    p.drawLine(x, centre, x, centre - int(col.Min * amp));
                } else {
                    p.drawPoint(x, centre);
                }
            }
            p.setPen(c.ChannelText);
            p.drawText(3, (ch == 0 ? 3 : half + 3) + 12, QString::fromUtf8(captions[ch]));
        }
    } else if (s.Type == rack::kSpectrum) {
        // The rate is needed for the frequency labels alone; 44100 stands in while no card or no
        // format is known.
        const int32_t rate = card_ && card_->Info ? card_->Info->SampleRate : 44100;
        for (int ch = 0; ch < 2; ++ch) {
            // The spectrum's zero line lies 20 pixels above the lower edge of the channel's half.
            const int base = (ch == 0 ? half : h) - 20;
            QPoint last(0, ch == 0 ? h / 4 : 3 * h / 4);
            p.setPen(c.Foreground);
            for (int x = 0; x < w; ++x) {
                const QPoint next(x, base - int(analysis_.SpectrumAt(ch, x, w) * amp * kSpectrumScale));
                p.drawLine(last, next);
                last = next;
            }
            p.setPen(c.LevelsText);
            // Half the frame size gives the bins, and FrqScale the percentage of them shown. At
            // 44100 Hz, 1024 samples and 50 %, 256 bins of about 43 Hz fill the width; in a width
            // of 388 the label at x 97 stands for bin 64, about 2756 Hz.
            const double binsShown = double(s.FFTSize / 2) * s.FrqScale / 100.0;
            for (int x = 0; x < w; x += kLabelStep)
                p.drawText(
                    x, (ch == 0 ? 3 : half + 3) + 12,
                    ToQString(rack::ScopeAnalysis::FrequencyLabel(double(rate) / s.FFTSize * x * binsShown / w)));
            p.setPen(c.ChannelText);
            p.drawText(3, (ch == 0 ? 0 : half) + 12, QString::fromUtf8(captions[ch]));
        }
    } else {
        const int32_t rate = card_ && card_->Info ? card_->Info->SampleRate : 44100;
        const int bands = std::max(s.EQBands, 1);
        // Whole pixels per band: 48 bands in 400 pixels get 8 each, and the last 16 pixels stay
        // empty. Both limits of 1 prevent a division by zero and bands without width.
        const int bw = std::max(w / bands, 1);
        for (int ch = 0; ch < 2; ++ch) {
            const int areaTop = ch == 0 ? 5 : half, bottom = ch == 0 ? half - 5 : h - 5,
                      middle = (areaTop + bottom) / 2;
            std::vector<std::string> labels;
            const std::vector<float> values = analysis_.Bands(ch, &labels, rate);
            // Starts at -1 so the label of band 0, at x 0, passes the test. Later labels are
            // skipped while they would begin within the previous one.
            int lastLabelEnd = -1;
            for (int b = 0; b < bands; ++b) {
                const int left = b * bw + 3, right = (b + 1) * bw - 3;
                // A bar ends 28 pixels below the top of its area at the latest, which leaves room
                // for the labels. With a height of 400 the left area runs from 5 to 195, so a
                // value of 200 is held at y 33.
                const int peak = std::max(bottom - int(values[size_t(b)]), areaTop + 28);
                // Draws the bar from the bottom up as one line every three pixels, green in the
                // lower half of the area and red from the middle up. A value of 0 still leaves one
                // line.
                for (int y = bottom; y >= peak; y -= 3) {
                    p.setPen(y > middle ? QColor(0, 255, 0) : QColor(255, 0, 0));
                    p.drawLine(left, y, right, y);
                }
                if (!labels[size_t(b)].empty() && b * bw > lastLabelEnd) {
                    p.setPen(Qt::white);
                    p.drawText(b * bw, areaTop + 10, ToQString(labels[size_t(b)]));
                    lastLabelEnd = b * bw + p.fontMetrics().horizontalAdvance(ToQString(labels[size_t(b)]));
                }
            }
            p.setPen(Qt::white);
            p.drawText(3, (ch == 0 ? 15 : half + 10) + 12, QString::fromUtf8(captions[ch]));
        }
    }
    if (s.Type != rack::kEqualiser) {
        p.setPen(c.Lines);
        p.drawLine(0, half, w, half);
    }
}

int TfrmOscilloscope1::DisplayTop() const { return menu_->height() + kPanelHeight; }

bool TfrmOscilloscope1::SaveDisplay(const std::string& FileName) const
{
    // Writes the frame alone, without menu and panel. Returns false when no frame has been drawn
    // yet or the file cannot be written.
    return !display_.isNull() && display_.save(ToQString(FileName), "BMP");
}

void TfrmOscilloscope1::paintEvent(QPaintEvent*)
{
    // Paused, the held frame stays as it was.
    if (display_.isNull()) RenderFrame();
    QPainter p(this);
    // Fills the parts the image does not cover, such as the border left when the window was
    // enlarged during a pause.
    p.fillRect(rect(), ScopeColours().Background);
    p.drawImage(0, DisplayTop(), display_);
}

void TfrmOscilloscope1::closeEvent(QCloseEvent* Event)
{
    // The place is written into the same settings the menus and the slider change, so one save
    // stores all of them.
    rack::ScopeSettings& s = analysis_.Settings;
    s.Left = x();
    s.Top = y();
    s.Width = width();
    s.Height = height();
    rack::SaveScopeSettings(s);
    Event->accept();
}
