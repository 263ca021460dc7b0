#include "platform/qt/qt_application.h"

#include <string>
#include <vector>

#include "waveapp/editor_startup.h"
#include "waveapp/ui/ferrolyn_program.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> files(argv + 1, argv + argc);
    // A running editor takes the files; this one needs no display for that.
    if (int rc = 0; wave::HandOverToRunningEditor(files, rc)) return rc;

    plat::qt::Application app(argc, argv);
    return wave::RunFerrolynProgram(app, files, {});
}
