// X11 bitmap writer: a two-colour picture as X11 bitmap source text ("#define <name>_width",
// "#define <name>_height", "static char <name>_bits[] = { 0x.., ... };").
#pragma once

#include <cstdint>
#include <string>

namespace pixavue {

// Takes the pixels (top row first), width, height and the path; no palette: pixel value 0 is
// written as black (a set bit), every other value as white. <name> is the file's name without
// its folder and extension, with every character that cannot stand in a C name replaced by
// '_'. Returns 0 when written; reports the failure in a box titled "X11 Save Error" (warnings
// on) and returns non-zero otherwise.
int WriteX11(const uint8_t* pixels, int32_t width, int32_t height, const char* path);

// The <name> used in the text for a path ("/pics/pic.x11" gives "pic").
std::string X11BitmapName(const std::string& path);

}  // namespace pixavue
