// Photos the right way up: the EXIF Orientation tag (TIFF 6.0 tag 274, as EXIF 2.3 uses it in
// IFD0) read with libexif, and the turn or mirror that shows such a picture upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// The Orientation tag of EXIF data, 1 to 8: a JPEG APP1 payload (starting "Exif\0\0") or a bare
// TIFF structure (a PNG eXIf chunk, starting "II*\0" or "MM\0*"). 1 (as stored) when the data
// holds no valid tag or cannot be parsed. Data above 1 MB is not looked at. libexif is opened
// on the first call; when it cannot be, kOrientationUnread.
int ExifOrientation(const uint8_t* data, size_t size);
// The picture is shown as stored, and NoteUprightTurn names the loader's reason.
constexpr int kOrientationUnread = 0;

// What showing a picture of `orientation` upright does ("turned 90 degrees clockwise", ...);
// nullptr for 1 and for values outside 2..8.
const char* UprightTurnText(int orientation);

// Turns a picture of `bytesPerPixel` bytes a pixel (1 or 3, rows without gaps) upright: the
// stored picture as the tag describes it becomes the picture as it was seen. `bottomUp` tells
// whether the buffer's first row is the bottom row. Orientations 5 to 8 swap width and height.
// Returns false (nothing changed) when memory runs out; orientation 1 and invalid values leave
// the picture as it is.
bool TurnUpright(Block& pixels, int32_t& width, int32_t& height, int bytesPerPixel, bool bottomUp,
                 int orientation);

// Names the turn in the note text, after a note the reader already wrote:
// "Shown upright (EXIF orientation 6: turned 90 degrees clockwise)", or for kOrientationUnread
// why the tag could not be read.
void NoteUprightTurn(PictureInfo& info, int orientation);

}  // namespace pixavue
