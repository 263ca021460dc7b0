#pragma once

// The stream-to-disk window over the Qt-free stream model: file, options, the start button,
// the labels and the two level meters; its timer hands the captured audio to the file.

#include <QtWidgets/QWidget>

#include "rack/stream_to_disk.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TSynth;

class TAForm_StreamToDisk : public QWidget {
    Q_OBJECT
public:
    explicit TAForm_StreamToDisk(TSynth& Rack);
    ~TAForm_StreamToDisk() override;

    void Attach(TDSPPLuginX& Card, int32_t Channel);
    rack::StreamToDisk& Model() { return model_; }
    TSynth& Rack() const { return rack_; }
    // The timer's work: writes what was captured and refreshes the labels when due.
    void TimerTick();
    void RefreshLabels();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void ReadControls();
    void EnableControls();

    TSynth& rack_;
    rack::StreamToDisk model_;
    QLineEdit* edtStreamFile_ = nullptr;
    QPushButton* btnFilename_ = nullptr;
    QPushButton* btnControl_ = nullptr;
    QPushButton* btnVUOnOff_ = nullptr;
    QSpinBox* aeBufSize_ = nullptr;
    QCheckBox *cbxSilentStream_ = nullptr, *cbxOverwrite_ = nullptr, *cbxCueToProject_ = nullptr,
              *cbxRamStream_ = nullptr, *cbxAutoImport_ = nullptr, *cbxAutoEdit_ = nullptr;
    QLabel *lblSamplesWritten_ = nullptr, *lblTimeDone_ = nullptr, *lblNumClipped_ = nullptr, *lblFileSize_ = nullptr;
    QWidget *vuLeft_ = nullptr, *vuRight_ = nullptr;
    QTimer* timer_ = nullptr;
};
