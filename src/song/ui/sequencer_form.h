#pragma once

// Windows that show one sequencer's song: they attach as views and turn its posted view
// messages into reactions.

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <stdexcept>

#include "song/sequencer_list.h"

class TSequencer;
class TCustomSynthMaster;

class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSequencerForm : public QWidget, public song::SequencerView, public song::SongWindow {
public:
    explicit TSequencerForm(QWidget* owner = nullptr, Qt::WindowFlags flags = {});
    ~TSequencerForm() override;

    virtual void SetSequencer(TSequencer* sequencer);
    virtual void SongModified() {}
    virtual void SequencerUpdated() {}
    virtual void PositionChanged() {}
    virtual void LoopChanged() {}
    virtual void TransportChanged() {}
    virtual void UpdateView() { update(); }
    // Repaints at once; never pumps the event loop.
    virtual void UpdateViewNow() { repaint(); }
    virtual void SongReset() {}
    virtual void ColorsChanged() {}
    virtual void RefreshView() { UpdateView(); }
    // The song is being cleared: the window closes unless it overrides this.
    virtual void SongCleared() { close(); }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount != 0; }
    TSequencer* Sequencer() const { return FSequencer; }
    TCustomSynthMaster* Rack() const { return FRack; }

    // The song's window operations: refresh, show in front, close and free.
    void RefreshWindow() override { RefreshView(); }
    void ShowWindow() override;
    void CloseWindow() override;

    bool IsDestroying() const override { return FDestroying; }
    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

private:
    void Detach();

    int32_t FUpdateCount = 0;
    TCustomSynthMaster* FRack = nullptr;
    TSequencer* FSequencer = nullptr;
    bool FDestroying = false;
};

// A sub-window of its owner window's MDI area.
class TSequencerMDIForm : public TSequencerForm {
public:
    // Throws EInvalidOperation when the owner has no MDI area.
    explicit TSequencerMDIForm(QWidget* owner);
    ~TSequencerMDIForm() override;

    QWidget* FrameMenu = nullptr;

private:
    // Cleared when the area deletes the sub-window (and this form with it).
    QPointer<QMdiSubWindow> FSubWindow;
};

// A floating tool window, centred, staying on top; closing frees it.
class TSequencerDockForm : public TSequencerForm {
public:
    explicit TSequencerDockForm(QWidget* owner = nullptr);
};
