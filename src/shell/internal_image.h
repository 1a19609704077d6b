// The built-in 320 x 200, 16-colour picture ("Internal Image"), shown at start and whenever a
// load fails.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/picture.h"
#include "settings/settings.h"

namespace pixavue {

constexpr int32_t kInternalWidth = 320;
constexpr int32_t kInternalHeight = 200;
constexpr int32_t kInternalColors = 16;

// The picture's packed pixel data: 32000 bytes, two pixels per byte (high nibble first), rows
// bottom first.
const uint8_t* InternalImageResource();

// Builds the built-in picture into a new 64000-byte buffer: writes width, height, colour count
// 16 and its fixed palette; sets the info file name to "Internal Image", empties the format
// text and writes the resolution text. Then compacts and orders the palette and builds the
// display palette, with the calling job's options. Returns the buffer (empty only when memory
// ran out).
Block LoadInternalImage(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* width,
                        int32_t* height, int32_t* colorCount, PictureInfo* info,
                        const Settings& options);

// Replaces the current picture (g_picture) by the built-in one, with load name "Internal Image".
void ShowInternalImage(const Settings& options);

}  // namespace pixavue
