#pragma once

#include <cstdint>
#include <functional>

class TWaveFile;

namespace files {

// The kinds of a document's undo steps, as their streams store them.
enum : int16_t {
    kUndoScale = 0,
    kUndoQuantize = 1,
    kUndoSilence = 2,
    kUndoReverse = 4,
    kUndoSpeed = 6,
    kUndoAddNoise = 7,
    kUndoPaste = 8,
    kUndoDelete = 9,
    kUndoCrop = 10,
    kUndoTrimSilence = 11,
    kUndoFade = 12,
    kUndoInvert = 13,
    kUndoCut = 14,
    kUndoFadeIn = 15,
    kUndoFadeOut = 16,
    kUndoNormalize = 17,
    kUndoInsertBefore = 18,
    kUndoInsertAfter = 19,
    kUndoSetLoop = 20,
    kUndoClearSampler = 21,
    kUndoRepeat = 22,
    kUndoEffects = 23,
    kUndoXFadeLoop = 24,
    kUndoAdjustDC = 25,
    kUndoNormalizePartial = 26,
    kUndoLastKind = 26,
};

// Frames past the loop end that an XFade Loop step saves (the loop's tail and the copied frames).
inline constexpr int64_t kXFadeSavedTail = 14;

// The edits that redo re-runs but that live with the edit commands; a redo whose edit is not
// installed does nothing.
struct WaveEditHooks {
    std::function<bool(TWaveFile&, int64_t start, int64_t end, float factor)> ChangeSpeed;
    std::function<bool(TWaveFile&, int64_t start, int64_t end, const float levels[4])> FadeRegion;
    std::function<bool(TWaveFile&, int64_t start, int64_t end)> FadeIn;
    std::function<bool(TWaveFile&, int64_t start, int64_t end)> FadeOut;
    std::function<bool(TWaveFile&, int64_t start, int64_t end, int32_t count)> RepeatRegion;
};
void SetWaveEditHooks(WaveEditHooks hooks);
const WaveEditHooks& EditHooks();

} // namespace files
