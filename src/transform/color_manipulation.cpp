/*
 * Holds the arithmetic behind the colour workbench: hue slider-to-spin rounding, hexcone RGB/HSV
 * conversion, palette offsets and a temporary backup file of the picture. BasePalette::Fill caches
 * each palette entry's HSV once, so ApplyColorOffsets always works from that base rather than from
 * colours it has already adjusted. ColorBackup::Create writes a 772-byte header (count plus three
 * 256-byte channel arrays) followed by the pixels. Read loads them back through the descriptor
 * that stays open, and Remove unlinks, closes and unregisters the file. A mutex-guarded set of
 * live backup names is unlinked by an atexit handler, which is installed on the first Register.
 */
#include "transform/color_manipulation.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace pixavue {

// Each slider step is 7.2 degrees, and adding or subtracting 0.999 before truncation rounds any
// fraction away from zero: p=51 gives 8.199, so 8; p=49 gives -8; p=50 gives 0; p=100 gives
// 360.999, so 360.
int HueSpinFromSlider(int p) {
  const double degrees = (p - 50) * 7.2;
  return static_cast<int>(p >= 50 ? degrees + 0.999 : degrees - 0.999);
}

// Channels are scaled to 0..1, value is the largest and saturation is (max-min)/max. Black and
// greys get saturation 0 and hue -1. For example, (0,0,255) takes the blue branch with h=4, giving
// 240 degrees.
Hsv RgbToHsv(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  Hsv hsv;
  hsv.value = max;
  hsv.saturation = max != 0 ? (max - min) / max : 0;
  if (hsv.saturation == 0) {
    hsv.hue = -1;
    return hsv;
  }
  const double delta = max - min;
  double h;
  // The largest channel picks the sector; before scaling, h lies between -1 and 5.
  if (r == max)
    h = (g - b) / delta;        // between yellow and magenta
  else if (g == max)
    h = 2 + (b - r) / delta;    // between cyan and yellow
  else
    h = 4 + (r - g) / delta;    // between magenta and cyan
  h *= 60;
  // Only the red branch goes negative, when blue exceeds green: (255,0,128) gives h=-0.502, then
  // -30.1, then 329.9.
  if (h < 0) h += 360;
  hsv.hue = h;
  return hsv;
}

void HsvToRgb(const Hsv& hsv, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // Adding 0.5 and truncating rounds to nearest; x in 0..1 stays within 0..255.
  auto channel = [](double x) { return static_cast<uint8_t>(static_cast<int>(x * 255 + 0.5)); };
  const double v = hsv.value, s = hsv.saturation;
  if (s == 0) {
    red = green = blue = channel(v);
    return;
  }
  // Wrapping 360 to 0 keeps the sector in 0..5; sector 5 is the default case.
  double h = hsv.hue >= 360 ? 0 : hsv.hue;
  h /= 60;
  const int sector = static_cast<int>(std::floor(h));
  // f is the position within the sector. For hue 90 with s=v=1: sector 1, f=0.5, q=0.5, so the
  // colour is (128,255,0).
  const double f = h - sector;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r, g, b;
  switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  red = channel(r);
  green = channel(g);
  blue = channel(b);
}

// Must run again whenever the picture's palette changes, or later adjustments start from stale
// colours.
void BasePalette::Fill(const uint8_t* r, const uint8_t* g, const uint8_t* b) {
  std::memcpy(red, r, 256);
  std::memcpy(green, g, 256);
  std::memcpy(blue, b, 256);
  for (int i = 0; i < 256; ++i) hsv[i] = RgbToHsv(red[i], green[i], blue[i]);
}

void ApplyColorOffsets(const BasePalette& base, ColorMode mode, const ColorOffsets& offsets,
                       int32_t colorCount, uint8_t* red, uint8_t* green, uint8_t* blue) {
  // A negative count writes nothing, and more than 256 writes only 256 entries.
  const int n = std::clamp<int32_t>(colorCount, 0, 256);
  auto clamp255 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  for (int i = 0; i < n; ++i) {
    if (mode == ColorMode::kRgb) {
      // Bright and the channel offset are summed before one clamp: 200+100-50 gives 250.
      red[i] = clamp255(base.red[i] + offsets.bright + offsets.red);
      green[i] = clamp255(base.green[i] + offsets.bright + offsets.green);
      blue[i] = clamp255(base.blue[i] + offsets.bright + offsets.blue);
      continue;
    }
    const Hsv& b = base.hsv[i];
    Hsv adjusted;
    // A grey's hue of -1 clamps to 0, so raising the saturation of a grey tints it red. Hue
    // offsets do not wrap: 300+100 clamps to 360, which HsvToRgb treats as 0.
    adjusted.hue = std::clamp(b.hue + offsets.hue, 0.0, 360.0);
    // Saturation is worked in percent: 0.4 with +30 gives 70, so 0.7.
    adjusted.saturation = std::clamp(100 * b.saturation + offsets.saturation, 0.0, 100.0) / 100;
    adjusted.value = std::clamp(100 * b.value + offsets.value, 0.0, 100.0) / 100;
    uint8_t r, g, bl;
    HsvToRgb(adjusted, r, g, bl);
    // r is promoted to int, so the sum can exceed 255 before clamp255.
    red[i] = clamp255(r + offsets.bright);
    green[i] = clamp255(g + offsets.bright);
    blue[i] = clamp255(bl + offsets.bright);
  }
}

