#pragma once

#include <functional>
#include <memory>

class TBitmap;
class TCanvas;

namespace plat {

// What the platform layer asks of the drawing layer built on it. Filled at start-up (tests and
// benchmarks of drawing code fill it too); each may stay empty.
struct PlatformHooks {
    // The canvas a bitmap draws on; while empty (the plug-in core without a GUI) bitmaps draw
    // on nothing.
    std::function<std::unique_ptr<TCanvas>(TBitmap& bitmap)> CreateCanvas;
};
PlatformHooks& Hooks();

} // namespace plat
