#pragma once

// The oscilloscope window over the Qt-free analysis: the scope, spectrum and band displays of
// one card output, the settings menu, "Amp" and the pause; its timer collects the audio.

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "rack/scope_analysis.h"

class QAction;
class QMenuBar;
class QSlider;
class QTimer;
class TDSPPLuginX;
class TSynth;

class TfrmOscilloscope1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelHeight = 26;

    explicit TfrmOscilloscope1(TSynth& Rack);
    ~TfrmOscilloscope1() override;

    // Re-targets the window (a card output, or a wire's source output).
    void Attach(TDSPPLuginX& Card, int32_t Channel);
    rack::ScopeAnalysis& Analysis() { return analysis_; }
    TSynth& Rack() const { return rack_; }
    TDSPPLuginX* Source() const { return card_; }
    int32_t Channel() const { return channel_; }
    QMenuBar* Menu() const { return menu_; }
    // Test seam: tests trigger the window's Save as and Pause actions.
    QAction* SaveAsAction() const { return saveAs_; }
    QAction* PauseAction() const { return pause_; }
    // The timer's work: the frame clock and the collect; repaints when a frame came.
    void TimerTick(uint32_t NowMs);
    // Applies the settings to the menus and the derived values.
    void ApplySettings();
    const QImage& Display() const { return display_; }
    // "Save As...": the held display as a bitmap file.
    bool SaveDisplay(const std::string& FileName) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildMenus();
    void RenderFrame();
    // The display starts below the menu and the "Amp" panel.
    int DisplayTop() const;

    TSynth& rack_;
    TDSPPLuginX* card_ = nullptr;
    int32_t channel_ = 0;
    rack::ScopeAnalysis analysis_;
    QMenuBar* menu_ = nullptr;
    QWidget* panel_ = nullptr;
    QSlider* tbScale_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* pause_ = nullptr;
    QTimer* timer_ = nullptr;
    QImage display_;
};