// ---- The backup file ------------------------------------------------------------------------

namespace {

// The header is 772 bytes; pixels start at this offset.
constexpr size_t kHeaderSize = 4 + 3 * 256;

// Names of the backups that exist, removed at exit should the program end without closing the
// workbench (a fatal alert, say).
std::mutex& BackupNamesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& BackupNames() {
  static std::set<std::string>* names = new std::set<std::string>;  // outlives other statics
  return *names;
}
// Remove unregisters a name before exit, so only backups still alive are unlinked here.
void RemoveBackupsAtExit() {
  std::lock_guard lock(BackupNamesMutex());
  for (const std::string& name : BackupNames()) ::unlink(name.c_str());
}
void Register(const std::string& name) {
  // The static initialiser runs once, so the handler is installed once however many backups are
  // created.
  static const bool registered = [] { return std::atexit(RemoveBackupsAtExit) == 0; }();
  (void)registered;
  std::lock_guard lock(BackupNamesMutex());
  BackupNames().insert(name);
}
void Unregister(const std::string& name) {
  std::lock_guard lock(BackupNamesMutex());
  BackupNames().erase(name);
}

std::string Reason(int error) { return std::strerror(error); }

// pwrite at explicit offsets leaves the file position unused. Partial writes continue and EINTR
// retries. A zero-byte write sets EIO so callers always find a reason in errno.
bool WriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// 0 when all `size` bytes were read; else errno, or -1 when the file ended early.
int ReadAll(int fd, uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // -1 cannot be confused with errno values, which are positive.
    if (n == 0) return -1;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 0;
}

}  // namespace

ColorBackup::~ColorBackup() { Remove(); }

bool ColorBackup::Create(int32_t colorCount, const uint8_t* red, const uint8_t* green,
                         const uint8_t* blue, const uint8_t* pixels, size_t pixelCount,
                         std::string* error) {
  // Replacing an earlier backup closes and deletes it first, so no descriptor leaks.
  Remove();
  std::string dir = TempDirectory();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string name = dir + "/PixavueXXXXXX";
  // mkstemp fills in the XXXXXX in place and opens the new file exclusively.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    if (error) *error = "Couldn't create a backup file in " + dir + ": " + Reason(errno);
    return false;
  }
  std::vector<uint8_t> header(kHeaderSize);
  const uint32_t count = static_cast<uint32_t>(colorCount);
  // Little-endian: a count of 256 becomes bytes 0,1,0,0.
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(count >> (8 * i));
  std::memcpy(&header[4], red, 256);
  std::memcpy(&header[4 + 256], green, 256);
  std::memcpy(&header[4 + 512], blue, 256);
  if (!WriteAll(fd, header.data(), header.size(), 0) ||
      !WriteAll(fd, pixels, pixelCount, static_cast<off_t>(kHeaderSize))) {
    // errno is saved before close and unlink can overwrite it.
    const int why = errno;
    ::close(fd);
    ::unlink(name.c_str());
    if (error) *error = "Couldn't write the backup file " + name + ": " + Reason(why);
    return false;
  }
  // The members are set only after both writes succeed; Remove already ran, so a failed Create
  // leaves no backup.
  fd_ = fd;
  path_ = name;
  pixelCount_ = pixelCount;
  Register(path_);
  return true;
}

bool ColorBackup::Read(int32_t& colorCount, uint8_t* red, uint8_t* green, uint8_t* blue,
                       Block& pixels, std::string* error) const {
  // Outputs are touched only after every check passes, because the pixels go into a local block
  // first.
  if (fd_ < 0) {
    if (error) *error = "There is no backup of the picture to go back to.";
    return false;
  }
  uint8_t header[kHeaderSize];
  Block data;
  int status = ReadAll(fd_, header, kHeaderSize, 0);
  if (status == 0) {
    // The pixel block is allocated only after the header was read; a nonzero result here is
    // reported as lack of memory.
    if (CheckSwapperSpace(data, pixelCount_) != 0) {
      if (error) *error = "Not enough memory to read the backup file " + path_;
      return false;
    }
    status = ReadAll(fd_, data.data(), pixelCount_, static_cast<off_t>(kHeaderSize));
  }
  const uint32_t count = uint32_t(header[0]) | uint32_t(header[1]) << 8 |
                         uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
  // A count outside 1..256 is reported like a short file.
  if (status == 0 && (count < 1 || count > 256)) status = -1;
  if (status != 0) {
    if (error)
      *error = "Couldn't read the backup file " + path_ + ": " +
               (status < 0 ? std::string("the file is shorter than the picture or damaged")
                           : Reason(status));
    return false;
  }
  colorCount = static_cast<int32_t>(count);
  std::memcpy(red, header + 4, 256);
  std::memcpy(green, header + 4 + 256, 256);
  std::memcpy(blue, header + 4 + 512, 256);
  pixels = std::move(data);
  return true;
}

// Clearing fd_ makes Exists false, so a second call does nothing.
void ColorBackup::Remove() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  Unregister(path_);
  fd_ = -1;
  path_.clear();
  pixelCount_ = 0;
}

}  // namespace pixavue
