#include "formats/metafile_reader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "platform/canvas.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "MetaFile Error";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Every point is kept within +-2^40 units: far beyond what 32-bit coordinates address (arcs
// can reach further), small enough that sizes and their products stay exact in 64 bits.
constexpr double kCoordLimit = 1099511627776.0;
constexpr double kMaxArcSegments = 2048;    // per arc, box corner set or ellipse
constexpr double kMaxCurveSegments = 256;   // per Bézier or fillet piece
constexpr size_t kMaxPushes = 256;          // saved attributes of push-and-set orders
constexpr size_t kMaxTableEntries = 65536;  // colour table entries kept (indices are 3 bytes)
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kPlaceholderGrey = 0xC0C0C0;  // stands for bitmaps drawn by BitBlt

std::atomic<int64_t> g_stepBudget{kMetafileStepBudget};

double ClampCoord(double v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Segment count from a floating estimate, bounded before it becomes an integer.
int SegmentCount(double estimate, double minimum, double maximum) {
  double n = std::ceil(estimate);
  if (!(n >= minimum)) n = minimum;  // also NaN
  if (n > maximum) n = maximum;
  return static_cast<int>(n);
}

struct Pt {
  double x = 0;
  double y = 0;
};

// ---- Structured fields ---------------------------------------------------------------------

// The orders of one graphics object, with the coordinate form its descriptor gave.
struct GraphicsObject {
  std::vector<uint8_t> orders;
  int coordSize = 4;    // bytes per coordinate, little-endian signed (2 or 4)
  double yScale = 1.0;  // x resolution / y resolution of the picture descriptor
};

struct Document {
  std::vector<GraphicsObject> objects;
  std::unordered_map<uint32_t, uint32_t> colors;  // colour table index -> 0xRRGGBB
  bool rgbValues = false;  // a table element says colour values are RGB themselves
};

// Structured field identifiers (the two bytes after D3).
constexpr uint16_t kBeginDocument = 0xA8A8;
constexpr uint16_t kEndDocument = 0xA9A8;
constexpr uint16_t kColorTable = 0xB077;
constexpr uint16_t kDescriptor = 0xA6BB;
constexpr uint16_t kGraphicsData = 0xEEBB;
constexpr uint16_t kBeginGraphics = 0xA8BB;
constexpr uint16_t kEndGraphics = 0xA9BB;

// Colour attribute table: flags, reserved, table id, then elements of
// [length, type, reserved, format, start index (3 bytes BE), bits R G B, bytes per entry]
// followed (type 1, a list) by entries whose last three bytes are red, green and blue.
// A type 2 element says that colour values are RGB values rather than indices. Entries for
// new indices beyond kMaxTableEntries are ignored.
bool ReadColorTable(const std::vector<uint8_t>& p, Document& doc) {
  if (p.size() < 3) return false;
  size_t pos = 3;
  while (pos < p.size()) {
    const size_t len = p[pos];
    if (len < 10 || pos + len > p.size()) return false;
    const uint8_t* e = &p[pos];
    const uint8_t type = e[1];
    if (type == 2) {
      doc.rgbValues = true;
    } else if (type == 1) {
      if (len < 11 || e[10] == 0) return false;
      const size_t perEntry = e[10];
      if (e[3] == 1 && perEntry >= 3) {  // format 1: RGB entries
        uint32_t index = (uint32_t{e[4]} << 16) | (uint32_t{e[5]} << 8) | e[6];
        for (size_t at = 11; at + perEntry <= len; at += perEntry, ++index) {
          const uint8_t* rgb = e + at + perEntry - 3;
          const uint32_t value = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
          if (auto it = doc.colors.find(index); it != doc.colors.end()) {
            it->second = value;
          } else if (doc.colors.size() < kMaxTableEntries) {
            doc.colors.emplace(index, value);
          }
        }
      }
    }
    pos += len;
  }
  return true;
}

int32_t ReadSized(const uint8_t* p, size_t size) {
  return size == 2 ? static_cast<int16_t>(LE16(p)) : static_cast<int32_t>(LE32(p));
}

// Graphics data descriptor: entries [id, length, data]. F7 gives the coordinate form (T = 4:
// 16-bit, 5: 32-bit); F6 the picture descriptor, whose x and y resolutions set the aspect.
bool ReadDescriptor(const std::vector<uint8_t>& p, int& coordSize, double& yScale) {
  size_t pos = 0;
  while (pos < p.size()) {
    if (pos + 2 > p.size()) return false;
    const uint8_t id = p[pos];
    const size_t len = p[pos + 1];
    if (pos + 2 + len > p.size()) return false;
    const uint8_t* d = &p[pos + 2];
    if (id == 0xF7) {
      if (len < 7) return false;
      if (d[6] == 4) {
        coordSize = 2;
      } else if (d[6] == 5) {
        coordSize = 4;
      } else {
        return false;
      }
    } else if (id == 0xF6 && len >= 4) {
      const size_t size = d[2] == 4 ? 2 : d[2] == 5 ? 4 : 0;
      yScale = 1.0;
      if (size != 0 && len >= 4 + 2 * size) {
        const double xres = ReadSized(d + 4, size);
        const double yres = ReadSized(d + 4 + size, size);
        if (xres > 0 && yres > 0) yScale = std::clamp(xres / yres, 1.0 / 64, 64.0);
      }
    }
    pos += 2 + len;
  }
  return true;
}

// Reads the fields into `doc`. False for a malformed file: a field shorter than its header or
// longer than the file, an identifier not starting D3, a first field that is not Begin
// Document, or a malformed colour table or descriptor. A file that ends after whole fields
// without End Document keeps what it holds.
bool ReadDocument(ByteSource& src, Document& doc) {
  bool first = true;
  int coordSize = 4;  // without a descriptor, 32-bit coordinates
  double yScale = 1.0;
  GraphicsObject current;
  std::vector<uint8_t> payload;
  auto finishObject = [&] {
    if (current.orders.empty()) return;
    current.coordSize = coordSize;
    current.yScale = yScale;
    doc.objects.push_back(std::move(current));
    current = GraphicsObject{};
  };
  while (src.Remaining() > 0) {
    uint8_t h[8];
    if (src.Remaining() < sizeof h) return false;
    src.Read(h, sizeof h);
    const size_t len = BE16(h);
    if (len < 8 || h[2] != 0xD3 || len - 8 > src.Remaining()) return false;
    const uint16_t id = BE16(h + 3);
    if (first && id != kBeginDocument) return false;
    first = false;
    payload.resize(len - 8);
    src.Read(payload.data(), payload.size());
    switch (id) {
      case kEndDocument:
        finishObject();
        return true;
      case kColorTable:
        if (!ReadColorTable(payload, doc)) return false;
        break;
      case kDescriptor:
        if (!ReadDescriptor(payload, coordSize, yScale)) return false;
        break;
      case kBeginGraphics:
        finishObject();
        break;
      case kGraphicsData:
        // Orders may straddle fields: an object's data is played as one stream.
        current.orders.insert(current.orders.end(), payload.begin(), payload.end());
        break;
      case kEndGraphics:
        finishObject();
        break;
      default:
        break;  // resource groups, object environment, images, maps: not needed to play
    }
  }
  finishObject();
  return !first;
}

// ---- Colours ---------------------------------------------------------------------------------

// The default logical colour table of a display: background (white), blue, red, pink, green,
// cyan, yellow, neutral (black), dark grey, dark blue, dark red, dark pink, dark green, dark
// cyan, brown, pale grey.
constexpr uint32_t kDefaultColors[16] = {0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,
                                         0xFFFF00, 0x000000, 0x808080, 0x000080, 0x800000, 0x800080,
                                         0x008000, 0x008080, 0x808000, 0xCCCCCC};

// ---- Playing -----------------------------------------------------------------------------------

enum class PlayResult { Ok, Malformed, TooMuchWork, Cancelled };

struct Bounds {
  double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
  bool Empty() const { return xmin > xmax; }
  void Add(Pt p) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
};

// Units to device pixels: X = offsetX + (x - left) * scale, Y = offsetY + (top - y) * scale.
struct View {
  double scale = 1, left = 0, top = 0, offsetX = 0, offsetY = 0;
  int32_t width = 1, height = 1;
};

// Primitive types that carry their own colour and mix.
enum Prim { kLinePrim, kCharPrim, kMarkerPrim, kAreaPrim, kImagePrim, kPrimCount };

constexpr uint8_t kMixOverpaint = 2;
constexpr uint8_t kMixLeaveAlone = 5;

struct Attributes {
  uint32_t color[kPrimCount];
  uint32_t background[kPrimCount];
  uint8_t mix[kPrimCount];
  uint8_t backgroundMix[kPrimCount];
  bool invisibleLines = false;
  bool blankPattern = false;
  Pt position;                                    // current position
  double arcP = 1, arcQ = 1, arcR = 0, arcS = 0;  // unit circle -> (P cos + R sin, S cos + Q sin)
  double cellWidth = 12, cellHeight = 12;
  double angleX = 1, angleY = 0;

  Attributes() {
    for (int i = 0; i < kPrimCount; ++i) {
      color[i] = kBlack;
      background[i] = kWhite;
      mix[i] = kMixOverpaint;
      backgroundMix[i] = kMixLeaveAlone;
    }
  }
};

// What a push-and-set order saved, so that a pop restores just that.
enum class Saved : uint8_t {
  Nothing,  // an attribute the player does not use
  Color,
  Background,
  Mix,
  BackgroundMix,
  LineType,
  Pattern,
  Position,
  ArcParams,
  CharCell,
  CharAngle,
  Individual,
};
struct Push {
  Saved what;
  uint8_t attr;
  uint8_t prim;
  Attributes before;
};

// Push-and-set orders that the player does not otherwise handle (they still push, so that
// every pop takes back the right one): line width, pattern set, marker symbol, character
// set, precision and direction, line end and join, marker precision and set, character
// shear, fractional line width, pick id, marker cell, pattern reference point, model
// transform, viewing window, stroke width, character extra and break extra.
bool IsOtherPush(uint8_t code) {
  switch (code) {
    case 0x59:
    case 0x48:
    case 0x69:
    case 0x78:
    case 0x79:
    case 0x7A:
    case 0x5A:
    case 0x5B:
    case 0x7B:
    case 0x7C:
    case 0x75:
    case 0x51:
    case 0x23:
    case 0x77:
    case 0xE0:
    case 0x64:
    case 0x67:
    case 0x55:
    case 0x57:
    case 0x45:
      return true;
    default:
      return false;
  }
}

class Player {
 public:
  // Measuring when `bounds` is given, else drawing into `canvas` through `view`.
  Player(const Document& doc, Bounds* bounds, Canvas* canvas, const View& view, int64_t budget)
      : doc_(doc), bounds_(bounds), canvas_(canvas), view_(view), steps_(budget) {}

  PlayResult Run() {
    for (const GraphicsObject& object : doc_.objects) {
      c_ = object.coordSize;
      yScale_ = object.yScale;
      PlayResult r = RunOrders(object.orders.data(), object.orders.size());
      if (r != PlayResult::Ok) return r;
    }
    return PlayResult::Ok;
  }

 private:
  bool Measuring() const { return bounds_ != nullptr; }

  bool Spend(int64_t n) {
    steps_ -= n;
    if (steps_ < 0) over_ = true;
    return !over_;
  }

  // ---- Order stream ----

  PlayResult RunOrders(const uint8_t* p, size_t n) {
    ResetObjectState();
    size_t pos = 0;
    uint32_t count = 0;
    while (pos < n) {
      if (!Spend(1)) return PlayResult::TooMuchWork;
      if ((++count & 255) == 0 && LoadCancelled()) return PlayResult::Cancelled;
      const uint8_t code = p[pos];
      if (code == 0x00 || code == 0xFF) {  // no-op, end of symbol definition
        pos += 1;
        continue;
      }
      if ((code & 0x88) == 0x08) {  // two-byte orders: code and one value
        if (pos + 2 > n) return PlayResult::Malformed;
        ShortOrder(code, p[pos + 1]);
        pos += 2;
      } else if (code == 0xFE || code == 0xF3) {
        // Long orders: FE has a qualifier byte; both have a 2-byte length, most significant
        // byte first, though some writers put it the other way round.
        const size_t head = code == 0xFE ? 4 : 3;
        if (pos + head > n) return PlayResult::Malformed;
        const uint8_t* lenBytes = p + pos + head - 2;
        size_t len = BE16(lenBytes);
        if (pos + head + len > n) len = LE16(lenBytes);
        if (pos + head + len > n) return PlayResult::Malformed;
        if (code == 0xFE) LongOrder(p[pos + 1], p + pos + head, len);
        // F3 (polygons) is not played.
        pos += head + len;
      } else {
        if (pos + 2 > n) return PlayResult::Malformed;
        const size_t len = p[pos + 1];
        if (pos + 2 + len > n) return PlayResult::Malformed;
        Order(code, p + pos + 2, len);
        pos += 2 + len;
      }
      if (over_) return PlayResult::TooMuchWork;
    }
    return PlayResult::Ok;
  }

  void ResetObjectState() {
    collecting_ = Collecting::None;
    figure_.clear();
    ClearFigures(figures_);
    ClearFigures(path_);
    collected_ = 0;
    inImage_ = false;
  }

  void ShortOrder(uint8_t code, uint8_t v) {
    switch (code) {
      case 0x4A:
        PushAttr(Saved::Color);
        [[fallthrough]];
      case 0x0A:  // set colour: 0-8 as FF00 | value of an extended colour
        if (v <= 8) SetAllColors(false, ExtendedColor(0xFF00 | v, false));
        break;
      case 0x4C:
        PushAttr(Saved::Mix);
        [[fallthrough]];
      case 0x0C:
        std::fill(std::begin(a_.mix), std::end(a_.mix), v == 0 ? kMixOverpaint : v);
        break;
      case 0x4D:
        PushAttr(Saved::BackgroundMix);
        [[fallthrough]];
      case 0x0D:
        std::fill(std::begin(a_.backgroundMix), std::end(a_.backgroundMix),
                  v == 0 ? kMixLeaveAlone : v);
        break;
      case 0x58:
        PushAttr(Saved::LineType);
        [[fallthrough]];
      case 0x18:
        a_.invisibleLines = v == 8;
        break;
      case 0x09:
        PushAttr(Saved::Pattern);
        [[fallthrough]];
      case 0x28:  // pattern symbol: 15 (none) and 64 (blank) leave areas unfilled
        a_.blankPattern = v == 15 || v == 64;
        break;
      case 0x3F:
        Pop();
        break;
      case 0x68:  // begin area: 0x40 draws the boundary, 0x20 fills by the winding rule
        if (collecting_ == Collecting::None) {
          collecting_ = Collecting::Area;
          areaFlags_ = v;
          figure_.clear();
          ClearFigures(figures_);
        }
        break;
      case 0x7D:  // close figure
        if (collecting_ != Collecting::None) FlushFigure(true);
        break;
      case 0x7F:  // end path
        if (collecting_ == Collecting::Path) {
          FlushFigure(false);
          path_ = std::move(figures_);
          ClearFigures(figures_);
          collecting_ = Collecting::None;
        }
        break;
      default:
        if (IsOtherPush(code)) PushAttr(Saved::Nothing);
        break;  // other attributes, comments, segment and element brackets: skipped
    }
  }

  void LongOrder(uint8_t qualifier, const uint8_t* d, size_t len) {
    // Character string extended, at the given (F0) or current (B0) position.
    if (qualifier == 0xF0 || qualifier == 0xB0) ExtendedCharString(qualifier == 0xF0, d, len);
  }

  void Order(uint8_t code, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    switch (code) {
      case 0x61:
        PushAttr(Saved::Position);
        [[fallthrough]];
      case 0x21:
        if (len >= pt) MoveTo(PointAt(d));
        break;
      case 0xC1:
        Polyline(true, d, len);
        break;
      case 0x81:
        Polyline(false, d, len);
        break;
      case 0xE1:
        RelativeLine(true, d, len);
        break;
      case 0xA1:
        RelativeLine(false, d, len);
        break;
      case 0xC0:
        Box(true, d, len);
        break;
      case 0x80:
        Box(false, d, len);
        break;
      case 0x62:
        PushAttr(Saved::ArcParams);
        [[fallthrough]];
      case 0x22:
        if (len >= 2 * pt) {
          a_.arcP = Coord(d);
          a_.arcQ = Coord(d + c_);
          a_.arcR = Coord(d + 2 * c_);
          a_.arcS = Coord(d + 3 * c_);
        }
        break;
      case 0xC7:
        FullArc(true, d, len);
        break;
      case 0x87:
        FullArc(false, d, len);
        break;
      case 0xE3:
        PartialArc(true, d, len);
        break;
      case 0xA3:
        PartialArc(false, d, len);
        break;
      case 0xC6:
        PointArc(true, d, len);
        break;
      case 0x86:
        PointArc(false, d, len);
        break;
      case 0xE5:
        Bezier(true, d, len);
        break;
      case 0xA5:
        Bezier(false, d, len);
        break;
      case 0xC5:
        Fillet(true, d, len, false);
        break;
      case 0x85:
        Fillet(false, d, len, false);
        break;
      case 0xE4:
        Fillet(true, d, len, true);
        break;
      case 0xA4:
        Fillet(false, d, len, true);
        break;
      case 0xC2:
        Markers(true, d, len);
        break;
      case 0x82:
        Markers(false, d, len);
        break;
      case 0xC3:
        CharString(true, false, d, len);
        break;
      case 0x83:
        CharString(false, false, d, len);
        break;
      case 0xF1:
        CharString(true, true, d, len);
        break;
      case 0xB1:
        CharString(false, true, d, len);
        break;
      case 0x03:
        PushAttr(Saved::CharCell);
        [[fallthrough]];
      case 0x33:
        if (len >= pt) {
          const double w = std::fabs(Coord(d)), h = std::fabs(Coord(d + c_));
          a_.cellWidth = w == 0 ? 12 : w;
          a_.cellHeight = h == 0 ? 12 : h;
        }
        break;
      case 0x74:
        PushAttr(Saved::CharAngle);
        [[fallthrough]];
      case 0x34:
        if (len >= pt) {
          const double x = Coord(d), y = Coord(d + c_);
          const double norm = std::hypot(x, y);
          a_.angleX = norm > 0 ? x / norm : 1;
          a_.angleY = norm > 0 ? y / norm : 0;
        }
        break;
      case 0x66:
        PushAttr(Saved::Color);
        [[fallthrough]];
      case 0x26:
        if (len >= 2) SetAllColors(false, ExtendedColor(LE16(d), false));
        break;
      case 0x65:
        PushAttr(Saved::Background);
        [[fallthrough]];
      case 0x25:
        if (len >= 2) SetAllColors(true, ExtendedColor(LE16(d), true));
        break;
      case 0xE6:
        PushAttr(Saved::Color);
        [[fallthrough]];
      case 0xA6:
        if (len >= 4) {
          uint32_t rgb;
          if (IndexedColor(d[0], d + 1, false, rgb)) SetAllColors(false, rgb);
        }
        break;
      case 0xE7:
        PushAttr(Saved::Background);
        [[fallthrough]];
      case 0xA7:
        if (len >= 4) {
          uint32_t rgb;
          if (IndexedColor(d[0], d + 1, true, rgb)) SetAllColors(true, rgb);
        }
        break;
      case 0x54:
      case 0x14:
        IndividualAttribute(code == 0x54, d, len);
        break;
      case 0x60:
        EndArea();
        break;
      case 0xD0:  // begin path
        if (collecting_ == Collecting::None) {
          collecting_ = Collecting::Path;
          figure_.clear();
          ClearFigures(figures_);
        }
        break;
      case 0xD7:  // fill path: flags 0x40 winding
        if (len >= 1) FillPath(d[0] & 0x40 ? FillRule::Winding : FillRule::Alternate);
        break;
      case 0xD4:
        OutlinePath();
        break;
      case 0xD1:
        BeginImage(true, d, len);
        break;
      case 0x91:
        BeginImage(false, d, len);
        break;
      case 0x92:
        ImageRow(d, len);
        break;
      case 0x93:
        inImage_ = false;
        break;
      case 0xD6:
        BitBlt(d, len);
        break;
      default:
        if (IsOtherPush(code)) PushAttr(Saved::Nothing);
        break;  // unknown or not needed (comments, segments, transforms, ...): skipped
    }
  }

  // ---- Coordinates ----

  double Coord(const uint8_t* p) const { return ReadSized(p, static_cast<size_t>(c_)); }
  Pt PointAt(const uint8_t* p) const { return {Coord(p), Coord(p + c_)}; }

  // A point in the units the boundary and view use: the y aspect applied, clamped.
  Pt Place(Pt p) const { return {ClampCoord(p.x), ClampCoord(p.y * yScale_)}; }

  CanvasPoint ToDevice(Pt p) const {
    const Pt q = Place(p);
    const double slackX = view_.width + 16.0, slackY = view_.height + 16.0;
    CanvasPoint out;
    out.x =
        std::clamp(view_.offsetX + (q.x - view_.left) * view_.scale, -slackX, view_.width + slackX);
    out.y =
        std::clamp(view_.offsetY + (view_.top - q.y) * view_.scale, -slackY, view_.height + slackY);
    return out;
  }

  // Device pixels per unit for curve flattening (the larger of the two axes).
  double DeviceScale() const { return view_.scale * std::max(1.0, yScale_); }

  // ---- Attributes ----

  void PushAttr(Saved what, uint8_t attr = 0, uint8_t prim = 0) {
    if (pushes_.size() >= kMaxPushes) pushes_.pop_front();
    pushes_.push_back({what, attr, prim, a_});
  }

  void Pop() {
    if (pushes_.empty()) return;
    const Push& s = pushes_.back();
    const Attributes& b = s.before;
    switch (s.what) {
      case Saved::Nothing:
        break;
      case Saved::Color:
        std::copy(std::begin(b.color), std::end(b.color), a_.color);
        break;
      case Saved::Background:
        std::copy(std::begin(b.background), std::end(b.background), a_.background);
        break;
      case Saved::Mix:
        std::copy(std::begin(b.mix), std::end(b.mix), a_.mix);
        break;
      case Saved::BackgroundMix:
        std::copy(std::begin(b.backgroundMix), std::end(b.backgroundMix), a_.backgroundMix);
        break;
      case Saved::LineType:
        a_.invisibleLines = b.invisibleLines;
        break;
      case Saved::Pattern:
        a_.blankPattern = b.blankPattern;
        break;
      case Saved::Position:
        MoveTo(b.position);
        break;
      case Saved::ArcParams:
        a_.arcP = b.arcP;
        a_.arcQ = b.arcQ;
        a_.arcR = b.arcR;
        a_.arcS = b.arcS;
        break;
      case Saved::CharCell:
        a_.cellWidth = b.cellWidth;
        a_.cellHeight = b.cellHeight;
        break;
      case Saved::CharAngle:
        a_.angleX = b.angleX;
        a_.angleY = b.angleY;
        break;
      case Saved::Individual:
        if (s.attr == 1) a_.color[s.prim] = b.color[s.prim];
        if (s.attr == 2) a_.background[s.prim] = b.background[s.prim];
        if (s.attr == 3) a_.mix[s.prim] = b.mix[s.prim];
        if (s.attr == 4) a_.backgroundMix[s.prim] = b.backgroundMix[s.prim];
        break;
    }
    pushes_.pop_back();
  }

  void SetAllColors(bool background, uint32_t rgb) {
    uint32_t* target = background ? a_.background : a_.color;
    std::fill(target, target + kPrimCount, rgb);
  }

  // Colour table entry: from the file's tables, else the default table, else the value
  // itself as RGB.
  uint32_t TableColor(uint32_t index) const {
    if (auto it = doc_.colors.find(index); it != doc_.colors.end()) return it->second;
    if (index < 16) return kDefaultColors[index];
    return index & 0xFFFFFF;
  }
  uint32_t ValueColor(uint32_t value) const {
    return doc_.rgbValues ? (value & 0xFFFFFF) : TableColor(value);
  }
  static uint32_t DefaultColor(bool background) { return background ? kWhite : kBlack; }

  // Extended colour values: 0000 and FF00 default, 0007 white, 0008 black, FF01-FF07 the
  // named colours 1-7, FF08 the background colour (index 0); anything else is a value.
  uint32_t ExtendedColor(uint16_t v, bool background) const {
    if (v == 0x0000 || v == 0xFF00) return DefaultColor(background);
    if (v == 0x0007) return kWhite;
    if (v == 0x0008) return kBlack;
    if (v >= 0xFF01 && v <= 0xFF07) return TableColor(v & 0xFF);
    if (v == 0xFF08) return TableColor(0);
    return ValueColor(v);
  }

  // Indexed colour: flags 0x80 default, 0x40 special (1 black, 2 white, 4 all ones, 5 all
  // zeros), else a 3-byte value, low byte first. False for an unknown special value.
  bool IndexedColor(uint8_t flags, const uint8_t* v, bool background, uint32_t& rgb) const {
    if (flags & 0x80) {
      rgb = DefaultColor(background);
    } else if (flags & 0x40) {
      switch (v[0]) {
        case 1:
        case 5:
          rgb = kBlack;
          break;
        case 2:
        case 4:
          rgb = kWhite;
          break;
        default:
          return false;
      }
    } else {
      rgb = ValueColor(uint32_t{v[0]} | (uint32_t{v[1]} << 8) | (uint32_t{v[2]} << 16));
    }
    return true;
  }

  // Set individual attribute: attribute (1 colour, 2 background, 3 mix, 4 background mix),
  // primitive (1 line, 2 character, 3 marker, 4 pattern, 5 image), flags, value.
  void IndividualAttribute(bool push, const uint8_t* d, size_t len) {
    if (len < 4 || d[1] < 1 || d[1] > kPrimCount || d[0] < 1 || d[0] > 4) {
      if (push) PushAttr(Saved::Nothing);
      return;
    }
    const uint8_t attr = d[0], prim = static_cast<uint8_t>(d[1] - 1), flags = d[2];
    if (push) PushAttr(Saved::Individual, attr, prim);
    if (attr <= 2) {
      if (len < 6) return;
      uint32_t rgb;
      if (IndexedColor(flags, d + 3, attr == 2, rgb))
        (attr == 1 ? a_.color : a_.background)[prim] = rgb;
    } else if (attr == 3) {
      a_.mix[prim] = (flags & 0x80) || d[3] == 0 ? kMixOverpaint : d[3];
    } else {
      a_.backgroundMix[prim] = (flags & 0x80) || d[3] == 0 ? kMixLeaveAlone : d[3];
    }
  }

  bool Draws(Prim prim) const { return a_.mix[prim] != kMixLeaveAlone; }
  bool LinesShow() const { return Draws(kLinePrim) && !a_.invisibleLines; }

  // ---- Output ----

  // A run of connected points from the current position: measured, added to the figure of
  // an area or path, or stroked in the line colour.
  void EmitRun() {
    if (run_.size() < 2) return;
    if (Measuring()) {
      for (const Pt& p : run_) bounds_->Add(Place(p));
    } else if (collecting_ != Collecting::None) {
      if (figure_.empty()) {
        figure_ = run_;
      } else {
        figure_.insert(figure_.end(), run_.begin() + 1, run_.end());
      }
      CountCollected(run_.size());
    } else if (LinesShow()) {
      Stroke(run_.data(), run_.size(), false, a_.color[kLinePrim]);
    }
  }

  // A closed shape (box, ellipse): its own figure in an area or path, else filled and/or
  // outlined.
  void EmitClosed(const std::vector<Pt>& shape, bool fill, bool outline) {
    if (shape.empty()) return;
    if (Measuring()) {
      for (const Pt& p : shape) bounds_->Add(Place(p));
      return;
    }
    if (collecting_ != Collecting::None) {
      FlushFigure(false);
      figures_.points.insert(figures_.points.end(), shape.begin(), shape.end());
      figures_.sizes.push_back(shape.size());
      figures_.closed.push_back(true);
      CountCollected(shape.size());
      return;
    }
    if (fill && Draws(kAreaPrim) && !a_.blankPattern) {
      const size_t n = shape.size();
      Fill(shape.data(), &n, 1, FillRule::Alternate, a_.color[kAreaPrim]);
    }
    if (outline && LinesShow()) Stroke(shape.data(), shape.size(), true, a_.color[kLinePrim]);
  }

  void MeasurePoints(const Pt* pts, size_t n) {
    for (size_t i = 0; i < n; ++i) bounds_->Add(Place(pts[i]));
  }

  // Charges the canvas work of a shape: its points, and one step per 256 pixels of its box
  // within the picture (per 64 pixels of length for lines).
  void ChargeDevice(const std::vector<CanvasPoint>& dev, bool area) {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    double length = 0;
    for (size_t i = 0; i < dev.size(); ++i) {
      x0 = std::min(x0, dev[i].x);
      x1 = std::max(x1, dev[i].x);
      y0 = std::min(y0, dev[i].y);
      y1 = std::max(y1, dev[i].y);
      if (!area && i > 0)
        length += std::max(std::fabs(dev[i].x - dev[i - 1].x), std::fabs(dev[i].y - dev[i - 1].y));
    }
    double cost = static_cast<double>(dev.size());
    if (area) {
      const double w = std::min(x1, double(view_.width)) - std::max(x0, 0.0);
      const double h = std::min(y1, double(view_.height)) - std::max(y0, 0.0);
      if (w > 0 && h > 0) cost += w * h / 256;
    } else {
      cost += length / 64;
    }
    Spend(static_cast<int64_t>(cost));
  }

  void Stroke(const Pt* pts, size_t n, bool closed, uint32_t rgb) {
    dev_.clear();
    for (size_t i = 0; i < n; ++i) dev_.push_back(ToDevice(pts[i]));
    if (closed && n > 1) dev_.push_back(dev_.front());
    ChargeDevice(dev_, false);
    if (!over_) canvas_->StrokePolyline(dev_.data(), dev_.size(), rgb);
  }

  void Fill(const Pt* pts, const size_t* sizes, size_t figures, FillRule rule, uint32_t rgb) {
    size_t total = 0;
    for (size_t f = 0; f < figures; ++f) total += sizes[f];
    dev_.clear();
    for (size_t i = 0; i < total; ++i) dev_.push_back(ToDevice(pts[i]));
    ChargeDevice(dev_, true);
    if (!over_) canvas_->FillPolygons(dev_.data(), sizes, figures, rule, rgb);
  }

  // ---- Areas and paths ----

  enum class Collecting { None, Area, Path };
  struct Figures {
    std::vector<Pt> points;
    std::vector<size_t> sizes;
    std::vector<bool> closed;
  };
  static void ClearFigures(Figures& f) {
    f.points.clear();
    f.sizes.clear();
    f.closed.clear();
  }

  void CountCollected(size_t n) {
    collected_ += static_cast<int64_t>(n);
    if (collected_ > kMetafileMaxAreaPoints) over_ = true;
  }

  // Ends the figure being built (a new one starts at the next output).
  void FlushFigure(bool closed) {
    if (figure_.size() >= 2) {
      figures_.points.insert(figures_.points.end(), figure_.begin(), figure_.end());
      figures_.sizes.push_back(figure_.size());
      figures_.closed.push_back(closed);
    }
    figure_.clear();
  }

  void EndArea() {
    if (collecting_ != Collecting::Area) return;
    collecting_ = Collecting::None;
    if (!Measuring()) {
      FlushFigure(true);
      if (!figures_.sizes.empty()) {
        if (Draws(kAreaPrim) && !a_.blankPattern)
          Fill(figures_.points.data(), figures_.sizes.data(), figures_.sizes.size(),
               areaFlags_ & 0x20 ? FillRule::Winding : FillRule::Alternate, a_.color[kAreaPrim]);
        if ((areaFlags_ & 0x40) && LinesShow()) StrokeFigures(figures_, true);
      }
    }
    ClearFigures(figures_);
    collected_ = 0;
  }

  void StrokeFigures(const Figures& f, bool allClosed) {
    const Pt* p = f.points.data();
    for (size_t i = 0; i < f.sizes.size() && !over_; ++i) {
      Stroke(p, f.sizes[i], allClosed || f.closed[i], a_.color[kLinePrim]);
      p += f.sizes[i];
    }
  }

  void FillPath(FillRule rule) {
    if (!Measuring() && !path_.sizes.empty() && Draws(kAreaPrim) && !a_.blankPattern)
      Fill(path_.points.data(), path_.sizes.data(), path_.sizes.size(), rule, a_.color[kAreaPrim]);
    ClearFigures(path_);
    collected_ = 0;
  }

  void OutlinePath() {
    if (!Measuring() && LinesShow()) StrokeFigures(path_, false);
    ClearFigures(path_);
    collected_ = 0;
  }

  // ---- Lines and curves ----

  void MoveTo(Pt p) {
    a_.position = p;
    if (collecting_ != Collecting::None && !Measuring()) FlushFigure(false);
  }

  void BeginRun() {
    run_.clear();
    run_.push_back(a_.position);
  }
  void RunTo(Pt p) {
    Spend(1);
    run_.push_back(p);
  }
  void EndRun() {
    EmitRun();
    a_.position = run_.back();
  }

  // Points of P0 (given-position forms) and the rest: returns the number of points that
  // follow, after moving to P0.
  size_t StartPoints(bool given, const uint8_t*& d, size_t& len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (given) {
      if (len < pt) return 0;
      MoveTo(PointAt(d));
      d += pt;
      len -= pt;
    }
    return len / pt;
  }

  void Polyline(bool given, const uint8_t* d, size_t len) {
    const size_t n = StartPoints(given, d, len);
    if (n == 0) return;
    BeginRun();
    for (size_t i = 0; i < n; ++i) RunTo(PointAt(d + i * 2 * c_));
    EndRun();
  }

  // Relative line: signed byte offsets dx, dy from the previous point.
  void RelativeLine(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (given) {
      if (len < pt) return;
      MoveTo(PointAt(d));
      d += pt;
      len -= pt;
    }
    if (len < 2) return;
    BeginRun();
    Pt p = a_.position;
    for (size_t i = 0; i + 1 < len; i += 2) {
      p.x += static_cast<int8_t>(d[i]);
      p.y += static_cast<int8_t>(d[i + 1]);
      RunTo(p);
    }
    EndRun();
  }

  // x = cx + a cos t + b sin t, y = cy + c cos t + d sin t.
  struct Ellipse {
    Pt centre;
    double a, b, c, d;
    Pt At(double t) const {
      const double ct = std::cos(t), st = std::sin(t);
      return {centre.x + a * ct + b * st, centre.y + c * ct + d * st};
    }
    double Radius() const {
      return std::max(std::fabs(a) + std::fabs(b), std::fabs(c) + std::fabs(d));
    }
  };

  Ellipse ArcEllipse(Pt centre, double multiplier) const {
    return {centre, multiplier * a_.arcP, multiplier * a_.arcR, multiplier * a_.arcS,
            multiplier * a_.arcQ};
  }

  // Adds the boundary of the arc from t0 over `sweep` radians: its ends and the extremes of x
  // and y that lie within it.
  void MeasureArc(const Ellipse& e, double t0, double sweep) {
    bounds_->Add(Place(e.At(t0)));
    bounds_->Add(Place(e.At(t0 + sweep)));
    const double candidates[4] = {std::atan2(e.b, e.a), std::atan2(e.b, e.a) + kPi,
                                  std::atan2(e.d, e.c), std::atan2(e.d, e.c) + kPi};
    for (double t : candidates) {
      bool inside = std::fabs(sweep) >= kTwoPi;
      if (!inside) {
        double delta = std::fmod(sweep >= 0 ? t - t0 : t0 - t, kTwoPi);
        if (delta < 0) delta += kTwoPi;
        inside = delta <= std::fabs(sweep);
      }
      if (inside) bounds_->Add(Place(e.At(t)));
    }
  }

  int ArcSegments(const Ellipse& e, double sweep) const {
    // Chords whose sagitta stays near a fifth of a pixel; at least eight per full turn.
    const double radius = e.Radius() * DeviceScale();
    const double byError = std::fabs(sweep) * std::sqrt(std::max(radius, 0.0) / 1.6);
    return SegmentCount(std::max(byError, std::fabs(sweep) / (kPi / 4)), 1, kMaxArcSegments);
  }

  // Appends the arc's points after t0 (the start point itself is not appended).
  void ArcTo(const Ellipse& e, double t0, double sweep) {
    if (Measuring()) {
      MeasureArc(e, t0, sweep);
      RunTo(e.At(t0 + sweep));
      return;
    }
    const int n = ArcSegments(e, sweep);
    for (int i = 1; i <= n && !over_; ++i) RunTo(e.At(t0 + sweep * i / n));
  }

  // Multiplier of an arc order: 4 bytes (16.16) or, when only 2 are there, 2 bytes (8.8).
  static bool Multiplier(const uint8_t* d, size_t avail, double& m, size_t& used) {
    if (avail >= 4) {
      m = LE32(d) / 65536.0;
      used = 4;
    } else if (avail >= 2) {
      m = LE16(d) / 256.0;
      used = 2;
    } else {
      return false;
    }
    return true;
  }

  void FullArc(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (given) {
      if (len < pt) return;
      MoveTo(PointAt(d));
      d += pt;
      len -= pt;
    }
    double m;
    size_t used;
    if (!Multiplier(d, len, m, used)) return;
    const Ellipse e = ArcEllipse(a_.position, m);
    std::vector<Pt>& shape = shape_;
    shape.clear();
    if (Measuring()) {
      MeasureArc(e, 0, kTwoPi);
      return;
    }
    const int n = ArcSegments(e, kTwoPi);
    Spend(n);
    for (int i = 0; i < n; ++i) shape.push_back(e.At(kTwoPi * i / n));
    EmitClosed(shape, false, true);
  }

  // Partial arc: a line from the current position to the arc's start, then the arc
  // counter-clockwise from the start angle over the sweep (degrees x 65536).
  void PartialArc(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (given) {
      if (len < pt) return;
      MoveTo(PointAt(d));
      d += pt;
      len -= pt;
    }
    if (len < pt + 2 + 8) return;
    const Pt centre = PointAt(d);
    double m;
    size_t used;
    if (!Multiplier(d + pt, len - pt - 8, m, used)) return;
    const double start = static_cast<int32_t>(LE32(d + pt + used)) / 65536.0 * kPi / 180;
    double sweep = static_cast<int32_t>(LE32(d + pt + used + 4)) / 65536.0 * kPi / 180;
    sweep = std::clamp(sweep, -kTwoPi, kTwoPi);
    const Ellipse e = ArcEllipse(centre, m);
    BeginRun();
    RunTo(e.At(start));
    ArcTo(e, start, sweep);
    EndRun();
  }

  // Arc from the current position through P1 to P2: a circle in the space of the arc
  // parameters, mapped back; straight lines when the points are in a line.
  void PointArc(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    const size_t n = StartPoints(given, d, len);
    if (n < 2) return;
    const Pt a = a_.position, b = PointAt(d), c = PointAt(d + pt);
    BeginRun();
    const double det = a_.arcP * a_.arcQ - a_.arcR * a_.arcS;
    bool drawn = false;
    if (det != 0) {
      auto inv = [&](Pt p) {
        return Pt{(a_.arcQ * p.x - a_.arcR * p.y) / det, (-a_.arcS * p.x + a_.arcP * p.y) / det};
      };
      const Pt u = inv(a), v = inv(b), w = inv(c);
      const double den = 2 * (u.x * (v.y - w.y) + v.x * (w.y - u.y) + w.x * (u.y - v.y));
      const double span = std::max(
          {std::fabs(v.x - u.x), std::fabs(v.y - u.y), std::fabs(w.x - u.x), std::fabs(w.y - u.y)});
      if (std::fabs(den) > 1e-9 * span * span) {
        const double su = u.x * u.x + u.y * u.y, sv = v.x * v.x + v.y * v.y,
                     sw = w.x * w.x + w.y * w.y;
        const Pt o{(su * (v.y - w.y) + sv * (w.y - u.y) + sw * (u.y - v.y)) / den,
                   (su * (w.x - v.x) + sv * (u.x - w.x) + sw * (v.x - u.x)) / den};
        const double r = std::hypot(u.x - o.x, u.y - o.y);
        const double ta = std::atan2(u.y - o.y, u.x - o.x);
        auto ccw = [&](Pt p) {
          double t = std::fmod(std::atan2(p.y - o.y, p.x - o.x) - ta, kTwoPi);
          return t < 0 ? t + kTwoPi : t;
        };
        const double toEnd = ccw(w), toMid = ccw(v);
        const double sweep = toMid <= toEnd ? toEnd : toEnd - kTwoPi;
        const Pt centre{a_.arcP * o.x + a_.arcR * o.y, a_.arcS * o.x + a_.arcQ * o.y};
        const Ellipse e = ArcEllipse(centre, r);
        if (std::isfinite(e.Radius()) && e.Radius() < kCoordLimit) {
          ArcTo(e, ta, sweep);
          run_.back() = c;  // end exactly on P2
          drawn = true;
        }
      }
    }
    if (!drawn) {
      RunTo(b);
      RunTo(c);
    }
    EndRun();
  }

  int CurveSegments(std::initializer_list<Pt> control) const {
    double length = 0;
    const Pt* prev = nullptr;
    for (const Pt& p : control) {
      if (prev) length += std::hypot(p.x - prev->x, p.y - prev->y);
      prev = &p;
    }
    return SegmentCount(std::sqrt(length * DeviceScale()) * 1.5, 1, kMaxCurveSegments);
  }

  void QuadTo(Pt p0, Pt c, Pt p1) {
    if (Measuring()) {  // within the hull of its control points
      RunTo(c);
      RunTo(p1);
      return;
    }
    const int n = CurveSegments({p0, c, p1});
    for (int i = 1; i <= n && !over_; ++i) {
      const double t = double(i) / n, s = 1 - t;
      RunTo({s * s * p0.x + 2 * s * t * c.x + t * t * p1.x,
             s * s * p0.y + 2 * s * t * c.y + t * t * p1.y});
    }
  }

  // Cubic Bézier curves: three points (two controls, an end) per curve; points left over
  // are joined by lines.
  void Bezier(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    const size_t n = StartPoints(given, d, len);
    if (n == 0) return;
    BeginRun();
    size_t i = 0;
    for (; i + 3 <= n && !over_; i += 3) {
      const Pt p0 = run_.back(), c1 = PointAt(d + i * pt), c2 = PointAt(d + (i + 1) * pt),
               p1 = PointAt(d + (i + 2) * pt);
      if (Measuring()) {
        RunTo(c1);
        RunTo(c2);
        RunTo(p1);
        continue;
      }
      const int segs = CurveSegments({p0, c1, c2, p1});
      for (int k = 1; k <= segs && !over_; ++k) {
        const double t = double(k) / segs, s = 1 - t;
        const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
        RunTo({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p1.x,
               w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p1.y});
      }
    }
    for (; i < n; ++i) RunTo(PointAt(d + i * pt));
    EndRun();
  }

  // Fillets: a curve through the first and last points that touches the lines between the
  // points at their midpoints (quadratic pieces). Sharp fillets give (control, end) pairs and
  // a sharpness per pair; they are drawn with sharpness 1.
  void Fillet(bool given, const uint8_t* d, size_t len, bool sharp) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (sharp) {
      if (given) {
        if (len < pt) return;
        MoveTo(PointAt(d));
        d += pt;
        len -= pt;
      }
      const size_t pair = 2 * pt + 4;
      if (len == 0 || len % pair != 0) return;
      const size_t pairs = len / pair;
      BeginRun();
      for (size_t i = 0; i < pairs && !over_; ++i)
        QuadTo(run_.back(), PointAt(d + 2 * i * pt), PointAt(d + (2 * i + 1) * pt));
      EndRun();
      return;
    }
    const size_t n = StartPoints(given, d, len);
    if (n == 0) return;
    BeginRun();
    if (n == 1) {
      RunTo(PointAt(d));
    } else {
      Pt start = a_.position;
      for (size_t i = 0; i + 1 < n && !over_; ++i) {
        const Pt control = PointAt(d + i * pt), next = PointAt(d + (i + 1) * pt);
        const Pt end = i + 2 == n ? next : Pt{(control.x + next.x) / 2, (control.y + next.y) / 2};
        QuadTo(start, control, end);
        start = end;
      }
    }
    EndRun();
  }

  // ---- Boxes ----

  // Box: flags (0x40 fill, 0x20 outline), reserved, [P0], opposite corner, full axes of the
  // corner ellipses. The current position stays at the first corner.
  void Box(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (len < 2 + (given ? 2 : 1) * pt + 2 * static_cast<size_t>(c_)) return;
    const uint8_t flags = d[0];
    d += 2;
    if (given) {
      MoveTo(PointAt(d));
      d += pt;
    }
    const Pt p0 = a_.position, p1 = PointAt(d);
    const double hAxis = std::fabs(Coord(d + pt)), vAxis = std::fabs(Coord(d + pt + c_));
    const double x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    const double y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    const double rx = std::min(hAxis / 2, (x1 - x0) / 2), ry = std::min(vAxis / 2, (y1 - y0) / 2);
    shape_.clear();
    if (rx > 0 && ry > 0 && !Measuring()) {
      const Ellipse corner{{0, 0}, rx, 0, 0, ry};
      const int n = SegmentCount(ArcSegments(corner, kPi / 2), 1, kMaxArcSegments / 4);
      Spend(4 * (n + 1));
      const Pt centres[4] = {
          {x1 - rx, y0 + ry}, {x1 - rx, y1 - ry}, {x0 + rx, y1 - ry}, {x0 + rx, y0 + ry}};
      for (int q = 0; q < 4; ++q) {
        Ellipse e = corner;
        e.centre = centres[q];
        const double t0 = -kPi / 2 + q * kPi / 2;
        for (int i = 0; i <= n; ++i) shape_.push_back(e.At(t0 + (kPi / 2) * i / n));
      }
    } else {
      shape_ = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    // Neither flag: drawn as an outline.
    const bool fill = flags & 0x40, outline = (flags & 0x20) || !(flags & 0x60);
    EmitClosed(shape_, fill, outline);
  }

  // ---- Markers, text and images ----

  void Markers(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    std::vector<Pt>& points = shape_;
    points.clear();
    if (given) {
      if (len < pt) return;
      points.push_back(PointAt(d));
      d += pt;
      len -= pt;
    } else {
      points.push_back(a_.position);
    }
    for (size_t i = 0; i < len / pt; ++i) points.push_back(PointAt(d + i * pt));
    Spend(static_cast<int64_t>(points.size()));
    a_.position = points.back();
    if (Measuring()) {
      MeasurePoints(points.data(), points.size());
      return;
    }
    if (!Draws(kMarkerPrim)) return;
    // A small cross, the same size at any scale.
    for (const Pt& p : points) {
      if (over_) break;
      const CanvasPoint c = ToDevice(p);
      const CanvasPoint h[2] = {{c.x - 2, c.y}, {c.x + 2, c.y}};
      const CanvasPoint v[2] = {{c.x, c.y - 2}, {c.x, c.y + 2}};
      canvas_->StrokePolyline(h, 2, a_.color[kMarkerPrim]);
      canvas_->StrokePolyline(v, 2, a_.color[kMarkerPrim]);
    }
  }

  // Text is not rendered: a placeholder outlines the cells the characters would take,
  // count x cell width along the character angle, cell height above the baseline.
  void TextPlaceholder(Pt base, size_t count, bool moveAfter) {
    const double ux = a_.angleX, uy = a_.angleY;
    const double w = a_.cellWidth * static_cast<double>(count), h = a_.cellHeight;
    const Pt end{base.x + ux * w, base.y + uy * w};
    if (count > 0) {
      shape_ = {base, end, {end.x - uy * h, end.y + ux * h}, {base.x - uy * h, base.y + ux * h}};
      Spend(4);
      if (Measuring()) {
        MeasurePoints(shape_.data(), shape_.size());
      } else if (Draws(kCharPrim)) {
        Stroke(shape_.data(), shape_.size(), true, a_.color[kCharPrim]);
      }
    }
    a_.position = moveAfter ? end : base;
  }

  void CharString(bool given, bool move, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (given) {
      if (len < pt) return;
      a_.position = PointAt(d);
      len -= pt;
    }
    TextPlaceholder(a_.position, len, move);
  }

  // [P], flags, reserved, a rectangle (two points), a 2-byte count (most significant byte
  // first), the characters, then spacing values. Flag 0x10 leaves the position unchanged.
  void ExtendedCharString(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    const size_t head = (given ? pt : 0) + 2 + 2 * pt + 2;
    if (len < head) return;
    if (given) a_.position = PointAt(d);
    const uint8_t flags = d[given ? pt : 0];
    const size_t count = std::min<size_t>(BE16(d + head - 2), len - head);
    TextPlaceholder(a_.position, count, !(flags & 0x10));
  }

  // Begin image: [P], format (0: one bit per pel), reserved, width and height (2 bytes each,
  // most significant first). Rows follow in image data orders, top row first; 1-bits take
  // the image colour, 0-bits the background colour when the background mix paints.
  void BeginImage(bool given, const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (len < (given ? pt : 0) + 6) return;
    if (given) {
      MoveTo(PointAt(d));
      d += pt;
    }
    inImage_ = d[0] == 0;
    imageWidth_ = BE16(d + 2);
    imageHeight_ = BE16(d + 4);
    imageRow_ = 0;
    imageOrigin_ = a_.position;
    if (!inImage_ || imageWidth_ == 0 || imageHeight_ == 0) {
      inImage_ = false;
      return;
    }
    if (Measuring()) {
      bounds_->Add(Place(imageOrigin_));
      bounds_->Add(Place({imageOrigin_.x + imageWidth_ - 1, imageOrigin_.y - imageHeight_ + 1}));
    }
  }

  void FillCells(double x0, double x1, double y, uint32_t rgb) {
    const Pt cell[4] = {
        {x0 - 0.5, y - 0.5}, {x1 + 0.5, y - 0.5}, {x1 + 0.5, y + 0.5}, {x0 - 0.5, y + 0.5}};
    const size_t four = 4;
    Fill(cell, &four, 1, FillRule::Alternate, rgb);
  }

  void ImageRow(const uint8_t* d, size_t len) {
    if (!inImage_ || imageRow_ >= imageHeight_) return;
    const int row = imageRow_++;
    if (Measuring() || !Draws(kImagePrim)) return;
    const double y = imageOrigin_.y - row, x = imageOrigin_.x;
    const int pels = static_cast<int>(std::min<size_t>(imageWidth_, len * 8));
    if (a_.backgroundMix[kImagePrim] == kMixOverpaint)
      FillCells(x, x + imageWidth_ - 1, y, a_.background[kImagePrim]);
    for (int i = 0; i < pels && !over_;) {
      if (!(d[i >> 3] & (0x80 >> (i & 7)))) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < pels && (d[(j + 1) >> 3] & (0x80 >> ((j + 1) & 7)))) ++j;
      FillCells(x + i, x + j, y, a_.color[kImagePrim]);
      i = j + 1;
    }
  }

  // BitBlt: flags (2), mix (2), bitmap id (4), options (4), the target rectangle (two
  // points), the source rectangle. The bitmap itself is not drawn: a grey box stands for it.
  void BitBlt(const uint8_t* d, size_t len) {
    const size_t pt = 2 * static_cast<size_t>(c_);
    if (len < 12 + 2 * pt) return;
    const Pt p0 = PointAt(d + 12), p1 = PointAt(d + 12 + pt);
    shape_ = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
    if (Measuring()) {
      MeasurePoints(shape_.data(), shape_.size());
      return;
    }
    const size_t four = 4;
    Fill(shape_.data(), &four, 1, FillRule::Alternate, kPlaceholderGrey);
  }

  const Document& doc_;
  Bounds* bounds_;
  Canvas* canvas_;
  View view_;
  int64_t steps_;
  bool over_ = false;

  int c_ = 4;
  double yScale_ = 1.0;
  Attributes a_;
  std::deque<Push> pushes_;  // the oldest goes when full

  std::vector<Pt> run_;    // the primitive being built
  std::vector<Pt> shape_;  // scratch for closed shapes
  std::vector<CanvasPoint> dev_;

  Collecting collecting_ = Collecting::None;
  uint8_t areaFlags_ = 0;
  std::vector<Pt> figure_;
  Figures figures_;
  Figures path_;
  int64_t collected_ = 0;

  bool inImage_ = false;
  int imageWidth_ = 0, imageHeight_ = 0, imageRow_ = 0;
  Pt imageOrigin_;
};

