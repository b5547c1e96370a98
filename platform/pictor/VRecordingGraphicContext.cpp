#include "platform/pictor/VRecordingGraphicContext.h"

#include <cmath>
#include <cstdio>

#include "platform/pictor/VFont.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VTextLayout.h"

namespace nexa {

namespace {

// One log line: a name, then arguments separated by spaces.
class Line {
 public:
  explicit Line(const char* name) : fText(name) {}
  Line& operator<<(GReal v) {
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
      std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(v));
    else {
      std::snprintf(buf, sizeof buf, " %.3f", v);
      std::string s(buf);
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
      fText += s;
      return *this;
    }
    fText += buf;
    return *this;
  }
  Line& operator<<(sLONG v) { return *this << GReal(v); }
  Line& operator<<(bool v) {
    fText += v ? " true" : " false";
    return *this;
  }
  Line& operator<<(const char* word) {
    fText += ' ';
    fText += word;
    return *this;
  }
  Line& operator<<(const VRect& r) { return *this << r.GetX() << r.GetY() << r.GetWidth() << r.GetHeight(); }
  Line& operator<<(const VPoint& p) { return *this << p.GetX() << p.GetY(); }
  Line& operator<<(const VColor& c) {
    VString css;
    c.ToCSSColor(css);
    return *this << css.ToUTF8().c_str();
  }
  Line& Quoted(const VString& text) {
    fText += " \"";
    for (char c : text.ToUTF8()) {
      if (c == '"' || c == '\\') fText += '\\';
      if (c == '\n' || c == '\r') {
        fText += c == '\n' ? "\\n" : "\\r";
        continue;
      }
      fText += c;
    }
    fText += '"';
    return *this;
  }
  Line& operator<<(const VAffineTransform& t) {
    return *this << t.GetScaleX() << t.GetShearY() << t.GetShearX() << t.GetScaleY() << t.GetTranslateX()
                 << t.GetTranslateY();
  }
  Line& operator<<(const VPolygon& p) {
    *this << sLONG(p.GetPointCount());
    for (const VPoint& pt : p.GetPoints()) *this << pt;
    return *this;
  }
  Line& operator<<(const VRegion& r) {
    std::vector<VRect> rects;
    r.GetRects(rects);
    *this << sLONG(rects.size());
    for (const VRect& rect : rects) *this << rect;
    return *this;
  }
  const std::string& Text() const { return fText; }

 private:
  std::string fText;
};

}  // namespace

VRecordingGraphicContext::VRecordingGraphicContext(VGraphicContext* target) {
  if (target)
    fTarget.Set(target);
  else
    fTarget = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
}

std::string VRecordingGraphicContext::GetLog() const {
  std::string out;
  for (const std::string& line : fLines) out += line + "\n";
  return out;
}

void VRecordingGraphicContext::BeginUsingContext(bool noDraw) {
  Log(Line("BeginUsingContext").operator<<(noDraw).Text());
  fTarget->BeginUsingContext(noDraw);
}

void VRecordingGraphicContext::EndUsingContext() {
  Log("EndUsingContext");
  fTarget->EndUsingContext();
}

VDrawSurface* VRecordingGraphicContext::BeginUsingParentContext() {
  Log("BeginUsingParentContext");
  return fTarget->BeginUsingParentContext();
}

void VRecordingGraphicContext::EndUsingParentContext(VDrawSurface* device) {
  Log("EndUsingParentContext");
  fTarget->EndUsingParentContext(device);
}

void VRecordingGraphicContext::SaveContext() {
  Log("SaveContext");
  fTarget->SaveContext();
}

void VRecordingGraphicContext::RestoreContext() {
  Log("RestoreContext");
  fTarget->RestoreContext();
}

void VRecordingGraphicContext::SaveClip() {
  Log("SaveClip");
  fTarget->SaveClip();
}

void VRecordingGraphicContext::RestoreClip() {
  Log("RestoreClip");
  fTarget->RestoreClip();
}

void VRecordingGraphicContext::ClipRect(const VRect& rect, bool addToPrevious, bool intersectToPrevious) {
  Log((Line("ClipRect") << rect).Text());
  fTarget->ClipRect(rect, addToPrevious, intersectToPrevious);
}

void VRecordingGraphicContext::ClipRegion(const VRegion& region, bool addToPrevious, bool intersectToPrevious) {
  Log((Line("ClipRegion") << region).Text());
  fTarget->ClipRegion(region, addToPrevious, intersectToPrevious);
}

void VRecordingGraphicContext::SetTransform(const VAffineTransform& t) {
  Log((Line("SetTransform") << t).Text());
  fTarget->SetTransform(t);
}

