/*
 * Turns the command line into either a hand-over of files to a running studio or a StudioProgram,
 * then makes the application object and returns the program's exit code.
 */
#include "platform/qt/qt_application.h"

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/ui/studio_program.h"
#include "foundation/dde_server.h"
#include "foundation/file_associations.h"

int main(int argc, char** argv)
{
    app::TakeReadyDescriptor();
    // The association's command: a running studio takes the files, else this one starts.
    std::vector<char*> args(argv, argv + argc);
    if (argc >= 3 && std::string(argv[1]) == kDdeOpenSwitch) {
        const std::vector<std::string> files(argv + 3, argv + argc);
        if (!files.empty() && OfferFilesToRunningInstance(argv[2], files)) return 0;
        // Drops the switch and the argument after it: program, switch, x, a.wav goes on as
        // program, a.wav.
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    app::StudioProgram program;
    if (args.size() > 1 && std::string(args[1]) == kMultiProjectSwitch) {
        program.MultiProject = true;
        args.erase(args.begin() + 1);
    }
    int count = int(args.size());
    args.push_back(nullptr);

    plat::qt::Application app(count, args.data());
    return app::RunStudioProgram(app, program);
}
