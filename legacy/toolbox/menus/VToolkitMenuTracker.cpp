#include "legacy/toolbox/menus/VToolkitMenuTracker.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fenestra/VMenu.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

// Windows-1252 texts of the native menus, as the toolkit's UTF-8 (the C1 range taken as Latin-1).
nexa::VString FromAnsi(const std::string& ansi) {
  std::u16string units;
  for (unsigned char c : ansi) units.push_back(char16_t(c));
  return nexa::VString(std::u16string_view(units));
}

class OwnerDrawnItem : public nexa::IMenuItemOwnerDraw {
 public:
  OwnerDrawnItem(win32::IMenuOwner* owner, win32::HMENU popup, uintptr_t data) : fOwner(owner), fPopup(popup), fData(data) {}
  void Measure(nexa::GReal& width, nexa::GReal& height) override {
    int w = 0, h = 0;
    fOwner->MeasureItem(fData, w, h);
    // The system's check mark column comes back.
    width = w + win32::GetSystemMetrics(win32::SM_CXMENUCHECK);
    height = h;
  }
  void Draw(nexa::VGraphicContext* gc, const nexa::VRect& rect, bool highlighted) override {
    nexa::VAffineTransform transform;
    gc->GetNativeTransform(transform);
    nexa::VDrawSurface* surface = gc->BeginUsingParentContext();
    if (!surface) return;
    const nexa::VPoint corner = transform.TransformPoint(nexa::VPoint(rect.GetX(), rect.GetY()));
    if (win32::HDC dc = win32::CreateSurfaceDC(surface)) {
      win32::SetViewportOrgEx(dc, int(corner.GetX()), int(corner.GetY()), nullptr);
      fOwner->DrawItem(fData, dc, 0, 0, int(rect.GetWidth()), int(rect.GetHeight()), highlighted);
      win32::DeleteDC(dc);
    }
    gc->EndUsingParentContext(surface);
  }
  bool Idle(const nexa::VPoint& local, const nexa::VRect& rect, bool inside) override {
    if (!inside && !fWasInside) return false;
    fWasInside = inside;
    fOwner->EnterIdle(fPopup, nullptr, int(rect.GetWidth()), int(rect.GetHeight()), int(local.GetX()), int(local.GetY()), inside);
    return true;
  }

 private:
  win32::IMenuOwner* fOwner;
  win32::HMENU fPopup;
  uintptr_t fData;
  bool fWasInside = false;
};

struct Conversion {
  win32::IMenuOwner* owner;
  std::map<const nexa::VMenuItem*, win32::UINT> identifiers;
  std::vector<std::unique_ptr<OwnerDrawnItem>> drawers;
};

nexa::VRefPtr<nexa::VMenu> Convert(win32::HMENU menu, Conversion& conversion) {
  nexa::VRefPtr<nexa::VMenu> out = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu);
  for (int p = 0; p < win32::GetMenuItemCount(menu); ++p) {
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_TYPE | win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_SUBMENU | win32::MIIM_DATA;
    if (!win32::GetMenuItemInfoA(menu, win32::UINT(p), true, &info)) continue;
    if (info.fType & win32::MFT_SEPARATOR) {
      out->AppendSeparator();
      continue;
    }
    nexa::VMenuItem* item = nullptr;
    std::string text = info.dwTypeData ? info.dwTypeData : "";
    // The shortcut after a tab is the owner's business; the toolkit shows its own.
    if (size_t tab = text.find('\t'); tab != std::string::npos) text.resize(tab);
    if (info.hSubMenu) {
      nexa::VRefPtr<nexa::VMenu> sub = Convert(info.hSubMenu, conversion);
      item = out->AppendSubMenu(FromAnsi(text), sub.Get());
    } else {
      item = out->AppendItem(FromAnsi(text));
    }
    if ((info.fType & win32::MFT_OWNERDRAW) && conversion.owner) {
      conversion.drawers.push_back(std::make_unique<OwnerDrawnItem>(conversion.owner, menu, info.dwItemData));
      item->SetOwnerDraw(conversion.drawers.back().get());
    }
    item->SetEnabled((info.fState & win32::MFS_GRAYED) == 0);
    item->SetChecked((info.fState & win32::MFS_CHECKED) != 0);
    conversion.identifiers[item] = info.wID;
  }
  return out;
}

VToolkitMenuTracker* gInstalled = nullptr;

}  // namespace

win32::UINT VToolkitMenuTracker::Track(win32::HMENU menu, win32::UINT, int x, int y, win32::IMenuOwner* owner) {
  if (!nexa::GetWindowServer()) return 0;
  Conversion conversion{owner, {}, {}};
  nexa::VRefPtr<nexa::VMenu> shown = Convert(menu, conversion);
  nexa::VRefPtr<nexa::VMenuItem> chosen = shown->TrackPopup(nexa::VPoint(x, y), nexa::WindowID(0), false);
  const auto it = chosen ? conversion.identifiers.find(chosen.Get()) : conversion.identifiers.end();
  return it == conversion.identifiers.end() ? 0 : it->second;
}

void VToolkitMenuTracker::InstallUnlessSet() {
  if (win32::GetMenuTracker()) return;
  static VToolkitMenuTracker tracker;
  gInstalled = &tracker;
  win32::SetMenuTracker(&tracker);
}

void VToolkitMenuTracker::Uninstall() {
  if (gInstalled && win32::GetMenuTracker() == gInstalled) win32::SetMenuTracker(nullptr);
  gInstalled = nullptr;
}

}  // namespace oldbox
