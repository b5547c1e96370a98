#include "platform/fenestra/VToolTipsManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fenestra/VView.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

constexpr GReal kPadding = 4;
constexpr GReal kLineHeight = 15;

VFont* RetainTipFont() { return VFont::RetainFont(VString("Arial"), 0, 11); }

std::vector<VString> SplitLines(const VString& text) {
  std::vector<VString> lines;
  std::string utf8 = text.ToUTF8(), line;
  for (char c : utf8) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(VString(line.c_str()));
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line end adds no empty line.
  if (!line.empty() || lines.empty()) lines.push_back(VString(line.c_str()));
  return lines;
}

class VTipView : public VFrame {
 public:
  VTipView(const VRect& bounds, std::vector<VString> lines) : VFrame(bounds), fLines(std::move(lines)) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
    gc->SetFillColor(VColor(118, 118, 118));
    gc->FillRect(VRect(0, 0, w, h));
    gc->SetFillColor(VColor(255, 255, 225));
    gc->FillRect(VRect(1, 1, w - 2, h - 2));
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainTipFont());
    gc->SetFont(font.Get());
    gc->SetTextColor(VColor(0, 0, 0));
    for (size_t i = 0; i < fLines.size(); ++i)
      gc->DrawTextBox(fLines[i], AL_LEFT, AL_CENTER, VRect(kPadding, kPadding + GReal(i) * kLineHeight, w - 2 * kPadding, kLineHeight));
  }

 private:
  std::vector<VString> fLines;
};

struct TipState {
  VWindow window;
  VString text;
  VRect area;  // global
  uLONG8 shownAt = 0;
};

TipState& Tip() {
  static TipState state;
  return state;
}

}  // namespace

void VToolTipsManager::CreateTip(const VWindow& window, const VString& text, const VRect& area, bool noPoint, sLONG x,
                                 sLONG y) {
  VPoint corner = area.GetTopLeft();
  window.LocalToGlobal(corner);
  VPoint at(x, y);
  window.LocalToGlobal(at);
  CreateTipWithGlobalCoords(window, text, VRect(corner.GetX(), corner.GetY(), area.GetWidth(), area.GetHeight()), noPoint,
                            sLONG(at.GetX()), sLONG(at.GetY()));
}

void VToolTipsManager::CreateTipWithGlobalCoords(const VWindow& window, const VString& text, const VRect& globalArea,
                                                 bool noPoint, sLONG x, sLONG y) {
  CloseTip();
  IWindowServer* server = GetWindowServer();
  if (!server || text.IsEmpty()) return;
  const std::vector<VString> lines = SplitLines(text);
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainTipFont());
  VFontMetrics metrics(font.Get());
  GReal width = 0;
  for (const VString& line : lines) width = std::max(width, metrics.GetTextWidth(line));
  const VRect size(0, 0, std::ceil(width) + 2 * kPadding + 2, GReal(lines.size()) * kLineHeight + 2 * kPadding);
  VPoint at(x, y);
  if (noPoint) {
    at = server->GetPointerPosition();
    at.Offset(0, kOffsetBelowMouse);
  }
  VRect bounds(at.GetX(), at.GetY(), size.GetWidth(), size.GetHeight());
  std::vector<VRect> screens;
  server->GetScreenBounds(screens);
  for (const VRect& screen : screens) {
    if (!screen.HitTest(at)) continue;
    // Kept on the screen; with no room below it goes above the mouse.
    if (bounds.GetRight() > screen.GetRight()) bounds.SetX(std::max(screen.GetX(), screen.GetRight() - bounds.GetWidth()));
    if (bounds.GetBottom() > screen.GetBottom())
      bounds.SetY(std::max(screen.GetY(), at.GetY() - (noPoint ? 2 * kOffsetBelowMouse : 0) - bounds.GetHeight()));
    break;
  }
  TipState& tip = Tip();
  tip.window = VWindow::Create(EWindowKind::Tooltip, bounds, VString("tip"), window);
  if (tip.window.IsNull()) return;
  tip.window.GetContentView()->AddChild(VRefPtr<VTipView>::Adopt(new VTipView(size, lines)).Get());
  tip.window.Show();
  tip.text = text;
  tip.area = globalArea;
  tip.shownAt = VSystem::GetMilliseconds();
}

void VToolTipsManager::CloseTip() {
  TipState& tip = Tip();
  VWindow window = tip.window;
  tip.window = VWindow();
  tip.text = VString();
  if (!window.IsNull()) window.Close();
}

bool VToolTipsManager::IsTipShown() { return !Tip().window.IsNull(); }
VWindow VToolTipsManager::GetTipWindow() { return Tip().window; }
VString VToolTipsManager::GetTipText() { return Tip().text; }

void VToolTipsManager::ProcessEvent(VEvent* event) {
  TipState& tip = Tip();
  if (tip.window.IsNull()) return;
  if (!event) {
    if (VSystem::GetMilliseconds() - tip.shownAt >= kAutoCloseMs) CloseTip();
    return;
  }
  switch (event->GetKind()) {
    case kEventMouseMoved: {
      const auto* mouse = static_cast<VMouseEvent*>(event);
      if (!tip.area.HitTest(mouse->GetGlobalPosition())) CloseTip();
      return;
    }
    case kEventMouseDown:
    case kEventMouseWheel:
    case kEventKeyDown:
      CloseTip();
      return;
    default:
      return;
  }
}

}  // namespace nexa
