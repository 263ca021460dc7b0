#pragma once

#include <QtWidgets/QApplication>

namespace plat::qt {

// The programs' application: SIGXFSZ is ignored, so that a file-size limit gives the writer
// its error rather than ending the process, and an exception out of an event's handler (a
// command that failed) is shown and the program keeps running.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace plat::qt
