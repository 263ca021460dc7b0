#pragma once

// Whether a plug-in renders the same in the engine's short blocks as in blocks of the size it
// was told. Some render right only in the latter; they get fixed blocks through a buffer
// (TVSTPlugin::FixedBlocks). The check runs in the probe, each render in a process of its own.

#include <string>
#include <vector>

namespace cards {

// A fixed test signal through the plug-in at 44.1 kHz, in the engine's blocks or in fixed
// blocks with the buffer's delay taken off: the first two outputs, one after the other.
// Empty when the library does not load.
std::vector<float> RenderBlockCheck(const std::string& Path, bool FixedBlocks);
// The frames of each output in a render.
int32_t BlockCheckFrames();
// True when two renders differ by more than rounding.
bool RendersDiffer(const std::vector<float>& A, const std::vector<float>& B);
// Runs each render in a child process of Program (the probe) with "--render engine|fixed".
// True when the sound depends on the blocks, or when only the engine's blocks fail.
bool NeedsFixedBlocks(const std::string& Program, const std::string& Path);

// The block check's whole verdict: fixed blocks, or a fault (kVstFault*) when the plug-in
// crashed or hung in both renders, which it would do in the studio too.
struct BlockCheckVerdict {
    bool FixedBlocks = false;
    uint8_t Fault = 0;
};
BlockCheckVerdict CheckBlocks(const std::string& Program, const std::string& Path);

} // namespace cards
