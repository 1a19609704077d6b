// The resize, crop, auto-crop, zoom and reduce commands, applied to the current picture.
//
// Each function runs one command on the main thread: it changes the picture (taking the picture
// mutex while the pixels are swapped), shows any message the command has, and returns what the
// dispatcher still has to do: the line to add to the operations list and which display update
// to run. Dialog commands (966, 974, 967) take the values their dialogs returned.
#pragma once

#include <cstdint>
#include <string>

#include "core/operations.h"
#include "transform/selection.h"

namespace pixavue {

enum PictureCommandId : int {
  kCmdReduceColors = 967,
  kCmdCrop = 968,
  kCmdAutoCropMenu = 969,  // the "Auto Crop" submenu's own id: regular
  kCmdAutoCropRegular = 970,
  kCmdAutoCropStrict = 971,
  kCmdAutoCropAverage = 972,
  kCmdAutoCropLoose = 973,
  kCmdAutoCropCustom = 974,
  kCmdZoomIn = 976,
  kCmdZoomOut = 1036,
};

// The fixed resize commands (963, 964, 965, 980-983, 1013, 1028-1033); 1013 takes the size the
// picture is displayed at from `view`. A resize to the current size logs without a change.
CommandOutcome ResizeCommand(int commandId, const ViewGeometry& view);
// Command 966 with the width and height of the "Custom Resizing" dialog.
CommandOutcome CustomResizeCommand(int32_t width, int32_t height);

// Command 968: crop to the selection rectangle (put in order in place).
CommandOutcome CropCommand(const ViewGeometry& view);
// Commands 969-973: auto-crop in the command's mode. An auto-crop that removes nothing still
// logs.
CommandOutcome AutoCropCommand(int commandId, const ViewGeometry& view);
// Command 974 (and the script's custom crop) with the custom value as threshold percentage.
CommandOutcome CustomAutoCropCommand(int32_t value, const ViewGeometry& view);

// Command 976: crop to the selection, keeping the unzoomed picture (the first zoom's) to return
// to; switches the menus to their zoomed state on the first zoom.
CommandOutcome ZoomInCommand(const ViewGeometry& view);
// Command 1036: back to the unzoomed picture; nothing when not zoomed.
CommandOutcome ZoomOutCommand();

// Command 967 with the number of colours of the "Reduce Colors" dialog. While zoomed in, the
// kept unzoomed pixels are mapped too, so that zooming out shows no index that is no longer
// counted.
CommandOutcome ReduceColorsCommand(int32_t colors);

// Runs any of the commands above that needs no dialog value. False for other ids.
bool RunPictureCommand(int commandId, const ViewGeometry& view, CommandOutcome& outcome);

}  // namespace pixavue
