#include "widgets/ui/widget_kit.h"

#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/hover_tracker.h"

namespace plat {

void InitialiseWidgetKit()
{
    CacheScreenPixelsPerInch();
    KitLook() = TKitLook();
    EnsureHoverTracking();
}

void FinaliseWidgetKit() { TQGlobalControls::Instance().Clear(); }

} // namespace plat
