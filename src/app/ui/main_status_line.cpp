/*
 * Builds the transport bar and keeps its controls in step with the song, the rack and the engine.
 * Build has to run first, since the refreshing methods use the widget pointers it fills. User
 * input goes from Qt signals to the transport, the sequencer or the window, while the refreshes
 * and Tick copy state the other way. Both directions share the same widgets, so changes made by
 * code to the position slider block its signals, and a flag guards the volume slider while the
 * stored value is loaded. Peaks and volume go through an installed hook if there is one, otherwise
 * through the engine.
 */
#include "app/ui/main_status_line.h"
#include "app/ui/main_window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "app/option_menus.h"
#include "app/ui/external_tools_menu.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/audio_track_pitch.h"
#include "app/ui/end_requests.h"
#include "app/ui/key_record_keys_dialog.h"
#include "app/ui/keyboard_window.h"
#include "app/ui/launcher_window.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/dispatcher.h"
#include "platform/exit_deadline.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "playback/play_clock.h"
#include "playback/step_recording.h"
#include "playback/transport.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/parameter_dialogs.h"
#include "plugins/ui/vst_editor_window.h"
#include "rack/cpu_usage.h"
#include "rack/rack_window_commands.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/synth_form.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/options_dialog.h"
#include "seqtools/ui/sequencer_windows.h"
#include "song/clip_operations.h"
#include "song/dialog_launcher.h"
#include "song/midi_song_file.h"
#include "song/rack_interface.h"
#include "song/seq_theme.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "rack/gui_rack_lock.h"
#include "song/song_autosave.h"
#include "song/tempo_list.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine.h"
#include "structure/design_card.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "views/arrangement.h"
#include "views/arrangement_commands.h"
#include "views/notation_legend.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "widgets/keyboard_destination.h"
#include "widgets/pc_key_map.h"
#include "widgets/tick_source.h"
#include "widgets/ui/edit_messages.h"
#include "widgets/ui/pc_key_map_form.h"
#include "widgets/ui/time_edit.h"
#include "widgets/ui/virtual_key.h"

namespace {

// The slider runs opposite to the volume: its position is 100 minus the amplitude. Position 0 is
// full volume, and the default amplitude of 20 sits at position 80.
constexpr int kMasterVolumeMax = 100;
constexpr int32_t kDefaultMasterAmp = 20;
// Page step of the position slider in quarter notes: at 480 ticks a quarter, a page is 8 * 480 =
// 3840 ticks.
constexpr int32_t kSongPositionPageQuarters = 8;
// The card command of the extreme reset.
constexpr int32_t kExtremeResetCommand = 8050;

// The level meter: two bars of the master output's peaks.
class LevelMeter : public QWidget {
public:
    explicit LevelMeter(QWidget* parent) : QWidget(parent) { setFixedWidth(12); }
    // The latest peaks, written by StatusLine::UpdateLevels and read when Qt paints. They stay
    // until new ones replace them.
    float Left = 0, Right = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // One pixel is kept free above and below the bars; the clamp keeps a very low widget from
        // giving a negative height.
        const int32_t h = std::max(0, height() - 2);
        const int32_t half = width() / 2;
        // Offsets count down from the top, so a louder level has a smaller top. The part above the
        // red limit is red and the rest green. With h 38, a red limit of 6 and a top of 4, red
        // covers 2 pixels from y 5 and green 32 pixels from y 7. A top at or below the limit draws
        // no red, and a top of h draws nothing.
        const auto bar = [&](int x, int w, float level) {
            const int32_t top = app::LevelBarTop(level, h);
            const int32_t red = app::LevelRedLimit(h);
            if (top < red) p.fillRect(x, 1 + top, w, red - top, QColor(255, 0, 0));
            const int32_t greenTop = std::max(top, red);
            if (greenTop < h) p.fillRect(x, 1 + greenTop, w, h - greenTop, QColor(0, 255, 0));
        };
        bar(0, half, Left);
        // The right bar takes what the left one leaves, so an odd width is filled too.
        bar(half, width() - half, Right);
    }
};

// The parent owns the button and deletes it, so callers keep the pointer without freeing it. The
// same holds for Label.
QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, const char* hint)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setToolTip(hint);
    return l;
}

} // namespace

