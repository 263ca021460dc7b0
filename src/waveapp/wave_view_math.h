#pragma once

// The wave view's arithmetic lives with the panel that draws it; the editor program reaches
// it under its own names.

#include "audiofiles/wave_view_math.h"

namespace wave {

using files::CalcAreas;
using files::FrameToX;
using files::GridLabel;
using files::GridLine;
using files::GridLines;
using files::HorzScrollRange;
using files::LevelLabel;
using files::LevelLabels;
using files::LevelText;
using files::LocateInView;
using files::PanelAreas;
using files::PanelScale;
using files::PixelToSample;
using files::ScaleFor;
using files::ScrollRange;
using files::SelectionEdgeX;
using files::ZoomForFramesPerPixel;
using files::ZoomForSelection;
using files::ZoomItem;
using files::ZoomMenuItems;
using files::ZoomTag;
using files::ztPlayPosition;
using files::ztSelectionEnd;
using files::ztSelectionStart;
using files::ztZoomOutFull;

} // namespace wave
