#include "platform/file_icon_service.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/zlib_library.h"

namespace pixavue {

namespace {

// ---- MD5 (RFC 1321) ----------------------------------------------------------------------------

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The table is built on the first call only; C++ runs a static local's initialiser once, even when
// first calls happen concurrently.
const std::array<uint32_t, 64>& Md5Constants() {
  // K[i] = floor(|sin(i + 1)| x 2^32), exact in double precision.
  static const std::array<uint32_t, 64> k = [] {
    std::array<uint32_t, 64> t{};
    for (int i = 0; i < 64; ++i)
      t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return t;
  }();
  return k;
}

void Md5Block(uint32_t state[4], const uint8_t* block) {
  static constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                     5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                     4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                     6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  const std::array<uint32_t, 64>& k = Md5Constants();
  uint32_t m[16];
  // The 64-byte block is read as sixteen little-endian words.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Four rounds of 16 steps; each step picks its mixing function f and its message word g by step
  // number.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    f += a + k[i] + m[g];
    // The working values shift one place each step, and the new b is the old b plus the rotated
    // sum.
    a = d;
    d = c;
    c = b;
    b += RotateLeft(f, kShift[i]);
  }
  // Adds the block's result to the running state, which chains each block to the ones before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// ---- File URI ----------------------------------------------------------------------------------

bool UriSafe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The check for c != 0 is needed because strchr would find the string's own terminator for a
  // zero byte.
  return c != 0 && std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

// ---- PNG (RGBA, 8 bits a channel, no interlace) ------------------------------------------------

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The length field counts only the data, while the CRC covers the type and the data.
void PutChunk(const ZlibFunctions& zlib, std::vector<uint8_t>& out, const char* type,
              const std::vector<uint8_t>& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = zlib.crc32(0L, Z_NULL, 0);
  crc = zlib.crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBE32(out, static_cast<uint32_t>(crc));
}

void PutText(const ZlibFunctions& zlib, std::vector<uint8_t>& out, const std::string& key,
             const std::string& value) {
  std::vector<uint8_t> data(key.begin(), key.end());
  data.push_back(0);
  data.insert(data.end(), value.begin(), value.end());
  PutChunk(zlib, out, "tEXt", data);
}

// `rgba` holds width x height pixels, top row first. False when compression fails or zlib
// cannot be loaded.
bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba,
               const std::vector<std::pair<std::string, std::string>>& texts,
               std::vector<uint8_t>& out) {
  const ZlibFunctions* library = ZlibLibrary();
  // Without a loadable zlib, no PNG is produced and the caller writes no thumbnail.
  if (!library) return false;
  const ZlibFunctions& zlib = *library;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBE32(header, static_cast<uint32_t>(width));
  PutBE32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, filter 0, no interlace
  PutChunk(zlib, out, "IHDR", header);
  // Text chunks go between IHDR and the image data, one chunk per key and value.
  for (const auto& [key, value] : texts) PutText(zlib, out, key, value);
  // Every row with filter type 0 (none) in front.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  // Each row is width x 4 bytes with its filter byte in front: a 32-pixel row becomes 129 bytes.
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes);
  }
  // compressBound gives a buffer large enough for any input; compress2 then lowers packedSize to
  // the bytes it actually wrote.
  uLongf packedSize = zlib.compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (zlib.compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);
  PutChunk(zlib, out, "IDAT", packed);
  PutChunk(zlib, out, "IEND", {});
  return true;
}

// ---- Thumbnail ---------------------------------------------------------------------------------