void VRecordingGraphicContext::ConcatTransform(const VAffineTransform& t) {
  Log((Line("ConcatTransform") << t).Text());
  fTarget->ConcatTransform(t);
}

void VRecordingGraphicContext::SetFillColor(const VColor& c) {
  Log((Line("SetFillColor") << c).Text());
  fTarget->SetFillColor(c);
}

void VRecordingGraphicContext::SetFillPattern(const VPattern* p) {
  Line line("SetFillPattern");
  if (!p)
    line << "none";
  else if (p->GetKind() == VPattern::kStandard)
    line << sLONG(p->GetPatternStyle());
  else
    line << (p->GetKind() == VPattern::kAxialGradient ? "axial" : "radial");
  Log(line.Text());
  fTarget->SetFillPattern(p);
}

void VRecordingGraphicContext::SetFillRule(FillRuleType rule) {
  Log((Line("SetFillRule") << sLONG(rule)).Text());
  fTarget->SetFillRule(rule);
}

void VRecordingGraphicContext::SetLineColor(const VColor& c) {
  Log((Line("SetLineColor") << c).Text());
  fTarget->SetLineColor(c);
}

void VRecordingGraphicContext::SetLineWidth(GReal width) {
  Log((Line("SetLineWidth") << width).Text());
  fTarget->SetLineWidth(width);
}

void VRecordingGraphicContext::SetLineCap(CapStyle cap) {
  Log((Line("SetLineCap") << sLONG(cap)).Text());
  fTarget->SetLineCap(cap);
}

void VRecordingGraphicContext::SetLineJoin(JoinStyle join) {
  Log((Line("SetLineJoin") << sLONG(join)).Text());
  fTarget->SetLineJoin(join);
}

void VRecordingGraphicContext::SetLineDashPattern(GReal offset, const VLineDashPattern& pattern) {
  Line line("SetLineDashPattern");
  line << offset;
  for (GReal d : pattern.GetDashes()) line << d;
  Log(line.Text());
  fTarget->SetLineDashPattern(offset, pattern);
}

void VRecordingGraphicContext::SetHairline(bool on) {
  Log((Line("SetHairline") << on).Text());
  fTarget->SetHairline(on);
}

void VRecordingGraphicContext::SetAntiAliasing(bool on) {
  Log((Line("SetAntiAliasing") << on).Text());
  fTarget->SetAntiAliasing(on);
}

void VRecordingGraphicContext::SetTransparency(GReal alpha) {
  Log((Line("SetTransparency") << alpha).Text());
  fTarget->SetTransparency(alpha);
}

void VRecordingGraphicContext::SetTextColor(const VColor& c) {
  Log((Line("SetTextColor") << c).Text());
  fTarget->SetTextColor(c);
}

void VRecordingGraphicContext::SetFont(VFont* font, GReal scale) {
  Line line("SetFont");
  if (font)
    line.Quoted(font->GetName()) << sLONG(font->GetFace()) << font->GetSize() << scale;
  else
    line << "none";
  Log(line.Text());
  fTarget->SetFont(font, scale);
}

void VRecordingGraphicContext::SetTextRenderingMode(uLONG mode) {
  Log((Line("SetTextRenderingMode") << sLONG(mode)).Text());
  fTarget->SetTextRenderingMode(mode);
}

void VRecordingGraphicContext::SetTextPosTo(const VPoint& pos) {
  Log((Line("SetTextPosTo") << pos).Text());
  fTarget->SetTextPosTo(pos);
}

void VRecordingGraphicContext::FillRect(const VRect& r) {
  Log((Line("FillRect") << r).Text());
  fTarget->FillRect(r);
}

void VRecordingGraphicContext::FrameRect(const VRect& r) {
  Log((Line("FrameRect") << r).Text());
  fTarget->FrameRect(r);
}

void VRecordingGraphicContext::EraseRect(const VRect& r) {
  Log((Line("EraseRect") << r).Text());
  fTarget->EraseRect(r);
}

void VRecordingGraphicContext::FillOval(const VRect& r) {
  Log((Line("FillOval") << r).Text());
  fTarget->FillOval(r);
}

void VRecordingGraphicContext::FrameOval(const VRect& r) {
  Log((Line("FrameOval") << r).Text());
  fTarget->FrameOval(r);
}

void VRecordingGraphicContext::FillRoundRect(const VRect& r, GReal rx, GReal ry) {
  Log((Line("FillRoundRect") << r << rx << ry).Text());
  fTarget->FillRoundRect(r, rx, ry);
}

void VRecordingGraphicContext::FrameRoundRect(const VRect& r, GReal rx, GReal ry) {
  Log((Line("FrameRoundRect") << r << rx << ry).Text());
  fTarget->FrameRoundRect(r, rx, ry);
}

