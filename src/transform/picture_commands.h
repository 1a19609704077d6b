// The resize, crop, auto-crop, zoom and reduce commands, applied to the current picture.
//
// Each function runs one command on the main thread: it changes the picture (taking the picture
// mutex while the pixels are swapped), shows any message the command has, and returns what the
// dispatcher still has to do: the line to add to the operations list and which display update
// to run. The commands with dialogs take the values their dialogs returned.
#pragma once

#include <cstdint>
#include <string>

#include "core/operations.h"
#include "transform/resize.h"
#include "transform/selection.h"

namespace pixavue {

// A fixed resize command; "Current Displayed Size" takes the size the picture is displayed at
// from `view`. A resize to the current size logs without a change.
CommandOutcome ResizeCommand(FixedResize resize, const ViewGeometry& view);
// "Custom" resizing with the width and height of the "Custom Resizing" dialog.
CommandOutcome CustomResizeCommand(int32_t width, int32_t height);

// Crop to the selection rectangle (put in order in place).
CommandOutcome CropCommand(const ViewGeometry& view);
// Auto-crop in one of the four modes of crop.h (kAutoCropRegular ...). An auto-crop that
// removes nothing still logs.
CommandOutcome AutoCropCommand(int mode, const ViewGeometry& view);
// Custom auto-crop (and the script's custom crop) with the custom value as threshold percentage.
CommandOutcome CustomAutoCropCommand(int32_t value, const ViewGeometry& view);

// Zoom in: crop to the selection, keeping the unzoomed picture (the first zoom's) to return
// to; switches the menus to their zoomed state on the first zoom.
CommandOutcome ZoomInCommand(const ViewGeometry& view);
// Zoom out: back to the unzoomed picture; nothing when not zoomed.
CommandOutcome ZoomOutCommand();
// A new picture (a paste) took the zoomed one's place: the unzoomed picture kept for it goes
// and the menus leave the zoomed state. Nothing when not zoomed.
void DropZoomBackup();

// "Reduce Colors" with the number of colours of the "Reduce Colors" dialog. While zoomed in, the
// kept unzoomed pixels are mapped too, so that zooming out shows no index that is no longer
// counted.
CommandOutcome ReduceColorsCommand(int32_t colors);

}  // namespace pixavue
