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

} // namespace files
