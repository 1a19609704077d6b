// OS/2 Presentation Manager metafile reader (.met): a small player of our own.
//
// The file is a series of structured fields (Begin Document, colour attribute tables, the
// graphics data descriptor, graphics data holding drawing orders, End Document). The reader
// checks the fields, plays the orders once to measure the drawing's boundary, sizes the
// picture (the boundary in metafile units, scaled down to the drawing area when it does not
// fit), plays them again into a canvas of the platform with the boundary widened by 5 units on
// each side fitted uniformly and centred, and turns the canvas's pixels into an 8-bit picture.
//
// A metafile is a program, so playing is bounded: every order, point, curve segment and filled
// pixel costs steps from a budget, areas and paths hold a limited number of points, and all
// coordinates are clamped before they are converted. Orders the player does not know are
// skipped by their length.
#pragma once

#include <cstdint>

#include "core/picture.h"
#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"

namespace pixavue {

// A ReaderFn without the colour count (the argument is ignored). Messages, in a box titled
// "MetaFile Error" while warnings are on: "Error in loading metafile" (note "Couldn't Load
// MetaFile.") when the fields are malformed or no canvas is installed; "Error in playing
// metafile" (note "Couldn't play MetaFile.") when the orders are malformed, draw nothing or
// exceed the step budget; "Couldn't get enough memory in Meta file opening". A view that cannot
// be set up shows "Transform error" in the viewer alert and the picture is drawn unscaled.
Block LoadMetaFile(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                   uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same from an open source (memory or file); `path` names it in the file name text.
Block LoadMetaFileFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                             uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                             const Settings& options);

// Steps each of the two plays may spend: one per order, point and curve segment, plus one per
// 256 pixels a shape covers on the canvas.
constexpr int64_t kMetafileStepBudget = 20'000'000;
// Points an area or path may collect before playing stops.
constexpr int64_t kMetafileMaxAreaPoints = int64_t{1} << 20;
// Tests and the fuzz target lower the budget; <= 0 restores the default.
void SetMetafileStepBudget(int64_t steps);

}  // namespace pixavue
