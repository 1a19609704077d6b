// The arithmetic of the "Pixavue Color Manipulations" workbench: how its sliders and spin buttons
// are coupled, the hexcone HSV model, the palette adjustment of "Test", and the backup file that
// lets every change made in the workbench be undone until it closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/memory.h"

namespace pixavue {

// ---- Slider and spin button coupling -----------------------------------------------------------
// "Red", "Green", "Blue", "Bright or Dim": offsets -255..255 on a slider of 0..102.
inline int RgbSpinFromSlider(int p) { return 5 * p - 255; }
inline int RgbSliderFromSpin(int v) { return (v + 255) * 103 / 510; }
// "Hue": offsets -360..360 on a slider of 0..100, rounded away from the middle.
int HueSpinFromSlider(int p);
inline int HueSliderFromSpin(int v) { return (v + 360) * 100 / 720; }
// "Sat.", "Value": offsets -100..100 on a slider of 0..100.
inline int PercentSpinFromSlider(int p) { return 2 * (p - 50); }
inline int PercentSliderFromSpin(int v) { return (v + 100) / 2; }

// ---- Hexcone HSV (Foley and van Dam) ------------------------------------------------------------
struct Hsv {
  double hue = -1;         // degrees 0..360, -1 when undefined (greys)
  double saturation = 0;   // 0..1
  double value = 0;        // 0..1
};
Hsv RgbToHsv(uint8_t red, uint8_t green, uint8_t blue);
// A hue of 360 counts as 0; saturation 0 gives the grey of the value; each channel is
// trunc(x x 255 + 0.5).
void HsvToRgb(const Hsv& hsv, uint8_t& red, uint8_t& green, uint8_t& blue);

// ---- "Test" -------------------------------------------------------------------------------------
enum class ColorMode { kRgb, kHsv };

struct ColorOffsets {
  int red = 0, green = 0, blue = 0;        // -255..255
  int hue = 0;                             // -360..360
  int saturation = 0, value = 0;           // -100..100
  int bright = 0;                          // "Bright or Dim", -255..255
};

// The palette adjustments start from: the picture's palette when the workbench opens, after
// "Reset" and after every operation, with the HSV of each entry.
struct BasePalette {
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  Hsv hsv[256];
  void Fill(const uint8_t* r, const uint8_t* g, const uint8_t* b);
};

// Writes the adjusted colours of the entries below `colorCount` into red, green, blue. RGB mode:
// each channel is base + bright + its offset, clamped to 0..255. HSV mode: the hue offset is
// added and clamped to 0..360, saturation and value as percentages clamped to 0..100, the result
// converted back, then bright added and clamped.
void ApplyColorOffsets(const BasePalette& base, ColorMode mode, const ColorOffsets& offsets,
                       int32_t colorCount, uint8_t* red, uint8_t* green, uint8_t* blue);

// ---- The backup -------------------------------------------------------------------------------
// The picture as it was when the workbench opened: a file made exclusively in the temporary
// folder (TempDirectory()) with a name beginning "Pixavue", holding the colour count (32-bit,
// little-endian), the red, green and blue arrays (256 bytes each) and the pixels. The file stays
// open while the backup exists, so it can be read back even if someone deletes its name; it is
// removed by Remove(), by the destructor and, should the program end some other way, at exit.
class ColorBackup {
 public:
  ColorBackup() = default;
  ColorBackup(const ColorBackup&) = delete;
  ColorBackup& operator=(const ColorBackup&) = delete;
  ~ColorBackup();

  // Writes the backup; every write is checked. On failure nothing is left behind and `error`
  // says why (with the file's name).
  bool Create(int32_t colorCount, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
              const uint8_t* pixels, size_t pixelCount, std::string* error);
  // Reads the picture back: pixelCount bytes into a new block. False (nothing changed) when the
  // file is short or damaged or cannot be read; `error` says why.
  bool Read(int32_t& colorCount, uint8_t* red, uint8_t* green, uint8_t* blue, Block& pixels,
            std::string* error) const;
  // Deletes the file (nothing when there is none).
  void Remove();
  bool Exists() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  size_t pixelCount_ = 0;
};

}  // namespace pixavue