// ---- Picture -------------------------------------------------------------------------------

// Up to 256 distinct colours and their indices (open addressing).
class ColorIndexer {
 public:
  ColorIndexer() { std::fill(std::begin(keys_), std::end(keys_), kEmpty); }
  // The colour's index, or -1 once a 257th colour turns up.
  int IndexOf(uint32_t rgb) {
    uint32_t slot = (rgb * 2654435761u) >> 22;
    while (true) {
      if (keys_[slot] == rgb) return values_[slot];
      if (keys_[slot] == kEmpty) {
        if (count_ == 256) return -1;
        keys_[slot] = rgb;
        values_[slot] = static_cast<uint8_t>(count_);
        colors_[count_] = rgb;
        return count_++;
      }
      slot = (slot + 1) & 1023;
    }
  }
  int Count() const { return count_; }
  uint32_t Color(int i) const { return colors_[i]; }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  uint32_t keys_[1024];
  uint8_t values_[1024] = {};
  uint32_t colors_[256] = {};
  int count_ = 0;
};

// Turns the canvas into palette indices, bottom row first, with the palette; more than 256
// colours go through the colour reduction. Empty when memory ran out or the load was cancelled.
Block CanvasToPicture(Canvas& canvas, Block pixels, int32_t width, int32_t height, uint8_t* red,
                      uint8_t* green, uint8_t* blue, const Settings& options) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  ColorIndexer indexer;
  bool fits = true;
  for (int32_t y = 0; y < height && fits; ++y) {
    if (LoadCancelled()) return {};
    canvas.ReadRow(y, row.data());
    uint8_t* out = pixels.data() + static_cast<size_t>(height - 1 - y) * width;
    uint32_t last = 0xFFFFFFFFu;
    int lastIndex = 0;
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] != last) {
        last = row[x];
        lastIndex = indexer.IndexOf(last);
        if (lastIndex < 0) {
          fits = false;
          break;
        }
      }
      out[x] = static_cast<uint8_t>(lastIndex);
    }
  }
  if (fits) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = i < indexer.Count() ? indexer.Color(i) : 0;
      red[i] = static_cast<uint8_t>(c >> 16);
      green[i] = static_cast<uint8_t>(c >> 8);
      blue[i] = static_cast<uint8_t>(c);
    }
    return pixels;
  }
  pixels.Reset();
  Block rgb = AllocatePicture(width, height, 3);
  if (!rgb) return {};
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return {};
    canvas.ReadRow(y, row.data());
    uint8_t* out = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
    for (int32_t x = 0; x < width; ++x, out += 3) {
      out[0] = static_cast<uint8_t>(row[x] >> 16);
      out[1] = static_cast<uint8_t>(row[x] >> 8);
      out[2] = static_cast<uint8_t>(row[x]);
    }
  }
  return ReduceTrueColor(rgb, width, height, red, green, blue, options.ditherMethod, nullptr,
                         options);
}