// The large icon of the block as RGBA, top row first: the colour bitmap through the block's
// palette, transparent where the AND mask has a 1.
std::vector<uint8_t> LargeIconRgba(const uint8_t* block) {
  // Icon rows are stored bottom first, so icon row 0 becomes the last PNG row; the AND mask used
  // here starts `side` mask rows past kLargeIconMaskOffset.
  const int side = kLargeIconSide;
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
  const uint8_t* palette = block + kLargeIconPaletteOffset;
  const uint8_t* andMask = block + kLargeIconMaskOffset + side * kLargeIconMaskRowBytes;
  for (int row = 0; row < side; ++row) {   // icon rows, bottom first
    const int y = side - 1 - row;           // PNG rows, top first
    const uint8_t* bits = block + kLargeIconBitsOffset + row * side;
    const uint8_t* mask = andMask + row * kLargeIconMaskRowBytes;
    for (int x = 0; x < side; ++x) {
      // Each colour byte indexes a three-byte palette entry in blue, green, red order, which is
      // reversed here into RGB.
      const uint8_t* entry = palette + 3 * bits[x];  // blue, green, red
      uint8_t* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
      p[0] = entry[2];
      p[1] = entry[1];
      p[2] = entry[0];
      // Mask bits are read most significant first: pixel 0 is bit 7 of byte 0, and pixel 9 is bit
      // 6 of byte 1.
      p[3] = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }
  return rgba;
}

bool MakeDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  ::chmod(dir.c_str(), 0700);  // the standard's mode for the thumbnail folders; best effort
  // chmod's result is ignored; success means that the folder exists afterwards.
  return std::filesystem::is_directory(dir, ec);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // write may store only part of the data: the loop goes on after the bytes written, and it
    // retries calls interrupted by a signal.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the thumbnail beside its final name and renames it into place, so that a file manager
// never reads half of one.
bool WriteThumbnail(const std::string& fileName, const uint8_t* block) {
  struct stat st;
  // The file must exist, because its modification time goes into the thumbnail as Thumb::MTime, in
  // seconds.
  if (::stat(fileName.c_str(), &st) != 0) return false;
  const std::string uri = FileUri(fileName);
  const std::string path = ThumbnailPath(uri);
  // An empty path means that neither XDG_CACHE_HOME nor HOME gave a cache folder.
  if (path.empty()) return false;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!MakeDirectories(dir)) return false;
  std::vector<uint8_t> png;
  if (!EncodePng(kLargeIconSide, kLargeIconSide, LargeIconRgba(block),
                 {{"Thumb::URI", uri},
                  {"Thumb::MTime", std::to_string(static_cast<long long>(st.st_mtime))},
                  {"Software", "Pixavue"}},
                 png))
    return false;
  // mkstemp replaces the X's in place and creates the file in the thumbnail's own folder, so the
  // rename below stays within one folder.
  std::string temp = dir + "/.pixavue-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, png.data(), png.size()) && ::fchmod(fd, 0600) == 0;
  // The result of close counts too, and close runs even after a failed write, so the descriptor is
  // always released.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  // On any failure the temporary file is removed, and a thumbnail already in place is left as it
  // was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string Md5Hex(const std::string& data) {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // Whole 64-byte blocks are hashed straight from the input, leaving at most 63 bytes for the
  // tail.
  size_t whole = data.size() / 64;
  for (size_t i = 0; i < whole; ++i) Md5Block(state, bytes + 64 * i);
  // The rest, the bit 1, zeros to 56 bytes (mod 64) and the bit length, little-endian.
  uint8_t tail[128] = {};
  const size_t rest = data.size() - 64 * whole;
  std::memcpy(tail, bytes + 64 * whole, rest);
  tail[rest] = 0x80;
  // The bit length fills the last 8 bytes of the final block: 55 leftover bytes fit in one block,
  // while 56 need two. An empty input gives one block holding only 0x80 and a zero length.
  const size_t tailSize = rest < 56 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t off = 0; off < tailSize; off += 64) Md5Block(state, tail + off);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Each state word is written low byte first, giving 32 hex digits.
  for (uint32_t word : state)
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = static_cast<uint8_t>(word >> (8 * i));
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  return out;
}

std::string FileUri(const std::string& path) {
  std::filesystem::path p(path);
  // A relative path is joined to the working folder; normalising then removes "." and ".." parts.
  if (!p.is_absolute()) {
    std::error_code ec;
    p = std::filesystem::current_path(ec) / p;
  }
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : normal) {
    if (UriSafe(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string ThumbnailPath(const std::string& uri) {
  std::string cache;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // XDG_CACHE_HOME counts only when it is an absolute path; otherwise HOME/.cache is used.
  if (xdg && xdg[0] == '/') {
    cache = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    cache = std::string(home) + "/.cache";
  }
  return cache + "/thumbnails/normal/" + Md5Hex(uri) + ".png";
}

bool WinSetFileIcon(const std::string& fileName, const IconInfo& icon) {
  if (fileName.empty()) return false;
  // Clearing tolerates a missing attribute, a file system without attributes, and a missing file
  // or thumbnail. Other errors make the result false, but both removals are still tried.
  if (icon.format == ICON_CLEAR) {
    bool ok = true;
    if (::removexattr(fileName.c_str(), kIconAttribute) != 0 && errno != ENODATA &&
        errno != ENOTSUP && errno != ENOENT)
      ok = false;
    const std::string thumbnail = ThumbnailPath(FileUri(fileName));
    if (!thumbnail.empty() && ::unlink(thumbnail.c_str()) != 0 && errno != ENOENT) ok = false;
    return ok;
  }
  // Any format other than ICON_CLEAR and ICON_DATA, or empty data, changes nothing.
  if (icon.format != ICON_DATA || !icon.data || icon.dataSize == 0) return false;
  const bool attribute =
      ::setxattr(fileName.c_str(), kIconAttribute, icon.data, icon.dataSize, 0) == 0;
  // A thumbnail is made only from data at least one icon block long, so LargeIconRgba reads inside
  // it.
  const bool thumbnail =
      icon.dataSize >= static_cast<uint32_t>(kIconBlockSize) && WriteThumbnail(fileName, icon.data);
  // Succeeds when either the attribute or the thumbnail was stored.
  return attribute || thumbnail;
}

}  // namespace pixavue
