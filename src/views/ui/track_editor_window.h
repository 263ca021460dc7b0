#pragma once

// The track editor's window: one per clip, the piano roll over the controller lane, opened
// through the sequencer's window factory.

#include <memory>

#include <QtWidgets/QWidget>

#include "song/sequencer_tracks.h"
#include "views/track_editor.h"

namespace views {
class ControlWidget;
}

class TAForm_TrackEditor : public QWidget, public song::SequencerView, public song::ClipEditor {
public:
    explicit TAForm_TrackEditor(QWidget* parent = nullptr);
    ~TAForm_TrackEditor() override;

    void SetSequencer(TSequencer* seq);
    int32_t GetClipId() const { return fEditor ? fEditor->ClipToolbar().ClipId() : -1; }
    void ShowKey(int32_t key, int32_t tick, bool force);
    void ShowTick(int32_t tick, bool force);

    // song::ClipEditor
    int32_t ClipId() const override { return FClipId; }
    void SetClipId(int32_t id) override { FClipId = id; }
    void RefreshWindow() override;
    void ShowWindow() override;
    void CloseWindow() override;
    // song::SequencerView
    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

    TCustomTrackEditor* Editor() const { return fEditor.get(); }
    views::ControlWidget& RollLaneWidget() const { return *rollLane_; }
    views::ControlWidget& ControllerLaneWidget() const { return *ctrlLane_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutParts();

    std::unique_ptr<TCustomTrackEditor> fEditor;
    TSequencer* FSequencer = nullptr;
    int32_t FClipId = -1;
    views::ControlWidget* rollLegend_ = nullptr;
    views::ControlWidget* rollLane_ = nullptr;
    views::ControlWidget* ctrlLegend_ = nullptr;
    views::ControlWidget* ctrlLane_ = nullptr;
};

namespace views {
// The factory the sequencer calls for its windows: the track editor's kind here, nothing for
// the others.
song::SongWindow* CreateEditorWindow(song::SongWindowKind kind, TSequencer& owner);
} // namespace views