namespace app {

// The handlers capture this object but use the window as their context, so Qt cuts them when the
// window is destroyed. Until then this object has to stay alive and at the same address.
void StatusLine::Build()
{
    auto* bar = new QToolBar(&W);
    bar->setObjectName(QStringLiteral("pnlTransport"));
    bar->setToolTip(QStringLiteral("Transport toolbar . Right-click for menu ."));
    bar->setMovable(false);
    W.addToolBar(Qt::TopToolBarArea, bar);
    // The handlers keep a reference to the transport object itself, so it has to exist by now and
    // outlive the connections.
    song::Transport& t = *W.FProject.Transport();
    FRecord = Button(bar, "btnRecord", "Rec", "Commence recording");
    FPlay = Button(bar, "btnPlay", "Play", "Commence playback");
    QToolButton* fullRewind = Button(bar, "btnFullRewind", "|<", "Rewind to beginning");
    QToolButton* rewind = Button(bar, "btnRewind", "<<", "Rewind");
    QToolButton* ff = Button(bar, "btnFF", ">>", "FF");
    FStop = Button(bar, "btnStop", "Stop", "Stop");
    FPause = Button(bar, "btnPause", "||", "Pause");
    FLoop = Button(bar, "btnLoopOn", "Loop", "TURN LOOP ON");
    QToolButton* reset = Button(bar, "btnReset", "RST", "Turns all notes off and resets controllers");
    QToolButton* extreme = Button(bar, "SpeedButtonX2", "RST+", "More extreme reset command");
    FAudioIn = Button(bar, "btnAudioIn", "Audio In", "Audio In On/Off");
    QToolButton* viewSeq = Button(bar, "btnViewSequencer", "Sequencer", "View Tracks and arrangement .");
    QToolButton* viewSynth = Button(bar, "btnEditSynth", "Synth", "Show synthesizer panel");
    FClips = Button(bar, "btnEditTrack", "Clips", "Open the Track editor");
    QToolButton* tempos = Button(bar, "QuickButton1", "Tempo", "Edit tempos for this project");
    // Qt flips a checkable button at a click, whatever the transport then does. The handlers call
    // RefreshTransport to put the real state back: a click on Play during playback would otherwise
    // leave the button unchecked.
    for (QToolButton* b : {FRecord, FPlay, FStop, FPause, FLoop, FAudioIn})
        b->setCheckable(true);
    QObject::connect(FRecord, &QToolButton::clicked, &W, [this, &t] {
        t.ToggleRecord();
        RefreshTransport();
    });
    QObject::connect(FPlay, &QToolButton::clicked, &W, [this, &t] {
        if (!W.FSeq.Playing) t.Play();
        RefreshTransport();
    });
    QObject::connect(fullRewind, &QToolButton::clicked, &W, [this, &t] {
        t.ReturnToStart();
        RefreshPosition();
    });
    // The held flag makes Tick wind on for as long as the button is down. Qt emits released before
    // clicked, so the flag is already cleared when the click winds one step itself; a press too
    // short for a tick to see still moves the song.
    QObject::connect(rewind, &QToolButton::pressed, &W, [this] { FRewindHeld = true; });
    QObject::connect(rewind, &QToolButton::released, &W, [this] { FRewindHeld = false; });
    QObject::connect(rewind, &QToolButton::clicked, &W, [this, &t] {
        t.Rewind();
        RefreshPosition();
    });
    QObject::connect(ff, &QToolButton::pressed, &W, [this] { FFastForwardHeld = true; });
    QObject::connect(ff, &QToolButton::released, &W, [this] { FFastForwardHeld = false; });
    QObject::connect(ff, &QToolButton::clicked, &W, [this, &t] {
        t.FastForward();
        RefreshPosition();
    });
    QObject::connect(FStop, &QToolButton::clicked, &W, [this, &t] {
        t.Stop();
        RefreshTransport();
    });
    QObject::connect(FPause, &QToolButton::clicked, &W, [this, &t] {
        t.TogglePause();
        RefreshTransport();
    });
    QObject::connect(FLoop, &QToolButton::clicked, &W, [this] { W.ToggleLoop(); });
    QObject::connect(reset, &QToolButton::clicked, &W, [this] { W.ResetAudioMidi(); });
    QObject::connect(extreme, &QToolButton::clicked, &W, [this] {
        W.ResetAudioMidi();
        W.FRack.BroadcastPerform(kExtremeResetCommand, nullptr, 0, 0, 0);
    });
    QObject::connect(FAudioIn, &QToolButton::clicked, &W, [this] { W.ToggleAudioInput(); });
    QObject::connect(viewSeq, &QToolButton::clicked, &W, [this] { W.ShowArrangement(); });
    QObject::connect(viewSynth, &QToolButton::clicked, &W, [this] { W.ShowRackWindow(); });
    QObject::connect(FClips, &QToolButton::clicked, &W, [this] {
        // The menu is rebuilt before it pops up, so its entries are made afresh for this click.
        W.FMenus->BuildClipEditorMenu();
        W.FMenus->ClipEditorMenu()->popup(FClips->mapToGlobal(QPoint(0, 0)));
    });
    QObject::connect(tempos, &QToolButton::clicked, &W, [this] { tools::ShowTemposWindow(W.FSeq, &W); });

    FMidiLamp = Label(bar, "imgMidiIn", {}, "Midi input activity indicator");
    FAudioLamp = Label(bar, "imgAudioIn", {}, "Audio input activity indicator");
    for (QLabel* lamp : {FMidiLamp, FAudioLamp}) {
        lamp->setFixedSize(10, 10);
        lamp->setAutoFillBackground(true);
    }
    // Kept as a plain QWidget pointer because LevelMeter is local to this source file.
    // UpdateLevels casts it back, so no other widget type may be put here.
    FLevels = new LevelMeter(bar);
    FLevels->setObjectName(QStringLiteral("pbLevels"));
    FLevels->setToolTip(QStringLiteral(
        "Amplitude levels of the final output. Red indicates that the signal is clipping or to loud.  "));
    FLoopStart = new TTimeEdit(bar);
    FLoopStart->setObjectName(QStringLiteral("LoopStartEdit"));
    FLoopStart->setToolTip(QStringLiteral("Loop/Selection Start"));
    FLoopEnd = new TTimeEdit(bar);
    FLoopEnd->setObjectName(QStringLiteral("LoopEndEdit"));
    FLoopEnd->setToolTip(QStringLiteral("Loop/Selection End"));
    FSongPos = new QScrollBar(Qt::Horizontal, bar);
    FSongPos->setObjectName(QStringLiteral("SBSongPos"));
    FSongPos->setToolTip(QStringLiteral("Coarse position slider . Move thumb to set position ."));
    FSongPos->setMinimumWidth(120);
    // Meant for moves by the user. RefreshRange and RefreshPosition block this slider's signals,
    // otherwise showing the play position would locate the song to it.
    QObject::connect(FSongPos, &QScrollBar::valueChanged, &W, [this, &t](int value) {
        if (!W.FStarting) t.Locate(true, value);
    });
    FCpu = Label(bar, "pnlCPU", QStringLiteral("0.0%"),
                 "CPU usage. Double click for CPU usage breakdown. Set CPU guard options in application options "
                 "panel.");
    FCpu->setAutoFillBackground(true);
    FMasterVolume = new QSlider(Qt::Vertical, bar);
    FMasterVolume->setObjectName(QStringLiteral("tbMasterVolume"));
    FMasterVolume->setToolTip(
        QStringLiteral("Master Synth Volume. Controls the volume after all other processing. Not automatable."));
    FMasterVolume->setRange(0, kMasterVolumeMax);
    // A vertical slider has its minimum at the bottom by default. Inverting it puts position 0,
    // the full volume, at the top.
    FMasterVolume->setInvertedAppearance(true);
    FMasterVolume->setFixedHeight(40);
    QObject::connect(FMasterVolume, &QSlider::valueChanged, &W, [this](int p) { SetMasterVolume(p); });
    FMasterVolumeText = Label(bar, "lblMasterVolume", QString::fromStdString(app::VolumeText(kDefaultMasterAmp)),
                              "Master Synth Volume");
    FRate = Label(bar, "lblBitsAndRate", QStringLiteral("32 - 44100"), "Bit depth precision and samplerate of synth");
    FNoOutput = Label(bar, "lblNoOutput", QStringLiteral("No sound output device: Tolvane runs without sound."),
                      "No sound device could be opened. Choose one in the sound set-up (Options).");
    FNoOutput->setVisible(false);
    FMeterKey = Label(bar, "lblMeterKey", {}, "Song Meter And Key Signature. Double-click to edit.");
    // A label has no double-click signal, so the window watches its events and uses IsMeterKey to
    // recognise it.
    FMeterKey->installEventFilter(&W);
    FPosition =
        Label(bar, "PosPanel", QStringLiteral("0000:000:000"), "This is the position in the song . (Bar/beat/tick)");
    FTime = Label(bar, "pnlSMPTE", {}, "This is the position in the song (Time)");
    FTempo = new QDoubleSpinBox(bar);
    FTempo->setObjectName(QStringLiteral("aeTempo"));
    FTempo->setToolTip(QStringLiteral("Tempo"));
    FTempo->setRange(10, 255);
    FTempo->setDecimals(2);
    // editingFinished comes from Enter or a loss of focus, not from setValue, so the tempo that
    // RefreshPosition writes into the box is not sent back to the song.
    QObject::connect(FTempo, &QDoubleSpinBox::editingFinished, &W, [this] { W.SetTempo(FTempo->value()); });
    FTempoPercent = new QSpinBox(bar);
    FTempoPercent->setObjectName(QStringLiteral("aeTempoPercent"));
    FTempoPercent->setToolTip(QStringLiteral("Tempo Percentage"));
    // The range is set before the handler is connected. A new spin box holds 0, so this call
    // raises it to 1 and emits valueChanged, which would otherwise reach the song as a tempo of 1
    // percent.
    FTempoPercent->setRange(1, 200);
    QObject::connect(FTempoPercent, &QSpinBox::valueChanged, &W, [this](int value) {
        // The song keeps its percentage: a new one is a change to save.
        if (value != W.FSeq.TempoPercent) W.FSeq.Modified = true;
        // The narrowing cast loses nothing, as the range ends at 200. The percentage is stored
        // first and the tempo map rebuilt after it.
        W.FSeq.SetTempoPercent(int16_t(value));
        W.FSeq.RebuildTempoMap();
        if (!W.FStarting) RefreshStatus();
    });
    // Three rows, so that every control stays on a small screen.
    auto* panel = new QWidget(bar);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    // Adding the line to rows makes panel the parent of its widgets, which were created on the
    // bar. The stretch at the end keeps them together on the left.
    const auto row = [rows](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch(1);
        rows->addLayout(line);
    };
    row({FRecord, FPlay, fullRewind, rewind, ff, FStop, FPause, FAudioLamp, FMidiLamp, FLevels, FLoop});
    row({reset, extreme, FAudioIn, viewSeq, viewSynth, FClips, tempos, FLoopStart, FLoopEnd, FSongPos});
    row({FCpu, FMasterVolume, FMasterVolumeText, FRate, FMeterKey, FPosition, FTime, FTempo, FTempoPercent, FNoOutput});
    bar->addWidget(panel);
    // Runs after the last button is made, since findChildren sees existing children alone; it also
    // searches nested ones and so reaches the buttons inside panel. Without this policy Qt would
    // not emit customContextMenuRequested, and the popup connected below would not open.
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        b->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        QObject::connect(b, &QWidget::customContextMenuRequested, &W,
                [this, b](const QPoint& p) { W.FMenus->WindowPopup()->popup(b->mapToGlobal(p)); });
}


void StatusLine::RefreshTransport()
{
    // While a recording is still being started, the buttons keep their present look; a call after
    // that shows the settled state.
    if (W.FProject.Transport()->StartingRecord) return;
    // setChecked emits no clicked signal, so showing the state here does not run the handlers from
    // Build again.
    FRecord->setChecked(W.FSeq.Recording);
    FPlay->setChecked(W.FSeq.Playing);
    FPause->setChecked(W.FSeq.Paused);
    FStop->setChecked(W.FSeq.Stopped);
    W.Action("Record1")->setChecked(W.FSeq.Recording);
    W.Action("Play1")->setChecked(W.FSeq.Playing);
    W.Action("Stop1")->setChecked(W.FSeq.Stopped);
    // With Paused and Stopped both set, the menu shows Stop checked and Pause unchecked.
    W.Action("Pause1")->setChecked(W.FSeq.Paused && !W.FSeq.Stopped);
    FLoop->setChecked(W.FSeq.LoopEnabled);
    FLoop->setToolTip(W.FSeq.LoopEnabled ? QStringLiteral("TURN LOOP OFF") : QStringLiteral("TURN LOOP ON"));
    const bool audioIn = W.FRack.AudioInputEnabled;
    FAudioIn->setChecked(audioIn);
    FAudioIn->setToolTip(audioIn ? QStringLiteral("Turn audio input off")
                                 : QStringLiteral("Turn audio input on - then use SoundIn plugin for live performance "
                                                  "with effects in synth"));
    // Skipped while the menu pointer is still null, so the bar can be refreshed before that menu
    // exists.
    if (W.FKeyChannelMenu) W.RefreshOptionChecks();
    W.RefreshRangeAndUndo();
}


void StatusLine::RefreshRange()
{
    // Lowering the maximum can push the slider's value down and emit valueChanged, which would
    // move the song. A negative song end is taken as 0.
    const QSignalBlocker block(FSongPos);
    FSongPos->setMaximum(std::max(0, W.FMaster.GetAudibleEnd()));
    FSongPos->setPageStep(W.FSeq.TicksPerQuarter() * kSongPositionPageQuarters);
}


void StatusLine::RefreshStatus()
{
    if (W.FClosing) return;
    FMeterKey->setText(QString::fromStdString(song::MeterKeyText(W.FSeq, W.FSeq.PlayTick)));
    // Without rack information, or with a rate not yet set, this is 0: the label keeps its last
    // text and the division below is not made. Rounding matters because the inverse is a float: 1
    // / 44100 inverted again may miss 44100 by a fraction, which a plain cast could cut to 44099.
    const float inv = W.FRack.Info ? W.FRack.Info->InvSampleRate : 0.0f;
    if (inv > 0) FRate->setText(QString::fromStdString(app::RateText(int32_t(std::lround(1.0f / inv)))));
}

void StatusLine::RefreshPosition()
{
    // A display only: while a card holds the lock the next refresh shows the position. The texts
    // are made under the lock and the widgets set after it, which takes far longer.
    int32_t tick = 0;
    float tempo = 0;
    std::string position, time, meterKey;
    {
        const std::unique_lock lock(GlobalSection, std::try_to_lock);
        if (!lock) return;
        // The tick is read once, so that the bar position, the time and the meter all describe the
        // same moment.
        tick = W.FSeq.PlayTick;
        position = BarsBeatsTicksText(tick, &W.FSeq);
        tempo = W.FSeq.CurrentTempoBpm();
        time = app::TimeText(W.FSeq.TempoList().TicksToMilliseconds(tick, &W.FSeq, false));
        meterKey = song::MeterKeyText(W.FSeq, tick);
    }
    // At or past the slider's end the thumb stays where it is, while the texts below go on
    // counting.
    if (tick < FSongPos->maximum()) {
        const QSignalBlocker block(FSongPos);
        FSongPos->setValue(tick);
    }
    FPosition->setText(QString::fromStdString(position));
    // While the user is typing in the box the song's tempo is not written over the entry.
    if (!FTempo->hasFocus()) FTempo->setValue(tempo);
    FTime->setText(QString::fromStdString(time));
    FMeterKey->setText(QString::fromStdString(meterKey));
}


// Takes the slider's position, not the volume. Position 80 shows the text for 20, stores 20 and
// sends an amplitude of 0.2.
void StatusLine::SetMasterVolume(int Position)
{
    FMasterVolumeText->setText(QString::fromStdString(app::VolumeText(kMasterVolumeMax - Position)));
    // During ApplyStoredVolume, and before its first call, the text alone follows the slider;
    // nothing is stored or sent.
    if (!FMasterVolumeEvents) return;
    IniWriteInt("GLOBAL", "MASTEROUTPUTAMP", kMasterVolumeMax - Position);
    const float amplitude = float(kMasterVolumeMax - Position) * 0.01f;
    // An installed hook takes the place of the engine. With neither, the volume is still stored in
    // the settings for the next ApplyStoredVolume.
    if (app::MasterAmplitude())
        app::MasterAmplitude()(amplitude);
    else if (W.FSeq.EngineClient && W.FSeq.EngineClient->Engine)
        W.FSeq.EngineClient->Engine->SetMasterAmplitude(amplitude);
}


void StatusLine::UpdateLevels()
{
    if (W.FDestroying) return;
    // Valid because Build creates this widget as a LevelMeter.
    auto* meter = static_cast<LevelMeter*>(FLevels);
    // The meter's own fields are passed to be filled. With no hook and no engine they keep their
    // last values.
    if (app::MasterPeakSource())
        app::MasterPeakSource()(meter->Left, meter->Right);
    else if (W.FSeq.EngineClient && W.FSeq.EngineClient->Engine)
        W.FSeq.EngineClient->Engine->TakeMasterPeaks(meter->Left, meter->Right);
    // Queues a repaint rather than painting now, so several calls close together may be drawn
    // once.
    meter->update();
}

void StatusLine::ApplyStoredVolume()
{
    // The flag keeps setValue from storing and sending by itself, and the explicit call below then
    // does both once. That call is needed because setValue emits nothing for an unchanged value: a
    // stored amplitude of 100 gives position 0, where a new slider already stands.
    FMasterVolumeEvents = false;
    FMasterVolume->setValue(kMasterVolumeMax - IniReadInt("GLOBAL", "MASTEROUTPUTAMP", kDefaultMasterAmp));
    FMasterVolumeEvents = true;
    // Reads the position back from the slider, which clamps it to its range. A stored 130 would
    // give -30, is held at 0, and is written back as 100.
    SetMasterVolume(FMasterVolume->value());
}

// Dereferences both edits, so Build has to come first. The two are also introduced to each other,
// start to end and end to start.
void StatusLine::LinkLoopEdits(tools::SongTimeLink& Link)
{
    FLoopStart->SetSequencer(&Link);
    FLoopEnd->SetSequencer(&Link);
    FLoopStart->SetLoopEndEdit(FLoopEnd);
    FLoopEnd->SetLoopStartEdit(FLoopStart);
}

void StatusLine::ShowTempoPercent()
{
    // A differing value goes through the spin box's handler, which finds it equal to the song's
    // own and so does not mark the song as changed; it does rebuild the tempo map.
    if (FTempoPercent->value() != W.FSeq.TempoPercent) FTempoPercent->setValue(W.FSeq.TempoPercent);
}

void StatusLine::RepaintLoopEdits()
{
    FLoopStart->update();
    FLoopEnd->update();
}

void StatusLine::Tick(bool Rebuilt)
{
    TSequencer& seq = W.FSeq;
    TSynth& rack = W.FRack;
    // The client and its engine are tested before the devices are asked for. With no engine the
    // message stays hidden, since nothing is known to be missing.
    const bool noOutput =
        seq.EngineClient && seq.EngineClient->Engine && (SEGetMissingDevices(seq.EngineClient) & kMissingOutput);
    // isVisibleTo tells whether the label would show if the window did, so a hidden window does
    // not look like a change. The label is touched when the answer differs, which spares the bar a
    // new layout at each tick.
    if (FNoOutput->isVisibleTo(&W) != noOutput) FNoOutput->setVisible(noOutput);
    if (!Rebuilt) {
        if (FFastForwardHeld) W.FProject.Transport()->FastForward();
        if (FRewindHeld) W.FProject.Transport()->Rewind();
    }
    // Load and Percent are on the same scale, and the load has to exceed the limit: with a limit
    // of 80, a load of 80 stays plain and 81 turns red, provided the guard is armed.
    const bool overload = rack.CPUGuard.Armed && rack.CPUGuard.Load > float(rack.CPUGuard.Percent);
    FCpu->setText(QString::fromStdString(app::CpuText(rack.CPUGuard.Load)));
    // An empty style sheet takes the colours off again; the audio lamp below is put out in the
    // same way.
    FCpu->setStyleSheet(overload ? QStringLiteral("background: red; color: white;") : QString());
    FAudioLamp->setStyleSheet(rack.AudioInputEnabled ? QStringLiteral("background: lime;") : QString());
}

void StatusLine::LightMidiLamp()
{
    // The style is set when Light answers true and left alone otherwise, because a new style sheet
    // makes Qt restyle the label. PutOutMidiLamp follows the same rule.
    if (FMidiLampLook.Light()) FMidiLamp->setStyleSheet(QStringLiteral("background: lime;"));
}

void StatusLine::PutOutMidiLamp()
{
    if (FMidiLampLook.PutOut()) FMidiLamp->setStyleSheet(QString());
}

// Compares addresses, not names. The label's pointer is null until Build has run, so no real
// widget matches before then.
bool StatusLine::IsMeterKey(const QObject* Watched) const { return Watched == FMeterKey; }

} // namespace app
