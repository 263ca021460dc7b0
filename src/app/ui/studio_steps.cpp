#include "app/ui/studio_steps.h"

#include "audiofiles/wave_options.h"
#include "widgets/ui/progress_dialog.h"

namespace app {

void AddWindowSteps(StudioSteps& Steps)
{
    Steps.PrepareWorkFolder = [] { files::WaveOptions().PrepareWorkFolder(); };
    Steps.SaveWaveOptions = [] { files::WaveOptions().SaveSettingsOnExit(); };
    // Whatever steps were still open when the studio gave up, the progress dialog goes.
    Steps.HideProgress = [] {
        while (!kvProg().Steps().empty())
            kvProg().EndStep();
    };
}

} // namespace app
