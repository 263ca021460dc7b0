/*
 * Sets up and takes down what the widgets share: the look, hover tracking, the user interface and
 * the choosers. FinaliseWidgetKit frees the splash and progress windows first, then puts back the
 * interface that the kit replaced.
 */
#include "widgets/ui/widget_kit.h"

#include <memory>

#include "platform/user_interface.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/colour_editor.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/found_files_dialog.h"
#include "widgets/ui/hover_tracker.h"
#include "widgets/ui/kit_user_interface.h"
#include "widgets/ui/progress_dialog.h"
#include "widgets/ui/select_folder_dialog.h"
#include "widgets/ui/splash_window.h"

namespace kit {

namespace {
std::unique_ptr<KitUserInterface> gKitUi;
plat::UserInterface* gReplaced = nullptr;
} // namespace

void InitialiseWidgetKit()
{
    CacheScreenPixelsPerInch();
    KitLook() = TKitLook();
    EnsureHoverTracking();
    // Guarded so that a second call does not record the kit's own interface as the replaced one.
    if (!gKitUi) {
        gKitUi = std::make_unique<KitUserInterface>();
        gReplaced = plat::InstallUserInterface(gKitUi.get());
    }
    InstallFoundFilesChooser();
    InstallFolderWithMaskChooser();
    InstallColourEditor();
}

void FinaliseWidgetKit()
{
    FreeSplashWindow();
    FreeProgressDialog();
    if (gKitUi) {
        // The old interface goes back before the kit's is deleted, so the platform is not left
        // with a dangling pointer.
        plat::InstallUserInterface(gReplaced);
        gKitUi.reset();
        gReplaced = nullptr;
    }
    TQGlobalControls::Instance().Clear();
}

} // namespace kit
