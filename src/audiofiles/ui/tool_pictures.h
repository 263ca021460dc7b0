#pragma once

// The pictures of the sound window's tool buttons, drawn in code on a 16 x 16 grid: the
// transport, the edit commands and the window's own buttons.

#include <cstdint>

#include <QtGui/QIcon>

#include "platform/canvas.h"

namespace files {

enum class ToolPicture : uint8_t {
    Play,
    LoopOnce,
    LoopForward,
    LoopPingPong,
    LoopBackwards,
    Stop,
    Pause,
    Record,
    RewindToStart,
    Rewind,
    FastForward,
    Cut,
    Copy,
    Paste,
    Crop,
    MarkLoop,
    FadeIn,
    FadeOut,
    SelectAll,
    StartZeroBack,
    StartZeroForward,
    EndZeroBack,
    EndZeroForward,
    Menu,
    FullView,
    InsertClip,
};

inline constexpr int32_t kToolPictureSize = 16;

// Draws the picture in ink into the 16 x 16 square at the canvas's origin.
void DrawToolPicture(TCanvas& canvas, ToolPicture picture, TColor ink);
// The picture on a see-through bitmap (its bottom-left colour is the key), for picture buttons.
TBitmap ToolBitmap(ToolPicture picture, TColor ink);
// The picture as an icon, for tool buttons.
QIcon ToolIcon(ToolPicture picture);

} // namespace files
