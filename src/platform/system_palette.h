// The platform's fixed colours: the system colours of the window elements and the 256-colour
// system palette ("real colours" of palette indices 0..255).
//
// Displays are true colour, so there is no hardware palette to ask. Both tables are fixed here,
// once, so that palette counting, the palette snapshot and the dither table do not depend on the
// desktop theme. Everything is constexpr so that the layout is checked at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace pixavue {

// System colour indices, lowest first: -50 .. -10.
constexpr int kFirstSystemColorIndex = -50;
constexpr int kLastSystemColorIndex = -10;
constexpr int kSystemColorIndexCount = kLastSystemColorIndex - kFirstSystemColorIndex + 1;  // 41

// The colours of system colour indices -50 .. -10 in that order, 0x00RRGGBB.
//
// They are Qt's Fusion standard palette (Qt 6.4) read group by group, Active, Disabled, Inactive
// (QPalette::ColorGroup order), and within a group role by role in QPalette::ColorRole order,
// leaving out NoRole; the first 41 such entries. Alpha is dropped (PlaceholderText is
// translucent black in Fusion; its RGB is 000000).
inline constexpr std::array<uint32_t, kSystemColorIndexCount> kSystemColors = {
    // Active
    0x000000,  // WindowText
    0xEFEFEF,  // Button
    0xFFFFFF,  // Light
    0xCACACA,  // Midlight
    0x9F9F9F,  // Dark
    0xB8B8B8,  // Mid
    0x000000,  // Text
    0xFFFFFF,  // BrightText
    0x000000,  // ButtonText
    0xFFFFFF,  // Base
    0xEFEFEF,  // Window
    0x767676,  // Shadow
    0x308CC6,  // Highlight
    0xFFFFFF,  // HighlightedText
    0x0000FF,  // Link
    0xFF00FF,  // LinkVisited
    0xF7F7F7,  // AlternateBase
    0xFFFFDC,  // ToolTipBase
    0x000000,  // ToolTipText
    0x000000,  // PlaceholderText
    // Disabled
    0xBEBEBE,  // WindowText
    0xEFEFEF,  // Button
    0xFFFFFF,  // Light
    0xCACACA,  // Midlight
    0xBEBEBE,  // Dark
    0xB8B8B8,  // Mid
    0xBEBEBE,  // Text
    0xFFFFFF,  // BrightText
    0xBEBEBE,  // ButtonText
    0xEFEFEF,  // Base
    0xEFEFEF,  // Window
    0xB1B1B1,  // Shadow
    0x919191,  // Highlight
    0xFFFFFF,  // HighlightedText
    0x0000FF,  // Link
    0xFF00FF,  // LinkVisited
    0xF7F7F7,  // AlternateBase
    0xFFFFDC,  // ToolTipBase
    0x000000,  // ToolTipText
    0x000000,  // PlaceholderText
    // Inactive
    0x000000,  // WindowText
};

// The colour of one system colour index (0x00RRGGBB); 0 outside -50 .. -10.
constexpr uint32_t QuerySystemColor(int index) {
  if (index < kFirstSystemColorIndex || index > kLastSystemColorIndex) return 0;
  return kSystemColors[index - kFirstSystemColorIndex];
}

namespace system_palette_detail {

struct DistinctColors {
  std::array<uint32_t, kSystemColorIndexCount> colors{};
  int count = 0;
};

// The system colours without repeats, in the order first seen.
constexpr DistinctColors Distinct() {
  DistinctColors d;
  for (uint32_t c : kSystemColors) {
    bool seen = false;
    for (int i = 0; i < d.count; ++i) seen = seen || d.colors[i] == c;
    if (!seen) d.colors[d.count++] = c;
  }
  return d;
}

}  // namespace system_palette_detail

// Number of different colours among the 41 system colours.
inline constexpr int kDistinctSystemColors = system_palette_detail::Distinct().count;

// Layout of the system palette (see BuildSystemRealColors).
constexpr int kCubeLevels = 6;
constexpr int kCubeFirstIndex = kDistinctSystemColors;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;  // 216
constexpr int kGreyFirstIndex = kCubeFirstIndex + kCubeSize;
constexpr int kGreyRampSize = 256 - kGreyFirstIndex;
static_assert(kGreyRampSize >= 0, "the system colours, cube and ramp must fit 256 entries");

// The 256 colours the display shows for palette indices 0..255, 0x00RRGGBB, laid out as:
//   0 .. d-1          the d distinct system colours, in the order first seen (d = 15);
//   d .. d+215        a uniform 6 x 6 x 6 colour cube with the levels 0, 51, 102, 153, 204, 255;
//                     entry d + 36 r + 6 g + b has the levels r, g, b (red varies slowest);
//   d+216 .. 255      a grey ramp of k = 256 - d - 216 entries (25), entry j (0-based) having the
//                     grey level 255 (j + 1) / (k + 1), integer division: evenly spaced greys
//                     strictly between black and white.
// The layout is fixed: cube entries that repeat a system colour (black, white, blue, magenta)
// stay in place. Nearest-colour searches take the lowest index on ties, so the system entry is
// the one used.
constexpr std::array<uint32_t, 256> BuildSystemRealColors() {
  std::array<uint32_t, 256> p{};
  auto distinct = system_palette_detail::Distinct();
  for (int i = 0; i < distinct.count; ++i) p[i] = distinct.colors[i];
  int at = kCubeFirstIndex;
  for (int r = 0; r < kCubeLevels; ++r)
    for (int g = 0; g < kCubeLevels; ++g)
      for (int b = 0; b < kCubeLevels; ++b)
        p[at++] = static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51));
  for (int j = 0; j < kGreyRampSize; ++j) {
    uint32_t v = static_cast<uint32_t>(255 * (j + 1) / (kGreyRampSize + 1));
    p[at++] = v << 16 | v << 8 | v;
  }
  return p;
}

inline constexpr std::array<uint32_t, 256> kSystemRealColors = BuildSystemRealColors();

}  // namespace pixavue
