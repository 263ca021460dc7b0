#pragma once

#include <QtWidgets/QFileDialog>

// The editor's open dialog: the platform's open dialog that knows whether it is on screen.
class TXOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TXOpenDialog(QWidget* owner = nullptr);

    // Test seam: whether the dialog is up, for the dialog tests.
    bool Showing() const { return showing_; }
    // True when the user chose files.
    bool Execute() { return exec() == QDialog::Accepted; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool showing_ = false;
};