void VRecordingGraphicContext::DrawLine(GReal x1, GReal y1, GReal x2, GReal y2) {
  Log((Line("DrawLine") << x1 << y1 << x2 << y2).Text());
  fTarget->DrawLine(x1, y1, x2, y2);
}

void VRecordingGraphicContext::DrawLines(const VPolygon& p) {
  Log((Line("DrawLines") << p).Text());
  fTarget->DrawLines(p);
}

void VRecordingGraphicContext::FillPolygon(const VPolygon& p) {
  Log((Line("FillPolygon") << p).Text());
  fTarget->FillPolygon(p);
}

void VRecordingGraphicContext::FramePolygon(const VPolygon& p) {
  Log((Line("FramePolygon") << p).Text());
  fTarget->FramePolygon(p);
}

void VRecordingGraphicContext::FillRegion(const VRegion& r) {
  Log((Line("FillRegion") << r).Text());
  fTarget->FillRegion(r);
}

void VRecordingGraphicContext::FrameRegion(const VRegion& r) {
  Log((Line("FrameRegion") << r).Text());
  fTarget->FrameRegion(r);
}

void VRecordingGraphicContext::QDFillRect(const VRect& r) {
  Log((Line("QDFillRect") << r).Text());
  fTarget->QDFillRect(r);
}

void VRecordingGraphicContext::QDFrameRect(const VRect& r) {
  Log((Line("QDFrameRect") << r).Text());
  fTarget->QDFrameRect(r);
}

void VRecordingGraphicContext::QDFillRoundRect(const VRect& r, GReal rx, GReal ry) {
  Log((Line("QDFillRoundRect") << r << rx << ry).Text());
  fTarget->QDFillRoundRect(r, rx, ry);
}

void VRecordingGraphicContext::QDFrameRoundRect(const VRect& r, GReal rx, GReal ry) {
  Log((Line("QDFrameRoundRect") << r << rx << ry).Text());
  fTarget->QDFrameRoundRect(r, rx, ry);
}

void VRecordingGraphicContext::QDFillOval(const VRect& r) {
  Log((Line("QDFillOval") << r).Text());
  fTarget->QDFillOval(r);
}

void VRecordingGraphicContext::QDFrameOval(const VRect& r) {
  Log((Line("QDFrameOval") << r).Text());
  fTarget->QDFrameOval(r);
}

void VRecordingGraphicContext::QDDrawLine(GReal x1, GReal y1, GReal x2, GReal y2) {
  Log((Line("QDDrawLine") << x1 << y1 << x2 << y2).Text());
  fTarget->QDDrawLine(x1, y1, x2, y2);
}

void VRecordingGraphicContext::DrawText(const VString& text, const VPoint& baseline, uLONG layoutMode) {
  Log((Line("DrawText").Quoted(text) << baseline << sLONG(layoutMode)).Text());
  fTarget->DrawText(text, baseline, layoutMode);
}

void VRecordingGraphicContext::DrawTextBox(const VString& text, AlignStyle hAlign, AlignStyle vAlign, const VRect& box,
                                           uLONG layoutMode) {
  Log((Line("DrawTextBox").Quoted(text) << sLONG(hAlign) << sLONG(vAlign) << box << sLONG(layoutMode)).Text());
  fTarget->DrawTextBox(text, hAlign, vAlign, box, layoutMode);
}

void VRecordingGraphicContext::DrawTextLayout(VTextLayout* layout, const VPoint& topLeft) {
  Line line("DrawTextLayout");
  if (layout) line.Quoted(layout->GetText());
  Log((line << topLeft).Text());
  fTarget->DrawTextLayout(layout, topLeft);
}

VError VRecordingGraphicContext::DrawPictureData(const VPictureData* data, const VRect& rect,
                                                 const VPictureDrawSettings_Base* settings) {
  Line line("DrawPictureData");
  if (data)
    line << data->GetIdentifier().ToUTF8().c_str() << sLONG(data->GetWidth()) << sLONG(data->GetHeight());
  else
    line << "none";
  line << rect << sLONG(settings ? settings->GetScaleMode() : sWORD(PM_SCALE_TO_FIT));
  Log(line.Text());
  return fTarget->DrawPictureData(data, rect, settings);
}

void VRecordingGraphicContext::CopyContentTo(VGraphicContext* dest, const VRect* srcBounds, const VRect* destBounds,
                                             TransferMode mode, const VRegion* mask) {
  Line line("CopyContentTo");
  if (srcBounds) line << *srcBounds;
  if (destBounds) line << "to" << *destBounds;
  Log((line << sLONG(mode)).Text());
  fTarget->CopyContentTo(dest == this ? fTarget.Get() : dest, srcBounds, destBounds, mode, mask);
}

}  // namespace nexa
