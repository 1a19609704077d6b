// A small OS/2 metafile writer for tests, the fuzz seeds and the benchmark: drawing orders with
// 16- or 32-bit coordinates, wrapped in the structured fields a player expects (Begin
// Document, an optional colour table, Begin Graphics Object, the descriptor, the graphics data
// split into fields, End Graphics Object, End Document).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pixavue::test {

class MetafileWriter {
 public:
  using Bytes = std::vector<uint8_t>;
  struct P {
    int32_t x, y;
  };

  explicit MetafileWriter(bool coords32 = true) : c_(coords32 ? 4 : 2) {}
  int CoordSize() const { return c_; }

  // ---- Orders ----
  MetafileWriter& Raw(const Bytes& bytes) {
    orders_.insert(orders_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // code, one length byte, data.
  MetafileWriter& Order(uint8_t code, const Bytes& data) {
    orders_.push_back(code);
    orders_.push_back(static_cast<uint8_t>(data.size()));
    return Raw(data);
  }
  // Coordinates packed little-endian in the writer's size.
  Bytes Coords(std::initializer_list<int32_t> values) const {
    Bytes out;
    for (int32_t v : values)
      for (int i = 0; i < c_; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
  }
  Bytes Points(const std::vector<P>& points) const {
    Bytes out;
    for (const P& p : points) Append(out, Coords({p.x, p.y}));
    return out;
  }

  MetafileWriter& Color(uint8_t value) { return Raw({0x0A, value}); }
  MetafileWriter& Move(P p) { return Order(0x21, Points({p})); }
  MetafileWriter& Line(const std::vector<P>& points) { return Order(0xC1, Points(points)); }
  MetafileWriter& LineOn(const std::vector<P>& points) { return Order(0x81, Points(points)); }
  // flags: 0x40 fill, 0x20 outline; h and v: full axes of the rounded corners.
  MetafileWriter& Box(uint8_t flags, P p0, P p1, int32_t h = 0, int32_t v = 0) {
    Bytes d{flags, 0};
    Append(d, Points({p0, p1}));
    Append(d, Coords({h, v}));
    return Order(0xC0, d);
  }
  MetafileWriter& BeginArea(uint8_t flags = 0x80) { return Raw({0x68, flags}); }
  MetafileWriter& EndArea() { return Raw({0x60, 0x00}); }
  MetafileWriter& ArcParams(int32_t p, int32_t q, int32_t r, int32_t s) {
    return Order(0x22, Coords({p, q, r, s}));
  }
  // Multiplier in 16.16 fixed point.
  MetafileWriter& FullArc(P centre, uint32_t multiplier) {
    Bytes d = Points({centre});
    Append(d, Le32(multiplier));
    return Order(0xC7, d);
  }
  // At the current position: line to the arc's start, then the arc (angles in degrees).
  MetafileWriter& PartialArc(P centre, uint32_t multiplier, int32_t startDegrees,
                             int32_t sweepDegrees) {
    Bytes d = Points({centre});
    Append(d, Le32(multiplier));
    Append(d, Le32(static_cast<uint32_t>(startDegrees) << 16));
    Append(d, Le32(static_cast<uint32_t>(sweepDegrees) << 16));
    return Order(0xA3, d);
  }
  const Bytes& OrderBytes() const { return orders_; }

  // ---- Colour table elements ----
  // A list of RGB entries from `start`.
  static Bytes ListElement(uint32_t start, const std::vector<uint32_t>& rgb) {
    Bytes e{static_cast<uint8_t>(11 + 3 * rgb.size()),
            1,
            0,
            1,
            static_cast<uint8_t>(start >> 16),
            static_cast<uint8_t>(start >> 8),
            static_cast<uint8_t>(start),
            8,
            8,
            8,
            3};
    for (uint32_t c : rgb) {
      e.push_back(static_cast<uint8_t>(c >> 16));
      e.push_back(static_cast<uint8_t>(c >> 8));
      e.push_back(static_cast<uint8_t>(c));
    }
    return e;
  }
  // Colour values are RGB values.
  static Bytes RgbElement() { return {10, 2, 0, 1, 0, 0, 0, 8, 8, 8}; }

  // ---- The file ----
  struct Options {
    std::vector<Bytes> colorTable;   // elements; none: no colour table field
    std::vector<size_t> splitAt;     // extra graphics data field breaks (order byte offsets)
    std::vector<Bytes> extraFields;  // whole fields placed after Begin Graphics Object
    bool descriptor = true;          // the graphics data descriptor
    bool beginSegment = true;        // orders start with a Begin Segment order
  };

  // One structured field: length (big-endian, with the 8-byte header), D3 id, flags, sequence.
  static Bytes Field(uint16_t id, const Bytes& payload) {
    const size_t len = payload.size() + 8;
    Bytes f{static_cast<uint8_t>(len >> 8),
            static_cast<uint8_t>(len),
            0xD3,
            static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id),
            0,
            0,
            0};
    Append(f, payload);
    return f;
  }

  Bytes Build(const Options& o) const {
    const Bytes name{'0', '0', '0', '0', '0', '0', '0', '1'};
    Bytes out = Field(0xA8A8, name);
    if (!o.colorTable.empty()) {
      Bytes cat{0, 0, 0};
      for (const Bytes& e : o.colorTable) Append(cat, e);
      Append(out, Field(0xB077, cat));
    }
    Append(out, Field(0xA8BB, name));
    for (const Bytes& f : o.extraFields) Append(out, f);
    if (o.descriptor) {
      Bytes gdd{0xF7, 7, 0xB0, 0, 0, 0x23, 1, 1, static_cast<uint8_t>(c_ == 4 ? 5 : 4)};
      // Picture descriptor: flags, reserved, T, unit, resolutions 1000/1000/0, window.
      Bytes f6{0x40, 0, static_cast<uint8_t>(c_ == 4 ? 5 : 4), 1};
      Append(f6, Coords({1000, 1000, 0, 0, 0, 0, 0, 0, 0}));
      gdd.push_back(0xF6);
      gdd.push_back(static_cast<uint8_t>(f6.size()));
      Append(gdd, f6);
      Append(out, Field(0xA6BB, gdd));
    }
    Bytes stream;
    if (o.beginSegment) {
      const size_t len = orders_.size();
      stream = {0x70,
                0x0E,
                0,
                0,
                0,
                0,
                0x70,
                0x10,
                static_cast<uint8_t>(len >> 8),
                static_cast<uint8_t>(len),
                0,
                0,
                0,
                0,
                0,
                0};
    }
    const size_t base = stream.size();
    Append(stream, orders_);
    // Graphics data fields hold at most 32759 bytes; more breaks where the options say.
    std::vector<size_t> breaks;
    for (size_t at : o.splitAt) breaks.push_back(base + at);
    size_t from = 0;
    while (from < stream.size()) {
      size_t to = std::min(stream.size(), from + 32759);
      for (size_t b : breaks)
        if (b > from && b < to) to = b;
      Append(out, Field(0xEEBB, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                      stream.begin() + static_cast<std::ptrdiff_t>(to))));
      from = to;
    }
    Append(out, Field(0xA9BB, name));
    Append(out, Field(0xA9A8, name));
    return out;
  }
  Bytes Build() const { return Build(Options{}); }

  static void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
  }
  static Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
  }

 private:
  int c_;
  Bytes orders_;
};

// The picture most tests start from: a red line (10,10)-(190,10), a blue box outline
// (20,20)-(100,80) and a green triangle filled as an area. Its boundary is x 10..190, y 10..80.
inline MetafileWriter SampleDrawing(bool coords32 = true) {
  MetafileWriter w(coords32);
  w.Color(2).Line({{10, 10}, {190, 10}});
  w.Color(1).Box(0x20, {20, 20}, {100, 80});
  w.Color(4).BeginArea().Line({{120, 20}, {180, 20}, {150, 80}}).LineOn({{120, 20}}).EndArea();
  return w;
}

}  // namespace pixavue::test
