#include "plugins/host/VQzExternalAreaWindow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "plugins/host/PluginHostTracking.h"
#include "plugins/host/VQzPluginArea.h"
#include "plugins/host/VQzPluginHost.h"

using namespace nexa;

namespace {

constexpr sLONG kFixedWidthBit = 0x1000, kOption200Bit = 0x8000, kOption400Bit = 0x10000;

// Pixels no plug-in draws: the area is opaque, drawn over white.
constexpr uint32_t kNoTransparency = 0xFF000000u;

uint16_t ModifiersOf(const VMouseEvent* event) {
  if (!event) return 0;
  const uLONG m = event->GetModifiers();
  return uint16_t(((m & kWSModShift) ? QZ_AREA_MOD_SHIFT : 0) | ((m & kWSModControl) ? QZ_AREA_MOD_CONTROL : 0) |
                  (event->GetClickCount() >= 2 ? QZ_AREA_MOD_DOUBLE_CLICK : 0) |
                  (event->IsRightButton() ? QZ_AREA_MOD_RIGHT_BUTTON : 0));
}

// The window's content: the area, filling it.
class VExternalAreaFrame : public VUserFrame {
 public:
  VExternalAreaFrame(std::unique_ptr<VQzPluginArea> area, const VRect& bounds)
      : VUserFrame(bounds), fArea(std::move(area)) {
    // The pixels the plug-in shows while it follows the mouse reach the window at once.
    fArea->SetRedrawHandler([](void* owner, bool) { static_cast<VExternalAreaFrame*>(owner)->Invalidate(); }, this);
  }

  VQzPluginArea& Area() { return *fArea; }

  void DoBoundsChanged(const VRect&) override { fArea->SetRect(AreaRect()); }

  void DoDraw(VGraphicContext* gc, const VRect&) override {
    if (!gc || !fArea->IsOpen()) return;
    const sLONG width = std::max<sLONG>(1, sLONG(GetBounds().GetWidth()));
    const sLONG height = std::max<sLONG>(1, sLONG(GetBounds().GetHeight()));
    if (const std::vector<uint32_t>* shown = fArea->PresentedPixels(width, height)) {
      fPixels = *shown;
    } else {
      fPixels.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
      fArea->SetRect(AreaRect());
      fArea->Update(fPixels.data(), width, width, height);
    }
    auto picture = VRefPtr<VPictureData_Bitmap>::Adopt(PictureOfAreaPixels(fPixels.data(), width, height,
                                                                            kNoTransparency));
    if (picture) gc->DrawPictureData(picture.Get(), VRect(0, 0, width, height));
  }

  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override {
    fArea->Click(int16_t(pos.GetY()), int16_t(pos.GetX()), ModifiersOf(event), uint32_t(GetNativeWindow()));
    Invalidate();
    return true;
  }

  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override {
    fArea->Send(QZ_AREA_MOUSE_UP, int16_t(pos.GetY()), int16_t(pos.GetX()), ModifiersOf(event));
    Invalidate();
    return true;
  }

  bool DoMouseWheel(VMouseEvent* event) override {
    if (!event) return false;
    const VPoint pos = event->GetPosition();
    const int64_t notches = int64_t(event->GetWheelDeltaY());
    if (notches == 0) return false;
    const QzAreaEvent answer = fArea->Send(QZ_AREA_WHEEL, int16_t(pos.GetY()), int16_t(pos.GetX()), ModifiersOf(event), notches);
    Invalidate();
    return answer.message != QZ_AREA_NOT_HANDLED;
  }

  // Keys go to the area as their characters (the arrows 28 to 31, Enter 3, delete 127).
  bool DoKeyDown(VKeyEvent* event) override {
    if (!event) return false;
    const VString& text = event->GetText();
    const int32_t code = PluginKeyCharacter(event->GetKeyCode(), text.GetLength() > 0 ? uint32_t(text[0]) : 0);
    const uint16_t modifiers = PluginModifiers(event->GetModifiers());
    const QzAreaEvent answer = fArea->Send(QZ_AREA_KEY, 0, 0, modifiers, code);
    Invalidate();
    return answer.message != QZ_AREA_NOT_HANDLED;
  }
  void DoIdle() override { fArea->Idle(); }

