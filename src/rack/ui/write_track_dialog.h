#pragma once

// The chooser of the track "Write Controllers To Track" writes into when several play a card.

#include <string>
#include <vector>

#include <QtWidgets/QDialog>

class QListWidget;
class QPushButton;

class TAForm_WriteTrack : public QDialog {
    Q_OBJECT
public:
    explicit TAForm_WriteTrack(const std::vector<std::string>& Lines, QWidget* Parent = nullptr);

    QListWidget* lbTracks;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

namespace rack::ui {
// Modal: the row chosen, kNoTrackSelected for OK without one, kTrackChoiceCancelled.
int32_t ChooseTrackToWrite(const std::vector<std::string>& Lines);
} // namespace rack::ui
