#include "platform/vuzorere/quickdraw/QDPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vuzorere {

namespace {

constexpr uint32_t kTag = 0x5A514F50;  // 'ZQOP'
constexpr size_t kHeader = 2 + 8 + 4 + 4;
// The most a stored picture may hold; larger counts are refused before allocating.
constexpr uint64_t kMaxItems = 1u << 24;

class Out {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    fBytes.insert(fBytes.end(), b, b + n);
  }
  template <class T>
  void Num(T v) { Bytes(&v, sizeof v); }
  void Rect(const QDRect& r) { Num(r.top); Num(r.left); Num(r.bottom); Num(r.right); }
  void Color(const QDColor& c) { Num(c.red); Num(c.green); Num(c.blue); }
  std::vector<uint8_t> fBytes;
};

class In {
 public:
  In(const uint8_t* p, size_t n) : fP(p), fLeft(n) {}
  bool Bytes(void* out, size_t n) {
    if (!fOk || n > fLeft) return fOk = false;
    std::memcpy(out, fP, n);
    fP += n;
    fLeft -= n;
    return true;
  }
  template <class T>
  T Num() {
    T v{};
    Bytes(&v, sizeof v);
    return v;
  }
  QDRect Rect() {
    QDRect r;
    r.top = Num<int16_t>(); r.left = Num<int16_t>(); r.bottom = Num<int16_t>(); r.right = Num<int16_t>();
    return r;
  }
  QDColor Color() {
    QDColor c;
    c.red = Num<uint16_t>(); c.green = Num<uint16_t>(); c.blue = Num<uint16_t>();
    return c;
  }
  // A count of items of itemSize bytes each that the bytes left can hold.
  bool Count(uint32_t n, size_t itemSize) {
    if (!fOk || n > kMaxItems || uint64_t(n) * itemSize > fLeft) return fOk = false;
    return true;
  }
  bool ok() const { return fOk; }
  size_t left() const { return fLeft; }

 private:
  const uint8_t* fP;
  size_t fLeft;
  bool fOk = true;
};

const char* ShapeName(QDShape s) {
  static const char* names[] = {"line", "rect", "roundrect", "oval", "arc", "poly", "region", "text", "comment"};
  return names[size_t(s)];
}
const char* VerbName(QDVerb v) {
  static const char* names[] = {"frame", "paint", "erase", "invert", "fill"};
  return names[size_t(v)];
}

}  // namespace

std::vector<uint8_t> QDPicture::Serialize() const {
  Out o;
  o.Num(int16_t(0));
  o.Rect(frame);
  o.Num(kTag);
  o.Num(uint32_t(ops.size()));
  for (const QDOp& op : ops) {
    o.Num(uint8_t(op.shape));
    o.Num(uint8_t(op.verb));
    o.Num(op.mode);
    o.Num(op.face);
    o.Bytes(op.pattern.rows, 8);
    o.Color(op.fore);
    o.Color(op.back);
    o.Num(op.penSize.v);
    o.Num(op.penSize.h);
    o.Rect(op.rect);
    o.Num(op.a);
    o.Num(op.b);
    o.Rect(op.clip);
    o.Num(op.font);
    o.Num(op.size);
    o.Num(op.turns);
    o.Num(uint8_t(0));
    o.Num(uint32_t(op.points.size()));
    for (const QDPoint& p : op.points) { o.Num(p.v); o.Num(p.h); }
    o.Num(uint32_t(op.rects.size()));
    for (const QDRect& r : op.rects) o.Rect(r);
    o.Num(uint32_t(op.text.size()));
    o.Bytes(op.text.data(), op.text.size());
  }
  const uint16_t size16 = uint16_t(o.fBytes.size() & 0xFFFF);
  std::memcpy(o.fBytes.data(), &size16, 2);
  return std::move(o.fBytes);
}

bool QDPicture::IsPicture(const uint8_t* data, size_t size) {
  if (!data || size < kHeader) return false;
  uint32_t tag;
  std::memcpy(&tag, data + 10, 4);
  return tag == kTag;
}

bool QDPicture::Parse(const uint8_t* data, size_t size) {
  *this = QDPicture();
  if (!IsPicture(data, size)) return false;
  In in(data, size);
  in.Num<int16_t>();
  QDPicture p;
  p.frame = in.Rect();
  in.Num<uint32_t>();
  const uint32_t count = in.Num<uint32_t>();
  // Every operation takes at least its fixed part.
  constexpr size_t kFixed = 4 + 8 + 12 + 4 + 8 + 4 + 8 + 4 + 2 + 12;
  if (!in.Count(count, kFixed)) return false;
  p.ops.reserve(count);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    QDOp op;
    const uint8_t shape = in.Num<uint8_t>(), verb = in.Num<uint8_t>();
    if (shape > uint8_t(QDShape::kComment) || verb > uint8_t(QDVerb::kFill)) return false;
    op.shape = QDShape(shape);
    op.verb = QDVerb(verb);
    op.mode = in.Num<uint8_t>();
    op.face = in.Num<uint8_t>();
    in.Bytes(op.pattern.rows, 8);
    op.fore = in.Color();
    op.back = in.Color();
    op.penSize.v = in.Num<int16_t>();
    op.penSize.h = in.Num<int16_t>();
    op.rect = in.Rect();
    op.a = in.Num<int16_t>();
    op.b = in.Num<int16_t>();
    op.clip = in.Rect();
    op.font = in.Num<int16_t>();
    op.size = in.Num<int16_t>();
    op.turns = in.Num<uint8_t>();
    in.Num<uint8_t>();
    const uint32_t points = in.Num<uint32_t>();
    if (!in.Count(points, 4)) return false;
    op.points.resize(points);
    for (QDPoint& pt : op.points) { pt.v = in.Num<int16_t>(); pt.h = in.Num<int16_t>(); }
    const uint32_t rects = in.Num<uint32_t>();
    if (!in.Count(rects, 8)) return false;
    op.rects.resize(rects);
    for (QDRect& r : op.rects) r = in.Rect();
    const uint32_t text = in.Num<uint32_t>();
    if (!in.Count(text, 1)) return false;
    op.text.resize(text);
    in.Bytes(op.text.data(), text);
    p.ops.push_back(std::move(op));
  }
  if (!in.ok()) return false;
  *this = std::move(p);
  return true;
}