void LoadFailed(PictureInfo* info) {
  ReaderError(kErrorTitle, "Error in loading metafile");
  SetNote(*info, "Couldn't Load MetaFile.");
}

void PlayFailed(PictureInfo* info) {
  ReaderError(kErrorTitle, "Error in playing metafile");
  SetNote(*info, "Couldn't play MetaFile.");
}

}  // namespace

void SetMetafileStepBudget(int64_t steps) {
  g_stepBudget.store(steps > 0 ? steps : kMetafileStepBudget);
}

Block LoadMetaFileFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                             uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                             const Settings& options) {
  SetText(info->format, "OS2 MetaFile, (%d bytes)",
          static_cast<int>(std::min<uint64_t>(src.Size(), INT32_MAX)));
  SetFileNameText(*info, path);

  if (!HasCanvasFactory()) {
    // A tool that could not load the canvas library says which library is missing and where it
    // was looked for.
    if (const std::string why = CanvasLibraryError(); !why.empty()) {
      ReaderError(kErrorTitle, "Error in loading metafile: %s", why.c_str());
      SetNote(*info, "Couldn't Load MetaFile: %s", why.c_str());
      return {};
    }
    LoadFailed(info);
    return {};
  }
  Document doc;
  if (!ReadDocument(src, doc)) {
    LoadFailed(info);
    return {};
  }

  // Measure: the boundary of everything the orders draw.
  SetStatusTitle("Calculating Boundaries");
  const int64_t budget = g_stepBudget.load();
  Bounds bounds;
  PlayResult result = Player(doc, &bounds, nullptr, View{}, budget).Run();
  if (result == PlayResult::Cancelled) return {};
  if (result != PlayResult::Ok || bounds.Empty()) {
    PlayFailed(info);
    return {};
  }
  // Whole units; curves computed a hair beyond a whole unit do not widen the picture.
  constexpr double kSlack = 1e-6;
  const int64_t left = static_cast<int64_t>(std::floor(bounds.xmin + kSlack));
  const int64_t right = static_cast<int64_t>(std::ceil(bounds.xmax - kSlack));
  const int64_t bottom = static_cast<int64_t>(std::floor(bounds.ymin + kSlack));
  const int64_t top = static_cast<int64_t>(std::ceil(bounds.ymax - kSlack));
  const int64_t naturalW = right - left + 1, naturalH = top - bottom + 1;

  // Size: the natural size, scaled down (never up) to the drawing area, keeping proportions.
  const DrawingArea area = CurrentDrawingArea();
  const int64_t areaW = std::clamp<int64_t>(area.width, 1, kMaxPictureSide);
  const int64_t areaH = std::clamp<int64_t>(area.height, 1, kMaxPictureSide);
  int64_t w = naturalW, h = naturalH;
  if (w > areaW || h > areaH) {
    if (naturalW * areaH >= naturalH * areaW) {
      w = areaW;
      h = naturalH * areaW / naturalW;
    } else {
      h = areaH;
      w = naturalW * areaH / naturalH;
    }
  }
  w = std::max<int64_t>(w, 1);  // a hair-thin drawing still gets a pixel
  h = std::max<int64_t>(h, 1);
  if (!CheckPictureSize(w, h, kErrorTitle)) return {};
  Block pixels = AllocatePicture(w, h);
  std::unique_ptr<Canvas> canvas =
      pixels ? CreateCanvas(static_cast<int32_t>(w), static_cast<int32_t>(h)) : nullptr;
  if (!canvas) {
    ReaderError(kErrorTitle, "Couldn't get enough memory in Meta file opening");
    return {};
  }
  red[0] = green[0] = blue[0] = 0;

  // View: the boundary widened by 5 units on each side, fitted uniformly (16.16 fixed point,
  // less one unit) and centred.
  View view;
  view.width = static_cast<int32_t>(w);
  view.height = static_cast<int32_t>(h);
  const int64_t spanW = naturalW + 10, spanH = naturalH + 10;
  const int64_t fixedScale = std::min(w * 65536 / spanW, h * 65536 / spanH) - 1;
  if (fixedScale >= 1) {
    view.scale = fixedScale / 65536.0;
    view.left = static_cast<double>(left) - 5.5;
    view.top = static_cast<double>(top) + 5.5;
    view.offsetX = static_cast<double>((w - static_cast<int64_t>(spanW * view.scale)) / 2);
    view.offsetY = static_cast<double>((h - static_cast<int64_t>(spanH * view.scale)) / 2);
  } else {
    // The drawing is too large for the fixed-point scale: unit for unit from the lower left.
    ReaderAlert("Transform error");
    view.scale = 1;
    view.left = -0.5;
    view.top = static_cast<double>(h) - 0.5;
  }

  canvas->Clear(kWhite);
  SetStatusTitle("Playing MetaFile");
  result = Player(doc, nullptr, canvas.get(), view, budget).Run();
  if (result == PlayResult::Cancelled) return {};
  if (result != PlayResult::Ok) {
    PlayFailed(info);
    return {};
  }

  pixels = CanvasToPicture(*canvas, std::move(pixels), view.width, view.height, red, green, blue,
                           options);
  if (!pixels) {
    if (!LoadCancelled())
      ReaderError(kErrorTitle, "Couldn't get enough memory in Meta file opening");
    return {};
  }
  *width = view.width;
  *height = view.height;
  SetResolutionText(*info, *width, *height);
  return pixels;
}

Block LoadMetaFile(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                   uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info,
                   const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path)) {
    SetText(info->format, "OS2 MetaFile, (%d bytes)", 0);
    SetFileNameText(*info, path);
    LoadFailed(info);
    return {};
  }
  return LoadMetaFileFromSource(src, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