 protected:
  ~VExternalAreaFrame() override = default;  // the area closes with it

 private:
  std::array<int16_t, 4> AreaRect() const {
    return {0, 0, int16_t(GetBounds().GetHeight()), int16_t(GetBounds().GetWidth())};
  }

  std::unique_ptr<VQzPluginArea> fArea;
  std::vector<uint32_t> fPixels;
};

}  // namespace

ExternalWindowStyle ExternalWindowStyleOfType(sLONG type) {
  ExternalWindowStyle style;
  if (type < 0) {
    style.floating = true;
    type = -type;
  }
  style.type = type & ~(kFixedWidthBit | kOption200Bit | kOption400Bit);
  // These types have no floating form.
  if (style.floating && (style.type == 0 || style.type == 1 || style.type == 4 || (style.type >= 8 && style.type <= 31)))
    style.floating = false;
  style.options = (type & kFixedWidthBit) ? 9 : 1;
  if (type & kOption200Bit) style.options |= 0x200;
  if (type & kOption400Bit) style.options |= 0x400;
  return style;
}

bool IsDialogWindowStyle(const ExternalWindowStyle& style) {
  return style.floating || style.type == 1 || style.type == 5 || style.type == 9 || style.type == 33 ||
         style.type == 34;
}

sLONG OpenExternalWindow(const VString& areaName, const std::array<int16_t, 4>& rect, const VString& title,
                         const ExternalWindowStyle& style, const std::function<bool(VQzPluginArea&)>& opened) {
  if (areaName.IsEmpty()) return 0;
  const VQzPluginHost& host = VQzPluginHost::Get();
  const sLONG command = host.FindAreaCommandByName(areaName);
  if (command <= 0) return 0;
  const sLONG left = rect[0], top = rect[1];
  const sLONG width = std::max<sLONG>(rect[2] - left, 1), height = std::max<sLONG>(rect[3] - top, 1);
  std::unique_ptr<VQzPluginArea> area =
      VQzPluginArea::ForAreaCommand(command, areaName, {0, 0, int16_t(height), int16_t(width)});
  if (!area) return 0;
  VWindow window = VWindow::Create(IsDialogWindowStyle(style) ? EWindowKind::Dialog : EWindowKind::Document,
                                   VRect(left, top, width, height), title);
  if (window.IsNull()) return 0;
  if (!area->Create() || (opened && !opened(*area))) {
    window.Close();
    return 0;
  }
  auto frame = VRefPtr<VExternalAreaFrame>::Adopt(new VExternalAreaFrame(std::move(area), VRect(0, 0, width, height)));
  frame->SetName(areaName);
  window.GetContentView()->AddChild(frame.Get());
  window.Show();
  return sLONG(window.GetNativeWindow());
}

namespace {
ExternalAreaWindowOpener gExternalAreaWindowOpener = nullptr;
ExternalAreaWindowFinder gExternalAreaWindowFinder = nullptr;
}

void SetExternalAreaWindowOpener(ExternalAreaWindowOpener opener) { gExternalAreaWindowOpener = opener; }
ExternalAreaWindowOpener GetExternalAreaWindowOpener() { return gExternalAreaWindowOpener; }
void SetExternalAreaWindowFinder(ExternalAreaWindowFinder finder) { gExternalAreaWindowFinder = finder; }
ExternalAreaWindowFinder GetExternalAreaWindowFinder() { return gExternalAreaWindowFinder; }

VPictureData_Bitmap* PictureOfAreaPixels(const uint32_t* pixels, sLONG width, sLONG height, uint32_t transparent) {
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  if (!surface) return nullptr;
  uBYTE* out = surface->GetPixelsForWrite();
  const sLONG stride = surface->GetStride();
  for (sLONG y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
    for (sLONG x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu;
      row[x] = pixel == transparent ? 0 : 0xFF000000u | pixel;
    }
  }
  surface->MarkDirty();
  return VPictureData_Bitmap::CreateFromSurface(surface.Get());
}
