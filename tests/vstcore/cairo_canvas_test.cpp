#include "canvas_cases.h"
#include "platform/platform_hooks.h"
#include "restore_hooks.h"
#include "vstcore/cairo_canvas.h"

namespace {

// Bitmaps draw through cairo, as inside a foreign host.
class CairoCanvas : public ::testing::Test {
protected:
    CairoCanvas() { vst::InstallCairoCanvas(); }
    tlv_test::RestoreHooks<plat::PlatformHooks> restore_{plat::Hooks()};
};
TLV_CANVAS_CASES(CairoCanvas)

} // namespace
