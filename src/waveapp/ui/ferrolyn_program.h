#pragma once

#include <functional>
#include <string>
#include <vector>

class QApplication;

namespace wave {

// How Ferrolyn runs once its QApplication exists.
struct FerrolynProgram {
    // Test seam: runs once the services and windows are installed, before the start-up.
    std::function<void()> AfterServices;
    // Test seam: takes the place of the GUI message loop (a journey test drives the windows,
    // then returns the exit code). Empty: the event loop runs until the editor is asked to end.
    std::function<int()> MessageLoop;
};

// Everything Ferrolyn does after its QApplication is made: services, windows, modules, the
// main block with these files and the ending. Returns the exit code.
int RunFerrolynProgram(QApplication& app, const std::vector<std::string>& files, const FerrolynProgram& program);

} // namespace wave
