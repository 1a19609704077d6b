// The texts of the Image Information window that are computed rather than copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixavue {

// "Dist. & Scale:": how much the display distorts the picture and how much it scales it.
// D = (dw x ph) / (dh x pw), S = the larger of dw / pw and dh / ph. Nearly undistorted
// (0.998 < D < 1.001) gives " 0.00, S"; a picture stretched vertically (D < 1) gives 1 - 1/D
// (negative), one stretched horizontally D - 1, each as "%5.2f". Empty when a size is 0.
std::string DistanceScaleText(int32_t displayWidth, int32_t displayHeight, int32_t pictureWidth,
                              int32_t pictureHeight);

// The text of a fixed-size field up to its terminating zero (or its end), without a UTF-8
// sequence that the field's size cut in two.
std::string FieldText(const char* field, size_t size);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// "Filename:": the part after the last '/' of the picture's file-name text. That text holds at
// most 69 bytes of the name; when it is a cut-down copy of the load name (a long path), the
// base name is taken from the whole load name instead.
std::string InfoFileName(const std::string& fileNameText, const std::string& loadName);

}  // namespace pixavue
