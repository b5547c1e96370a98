#include "WinsysTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fundus/VSystem.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

void X11ServerTest::SetUp() {
  const char* enabled = std::getenv("QZ_X11_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server (run through scripts/with-xvfb)";
  std::string problem;
  fX11 = VX11WindowServer::Open(std::string(), &problem);
  ASSERT_TRUE(fX11) << problem;
}

void DrawTestScene(VDrawSurface* surface) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface));
  gc->BeginUsingContext();
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, surface->GetPixelWidth(), surface->GetPixelHeight()));
  gc->SetFillColor(VColor(220, 30, 30));
  gc->FillRect(VRect(10, 10, 60, 30));
  gc->SetFillColor(VColor(20, 40, 200));
  gc->FillOval(VRect(80, 10, 50, 50));
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Sans"), 0, 14));
  gc->SetFont(font.Get());
  gc->SetTextColor(VColor(0, 0, 0));
  gc->DrawText(VString("Qz héllo €"), VPoint(10, 85));
  gc->EndUsingContext();
  surface->AddDamage(VRect(0, 0, surface->GetPixelWidth(), surface->GetPixelHeight()));
}

std::vector<WSEvent> CollectEvents(IWindowServer& server, size_t count, sLONG waitMs,
                                   const std::vector<EWSEventType>& kinds) {
  std::vector<WSEvent> out;
  const uLONG8 end = VSystem::GetMilliseconds() + uLONG8(waitMs);
  while (out.size() < count) {
    const uLONG8 now = VSystem::GetMilliseconds();
    WSEvent e;
    if (!server.WaitEvent(e, now >= end ? 0 : sLONG(std::min<uLONG8>(end - now, 100)))) {
      if (now >= end) break;
      continue;
    }
    if (kinds.empty() || std::find(kinds.begin(), kinds.end(), e.type) != kinds.end()) out.push_back(e);
  }
  return out;
}

std::string DescribeEvent(const WSEvent& e) {
  static const char* const names[] = {"MouseDown", "MouseUp", "MouseMove", "MouseEnter", "MouseLeave", "Wheel",
                                      "KeyDown", "KeyUp", "CloseRequest", "Resized", "Activated", "Deactivated"};
  std::string s = names[int(e.type)];
  s += " at " + std::to_string(e.x) + "," + std::to_string(e.y) + " button " + std::to_string(e.button) +
       " clicks " + std::to_string(e.clickCount) + " mods " + std::to_string(e.modifiers) + " key " +
       std::to_string(e.keyCode) + " text '" + e.text + "' wheel " + std::to_string(e.wheelY);
  return s;
}

}  // namespace nexa
