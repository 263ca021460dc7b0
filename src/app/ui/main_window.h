#pragma once

#include <QtWidgets/QMainWindow>

namespace app {

// The studio's main window while it holds no project yet: it takes the files handed over
// by the file service (logging them) until the project windows replace it.
class EmptyMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EmptyMainWindow(QWidget* parent = nullptr);
    ~EmptyMainWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace app
