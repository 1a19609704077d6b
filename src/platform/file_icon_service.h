// The desktop's per-file icon: attaching an icon to a file and taking it away again.
//
// Linux has no one place for a file's own icon, so the icon is kept where file managers and the
// program itself can find it: the whole icon block in the extended attribute
// "user.pixavue.icon" of the file, and its large (40 x 40) image as a thumbnail after the
// freedesktop.org thumbnail standard ($XDG_CACHE_HOME/thumbnails/normal/<md5 of the file's
// URI>.png, with the keys Thumb::URI and Thumb::MTime), which file managers show in place of
// the file's type icon. Attaching succeeds when either of the two could be written; a file
// system without user attributes still gets the thumbnail.
#pragma once

#include <cstdint>
#include <string>

namespace pixavue {

// The icon block: an array of two colour icons in the bitmap-array format, little-endian,
// palette entries blue, green, red, pixel rows bottom row first, each padded to 4 bytes.
constexpr int kIconBlockSize = 3968;
constexpr int kLargeIconSide = 40;
constexpr int kLargeIconPaletteOffset = 192;   // 256 entries of 3 bytes
constexpr int kLargeIconMaskOffset = 1728;     // 40 rows of the XOR mask, then 40 of the AND mask
constexpr int kLargeIconMaskRowBytes = 8;
constexpr int kLargeIconBitsOffset = 2368;     // 40 rows of 40 palette indices

constexpr const char* kIconAttribute = "user.pixavue.icon";

enum IconFormat : uint32_t {
  ICON_DATA = 3,   // attach the icon data given
  ICON_CLEAR = 4,  // remove the file's own icon
};

// The icon description handed to WinSetFileIcon (28 bytes in the original interface).
struct IconInfo {
  uint32_t size = 28;
  IconFormat format = ICON_DATA;
  uint32_t dataSize = 0;
  const uint8_t* data = nullptr;
};

// ICON_DATA: stores the block (at least kIconBlockSize bytes for the thumbnail) as the file's
// icon; true when the attribute or the thumbnail was written. ICON_CLEAR: removes both; true
// unless one of them exists and could not be removed.
bool WinSetFileIcon(const std::string& fileName, const IconInfo& icon);

// ---- Pieces of the thumbnail standard, for the tests -----------------------------------------
// The file's URI as GLib writes it: "file://" and the absolute, lexically normalised path, with
// every byte percent-encoded (upper-case hex) except letters, digits and !$&'()*+,-./:=@_~.
std::string FileUri(const std::string& path);
// Where the thumbnail of a file URI lives: $XDG_CACHE_HOME (if absolute) or $HOME/.cache, then
// /thumbnails/normal/<md5 of the URI>.png. Empty when neither is set.
std::string ThumbnailPath(const std::string& uri);
// The MD5 digest (RFC 1321) of `data` as 32 lower-case hex digits.
std::string Md5Hex(const std::string& data);

}  // namespace pixavue
