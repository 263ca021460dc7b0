#pragma once

// The "Audio Files" window: the song's audio pool as a list, the chosen file's details and
// the pool's commands.

#include <QWidget>

#include "song/seq_waves.h"

class QLabel;
class QLineEdit;
class QTableWidget;

class TfrmSeqWaves : public QWidget, public song::PoolWindow {
public:
    explicit TfrmSeqWaves(TSeqWaves& pool, QWidget* parent = nullptr);

    void RefreshPool() override;
    void ShowPool() override { show(); }

    // The entry of the chosen row; null when none is chosen.
    TSeqWave* SelectedEntry() const;

    void ImportClick();
    void NewClick();
    void ClearUnusedClick();
    void ClearAllClick();
    void SaveAllClick();
    void RemoveGarbageClick();
    void EditClick();
    void RemoveClick();
    void ExportClick();
    void HelpClick();

private:
    bool EditAllowed() const;
    void GarbageQuestion();
    void RefreshDetails();

    TSeqWaves& FPool;
    QWidget* FEmpty;
    QTableWidget* FGrid;
    QWidget* FDetails;
    QLineEdit* FFileName;
    QLabel* FRate;
    QLabel* FChannels;
    QLabel* FBits;
};

namespace song {
// Lets pools show their window; the program calls it once at start-up.
void InstallPoolWindow();
} // namespace song
