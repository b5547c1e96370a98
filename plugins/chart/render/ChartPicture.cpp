#include "plugins/chart/render/ChartPicture.h"

#include <algorithm>
#include <cmath>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/document/ChartTextStyle.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

using namespace vuzorere;

std::pair<int32_t, int32_t> DocumentOrigin(const ChartDocument& d) {
  const auto e = d.Extent();
  const int64_t left = int64_t(e[1]) + GetAt<int32_t>(d.rec.data(), doc::kRulerOriginH);
  const int64_t top = int64_t(e[0]) - GetAt<int32_t>(d.rec.data(), doc::kRulerOriginV);
  return {int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX))};
}

namespace {
int16_t ToPixelH(const ChartDocument& d, int32_t x) {
  return QDClamp16((int64_t(x) - DocumentOrigin(d).first) / 1024);
}
int16_t ToPixelV(const ChartDocument& d, int32_t y) {
  return QDClamp16((int64_t(DocumentOrigin(d).second) - y) / 1024);
}

// Applies pen or fill attributes: false when they draw nothing.
bool Apply(QDPort& port, const uint8_t* attributes, bool pen) {
  if (attributes[0] == 0) return false;
  port.PenNormal();
  port.PenPat(StylePattern(attributes));
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(attributes, 2)));
  if (pen) {
    const int w = std::max(1, (std::abs(int(GetAt<int16_t>(attributes, 14))) + 512) >> 10);
    port.PenSize(int16_t(std::min(w, 100)), int16_t(std::min(w, 100)));
  }
  return true;
}
}  // namespace

QDPattern StylePattern(const uint8_t* attributes) {
  if (attributes[0] == 1) return GetAt<int16_t>(attributes, 6) != 0 ? kPatternBlack : kPatternWhite;
  QDPattern p;
  std::memcpy(p.rows, attributes + 6, 8);
  return p;
}

QDRect ObjectPixelRect(const ChartDocument& d, const ChartObject& o) {
  const auto b = o.Bounds();
  QDRect r{ToPixelV(d, b[0]), ToPixelH(d, b[1]), ToPixelV(d, b[2]), ToPixelH(d, b[3])};
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left > r.right) std::swap(r.left, r.right);
  return r;
}

void DrawObject(QDPort& port, const ChartDocument& d, ChartObject& o) {
  if (GetAt<uint16_t>(o.rec.data(), 2) & 0x8000) return;  // deleted
  const QDRect r = ObjectPixelRect(d, o);
  const uint8_t* p = o.rec.data();
  switch (o.Kind()) {
    case kGraph:
      if (o.graph) DrawGraph(port, *o.graph, r.left, r.top);
      break;
    case kRectangle: {
      const int32_t corner = GetAt<int32_t>(p, 60) / 1024;
      if (Apply(port, p + 46, false)) {
        if (corner > 0) port.PaintRoundRect(r, QDClamp16(corner), QDClamp16(corner));
        else port.PaintRect(r);
      }
      if (Apply(port, p + 30, true)) {
        if (corner > 0) port.FrameRoundRect(r, QDClamp16(corner), QDClamp16(corner));
        else port.FrameRect(r);
      }
      break;
    }
    case kOval: {
      const int16_t start = GetAt<int16_t>(p, 76), arc = GetAt<int16_t>(p, 78);
      const bool whole = arc == 0 || std::abs(arc) >= 360;
      if (Apply(port, p + 46, false)) whole ? port.PaintOval(r) : port.PaintArc(r, start, arc);
      if (Apply(port, p + 30, true)) whole ? port.FrameOval(r) : port.FrameArc(r, start, arc);
      break;
    }
    case kLine:
      if (Apply(port, p + 30, true)) {
        port.MoveTo(ToPixelH(d, GetAt<int32_t>(p, 52)), ToPixelV(d, GetAt<int32_t>(p, 48)));
        port.LineTo(ToPixelH(d, GetAt<int32_t>(p, 60)), ToPixelV(d, GetAt<int32_t>(p, 56)));
      }
      break;
    case kPolygon: {
      std::vector<QDPoint> points;
      for (const auto& pt : o.points) points.push_back(QDPoint{ToPixelV(d, pt[0]), ToPixelH(d, pt[1])});
      if (points.size() < 2) break;
      if (Apply(port, p + 46, false)) port.PaintPoly(points);
      if (Apply(port, p + 30, true)) port.FramePoly(points);
      break;
    }
    case kText: {
      if (!o.text.chars.present || o.text.chars.bytes.empty()) break;
      port.PenNormal();
      const TextStyle style = TextStyleOf(o.text);
      port.RGBForeColor(ColorFromPacked(style.colour));
      port.TextFont(style.font);
      port.TextSize(std::clamp<int16_t>(style.size, 1, 500));
      port.TextFace(uint8_t(style.face));
      port.TextTurns(0);
      const QDFontInfo info = port.GetFontInfo();
      // One line per carriage return, clipped to the frame.
      const QDRect saved = port.GetClip();
      port.ClipRect(r);
      int32_t baseline = r.top + info.ascent;
      const std::string text = BlockText(o.text.chars);
      size_t start = 0;
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        const std::string line = text.substr(start, i - start);
        const int32_t width = port.TextWidth(line);
        const int32_t h = style.justification == 1    ? r.left + (r.Width() - width) / 2
                          : style.justification == -1 ? r.right - 2 - width
                                                      : r.left + 2;
        port.MoveTo(QDClamp16(h), QDClamp16(baseline));
        port.DrawString(line);
        baseline += info.ascent + info.descent + info.leading;
        start = i + 1;
      }
      saved.IsEmpty() ? port.NoClip() : port.ClipRect(saved);
      break;
    }
    case kPicture: {
      QDPicture picture;
      if (o.picture.present && picture.Parse(o.picture.bytes.data(), o.picture.bytes.size()))
        port.DrawPicture(picture, r.left, r.top);
      else {
        port.PenNormal();
        port.RGBForeColor(kColorBlack);
        port.FrameRect(r);
      }
      break;
    }
    case kGroup:
      port.PicComment(140);
      for (auto& m : o.members) DrawObject(port, d, *m);
      port.PicComment(141);
      break;
    default: break;
  }
}

std::unique_ptr<QDPicture> SelectionPicture(const ChartDocument& d, const std::vector<ChartObject*>& objects) {
  QDRect frame;
  for (ChartObject* o : objects) frame = QDUnionRect(frame, ObjectPixelRect(d, *o));
  return FramePicture(d, objects, frame);
}

std::unique_ptr<QDPicture> FramePicture(const ChartDocument& d, const std::vector<ChartObject*>& objects,
                                        const QDRect& frame) {
  QDPort port;
  port.OpenPicture(frame);
  for (ChartObject* o : objects) DrawObject(port, d, *o);
  return port.ClosePicture();
}

}  // namespace qzchart
