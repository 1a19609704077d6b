// A small GIF writer for tests and benchmarks: LZW encoding (GIF89a appendix F), data
// sub-blocks, colour maps, extensions and interlaced row order, plus a raw code writer for
// hand-assembled (and deliberately broken) code streams.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pixavue::test {

// Variable-width codes packed least significant bit first.
class GifCodeWriter {
 public:
  void Put(uint32_t code, int width) {
    acc_ |= static_cast<uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  int bits_ = 0;
};

// LZW-encodes palette indices (each below 2^minCodeSize). When the table is full it sends a
// clear code, or, with `deferredClear`, keeps the full table and goes on with 12-bit codes.
inline std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize,
                                      bool deferredClear = false) {
  const uint32_t clear = 1u << minCodeSize, end = clear + 1;
  // child[prefix * 256 + c] is valid when stamp[...] equals the current table generation.
  std::vector<uint16_t> child(4096 * 256);
  std::vector<uint32_t> stamp(4096 * 256, 0);
  uint32_t generation = 1;
  int width = minCodeSize + 1;
  uint32_t next = clear + 2;
  GifCodeWriter out;
  out.Put(clear, width);
  if (indices.empty()) {
    out.Put(end, width);
    return out.Finish();
  }
  uint32_t prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint8_t c = indices[i];
    const size_t key = static_cast<size_t>(prefix) * 256 + c;
    if (stamp[key] == generation) {
      prefix = child[key];
      continue;
    }
    out.Put(prefix, width);
    if (next < 4096) {
      stamp[key] = generation;
      child[key] = static_cast<uint16_t>(next++);
      if (next > (1u << width) && width < 12) ++width;
    }
    if (next == 4096 && !deferredClear) {
      out.Put(clear, width);
      ++generation;
      width = minCodeSize + 1;
      next = clear + 2;
    }
    prefix = c;
  }
  out.Put(prefix, width);
  // The decoder adds one more entry for the last code; its width may grow with it.
  if (next < 4096 && next + 1 > (1u << width) && width < 12) ++width;
  out.Put(end, width);
  return out.Finish();
}

// Rows of a top-first picture in GIF interlace order (GIF89a appendix E).
inline std::vector<uint8_t> InterlaceRows(const std::vector<uint8_t>& pixels, int width,
                                          int height) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size());
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass])
      out.insert(out.end(), pixels.begin() + static_cast<size_t>(y) * width,
                 pixels.begin() + static_cast<size_t>(y + 1) * width);
  return out;
}

struct GifImageOptions {
  std::vector<uint8_t> localMap;  // RGB triples, a power of two entries; empty: none
  bool interlaced = false;
  int minCodeSize = 0;  // 0: the smallest that holds every index (at least 2)
  bool deferredClear = false;
  int left = 0, top = 0;
};

// Builds a GIF file piece by piece.
class GifBuilder {
 public:
  // `globalMap`: RGB triples (2^colorBits entries) or empty for none; `colorBits` goes into the
  // screen descriptor either way.
  GifBuilder(const char* version, int screenWidth, int screenHeight, int colorBits,
             const std::vector<uint8_t>& globalMap, uint8_t aspect = 0) {
    bytes.assign(version, version + 6);
    Word(screenWidth);
    Word(screenHeight);
    bytes.push_back(static_cast<uint8_t>((globalMap.empty() ? 0 : 0x80) | ((colorBits - 1) & 7)));
    bytes.push_back(0);
    bytes.push_back(aspect);
    bytes.insert(bytes.end(), globalMap.begin(), globalMap.end());
  }

  GifBuilder& Extension(uint8_t label, const std::vector<uint8_t>& payload) {
    bytes.push_back(0x21);
    bytes.push_back(label);
    SubBlocks(payload);
    return *this;
  }

  // An extension made of the given sub-blocks (each at most 255 bytes).
  GifBuilder& ExtensionBlocks(uint8_t label, const std::vector<std::vector<uint8_t>>& blocks) {
    bytes.push_back(0x21);
    bytes.push_back(label);
    for (const auto& block : blocks) {
      bytes.push_back(static_cast<uint8_t>(block.size()));
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    bytes.push_back(0);
    return *this;
  }

  // An image from top-first pixels, LZW-encoded here.
  GifBuilder& Image(int width, int height, const std::vector<uint8_t>& pixels,
                    const GifImageOptions& o = {}) {
    int codeSize = o.minCodeSize;
    if (codeSize == 0) {
      uint8_t highest = 0;
      for (uint8_t p : pixels) highest = p > highest ? p : highest;
      codeSize = 2;
      while (codeSize < 8 && (1 << codeSize) <= highest) ++codeSize;
    }
    std::vector<uint8_t> order = o.interlaced ? InterlaceRows(pixels, width, height) : pixels;
    return ImageWithCodes(width, height, codeSize, LzwEncode(order, codeSize, o.deferredClear), o);
  }

  // An image whose code data is given as it is (joined; split into sub-blocks here).
  GifBuilder& ImageWithCodes(int width, int height, int minCodeSize,
                             const std::vector<uint8_t>& codes, const GifImageOptions& o = {}) {
    bytes.push_back(0x2C);
    Word(o.left);
    Word(o.top);
    Word(width);
    Word(height);
    uint8_t packed = o.interlaced ? 0x40 : 0;
    if (!o.localMap.empty()) {
      int bits = 1;
      while ((3u << bits) < o.localMap.size()) ++bits;
      packed |= static_cast<uint8_t>(0x80 | (bits - 1));
    }
    bytes.push_back(packed);
    bytes.insert(bytes.end(), o.localMap.begin(), o.localMap.end());
    bytes.push_back(static_cast<uint8_t>(minCodeSize));
    SubBlocks(codes);
    return *this;
  }

  GifBuilder& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  GifBuilder& Trailer() { return Byte(0x3B); }

  std::vector<uint8_t> bytes;

 private:
  void Word(int v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void SubBlocks(const std::vector<uint8_t>& data) {
    for (size_t i = 0; i < data.size(); i += 255) {
      size_t n = data.size() - i < 255 ? data.size() - i : 255;
      bytes.push_back(static_cast<uint8_t>(n));
      bytes.insert(bytes.end(), data.begin() + i, data.begin() + i + n);
    }
    bytes.push_back(0);
  }
};

// A colour map of `count` entries with distinct colours (entry i: i, 255 - i, i * 7).
inline std::vector<uint8_t> TestColorMap(int count) {
  std::vector<uint8_t> map;
  for (int i = 0; i < count; ++i) {
    map.push_back(static_cast<uint8_t>(i));
    map.push_back(static_cast<uint8_t>(255 - i));
    map.push_back(static_cast<uint8_t>(i * 7));
  }
  return map;
}

}  // namespace pixavue::test
