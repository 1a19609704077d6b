// The picture size limit and the check of a file's claimed picture data against its size:
// what every reader, transformation and paste applies before allocating a picture.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace pixavue {

// ---- Picture size limit ------------------------------------------------------------------------
// Pictures larger than 32768 pixels a side or 128 megapixels are refused before anything is
// allocated. The pixel count limit can be lowered (the fuzz targets do, to stay in memory).
constexpr int64_t kMaxPictureSide = 32768;
constexpr int64_t kMaxPicturePixels = int64_t{128} << 20;
int64_t PixelLimit();
void SetPixelLimit(int64_t maxPixels);  // <= 0 restores the default

// True when width x height is a picture we accept (both sides >= 1, within the limits).
bool PictureSizeOk(int64_t width, int64_t height);

// Checks the size and, when it is refused, tells the user in the reader's error box
// (`errorTitle`, e.g. "GIF Error"; the viewer alert when it is null) when warnings are on:
// "Picture too large: %lld x %lld pixels (the limit is 32768 a side and 134217728 pixels)"
// or, for a zero or negative side, "Invalid picture size: %lld x %lld". Returns true if ok.
bool CheckPictureSize(int64_t width, int64_t height, const char* errorTitle);

// Allocates a picture-sized block (width x height x bytesPerPixel, checked for overflow and
// against the limit) through CheckSwapperSpace. Empty on failure; no message.
Block AllocatePicture(int64_t width, int64_t height, int bytesPerPixel = 1);

// ---- Claimed size against file size -----------------------------------------------------------
// A tiny file must not make us allocate and fill hundreds of megabytes. Before allocating, a
// reader compares the bytes of picture data its header claims (as the file would store them
// without compression) with the bytes the file has left after its headers:
// - uncompressed layouts: the file must hold at least 1/kUncompressedShare of the claim, so that
//   files cut short still load, with their truncation note;
// - compressed layouts: the claim may not exceed the left bytes times the format's best
//   compression ratio (each reader works its figure out next to its call).
// Claims of at most kClaimAlwaysAllowed bytes always pass.
constexpr uint64_t kUncompressedShare = 8;
constexpr uint64_t kClaimAlwaysAllowed = uint64_t{1} << 20;

// True when `claimedBytes` can come from `availableBytes` at `maxRatio` claimed bytes per stored
// byte (pass kUncompressedShare for uncompressed layouts).
bool ClaimPlausible(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio);
// The same, telling the user when it is refused (warnings on):
// "File too short for a %lld x %lld picture (%llu bytes of data)", in the reader's error box
// titled `errorTitle`, or in the viewer alert when `errorTitle` is null.
bool CheckClaimedData(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio,
                      int64_t width, int64_t height, const char* errorTitle);

}  // namespace pixavue