std::string QDPicture::Describe() const {
  std::string s;
  char line[512];
  std::snprintf(line, sizeof line, "frame %d %d %d %d\n", frame.top, frame.left, frame.bottom, frame.right);
  s += line;
  for (const QDOp& op : ops) {
    std::snprintf(line, sizeof line, "%s %s rect %d %d %d %d", VerbName(op.verb), ShapeName(op.shape), op.rect.top,
                  op.rect.left, op.rect.bottom, op.rect.right);
    s += line;
    if (op.shape == QDShape::kArc || op.shape == QDShape::kRoundRect || op.shape == QDShape::kComment) {
      std::snprintf(line, sizeof line, " ab %d %d", op.a, op.b);
      s += line;
    }
    if (op.shape != QDShape::kComment) {
      std::snprintf(line, sizeof line, " mode %d pat %02x%02x%02x%02x%02x%02x%02x%02x fore %04x%04x%04x back %04x%04x%04x",
                    op.mode, op.pattern.rows[0], op.pattern.rows[1], op.pattern.rows[2], op.pattern.rows[3],
                    op.pattern.rows[4], op.pattern.rows[5], op.pattern.rows[6], op.pattern.rows[7], op.fore.red,
                    op.fore.green, op.fore.blue, op.back.red, op.back.green, op.back.blue);
      s += line;
      if (op.shape != QDShape::kText) {
        std::snprintf(line, sizeof line, " pen %dx%d", op.penSize.h, op.penSize.v);
        s += line;
      }
    }
    if (!op.clip.IsEmpty()) {
      std::snprintf(line, sizeof line, " clip %d %d %d %d", op.clip.top, op.clip.left, op.clip.bottom, op.clip.right);
      s += line;
    }
    if (!op.points.empty()) {
      s += " points";
      for (const QDPoint& p : op.points) {
        std::snprintf(line, sizeof line, " %d,%d", p.h, p.v);
        s += line;
      }
    }
    for (const QDRect& r : op.rects) {
      std::snprintf(line, sizeof line, " [%d %d %d %d]", r.top, r.left, r.bottom, r.right);
      s += line;
    }
    if (op.shape == QDShape::kText) {
      std::snprintf(line, sizeof line, " font %d size %d face %d turns %d \"", op.font, op.size, op.face, op.turns);
      s += line;
      s += op.text;
      s += "\"";
    }
    s += "\n";
  }
  return s;
}

void QDPicture::Offset(int32_t dh, int32_t dv) {
  auto move = [&](QDRect& r) {
    if (r.IsEmpty() && r == QDRect{}) return;
    r.top = QDClamp16(int32_t(r.top) + dv);
    r.bottom = QDClamp16(int32_t(r.bottom) + dv);
    r.left = QDClamp16(int32_t(r.left) + dh);
    r.right = QDClamp16(int32_t(r.right) + dh);
  };
  move(frame);
  for (QDOp& op : ops) {
    move(op.rect);
    move(op.clip);
    for (QDRect& r : op.rects) move(r);
    for (QDPoint& p : op.points) {
      p.h = QDClamp16(int32_t(p.h) + dh);
      p.v = QDClamp16(int32_t(p.v) + dv);
    }
  }
}

void QDPicture::MapInto(const QDRect& dest) {
  const int32_t fw = frame.Width(), fh = frame.Height();
  if (fw <= 0 || fh <= 0) return;
  const double sx = double(dest.Width()) / fw, sy = double(dest.Height()) / fh;
  const QDRect from = frame;
  auto h = [&](int32_t x) { return QDClamp16(int32_t(std::lround(dest.left + (x - from.left) * sx))); };
  auto v = [&](int32_t y) { return QDClamp16(int32_t(std::lround(dest.top + (y - from.top) * sy))); };
  auto size = [](int16_t n, double s) {
    return n <= 0 ? n : QDClamp16(std::max<int32_t>(1, int32_t(std::lround(n * s))));
  };
  auto map = [&](QDRect& r) {
    if (r.IsEmpty() && r == QDRect{}) return;
    r = QDRect{v(r.top), h(r.left), v(r.bottom), h(r.right)};
  };
  for (QDOp& op : ops) {
    map(op.rect);
    map(op.clip);
    for (QDRect& r : op.rects) map(r);
    for (QDPoint& p : op.points) p = QDPoint{v(p.v), h(p.h)};
    op.penSize = QDPoint{size(op.penSize.v, sy), size(op.penSize.h, sx)};
    if (op.shape == QDShape::kRoundRect) op.a = size(op.a, sx), op.b = size(op.b, sy);
    if (op.shape == QDShape::kText) op.size = size(op.size > 0 ? op.size : 12, op.turns % 2 ? sx : sy);
  }
  frame = dest;
}

}  // namespace vuzorere
