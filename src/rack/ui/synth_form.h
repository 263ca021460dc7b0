#pragma once

// The rack's window "Synth": the active-card label, the Key Map, Menu (live-MIDI routing),
// PC Key Chan and Scope buttons above the rack area. It cannot be closed; it lives with the rack.

#include <functional>

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "rack/ui/rack_area_widget.h"
#include "song/sequencer_list.h"

class TAForm_Synth : public QWidget, public song::SongWindow {
    Q_OBJECT
public:
    explicit TAForm_Synth(TSynth& Rack, QWidget* parent = nullptr);
    ~TAForm_Synth() override;

    void ShowWindow() override { show(); }
    void RefreshWindow() override;

    rack::RackAreaWidget& Area() { return *area_; }
    // Test seam: tests read the active card's caption.
    QLabel* ActiveCardLabel() const { return active_; }
    // The menu a button popped up last, while it is open.
    QMenu* PopupMenu() const { return menu_; }

    // The PC-keyboard map window; the program's own unless a test puts another in.
    std::function<void()> ShowKeyMap;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void ShowMenu(const std::shared_ptr<TMenuItemModel>& Model, QWidget* Under);
    void UpdateActiveLabel();

    TSynth& rack_;
    rack::RackAreaWidget* area_;
    QLabel* active_;
    QPointer<QMenu> menu_;
};
