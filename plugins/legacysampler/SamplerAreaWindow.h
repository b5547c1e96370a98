#pragma once
// A toolbox window shown in one of the sampler's areas. The plug-in's toolbox has no window
// server of its own, so its window lives off screen at (0, 0), the area's size: its pixels are
// what the area shows, and the area's presses, releases, keys and moves are the window's events.
// While a toolbox loop follows the mouse (a drag, a held scroll arrow), each of its passes shows
// the window's pixels through the host's tracking pass and reads the mouse, the keys and the
// clock back from it, so that the toolbox's own tracking runs unchanged inside the host's window.
// The pop-up menus the page opens (a chooser's colour grid) are drawn over it in the area and
// tracked the same way. The toolbox windows the page opens over it (a floating tool bar) are drawn
// at their places, take the presses that land on them, and, with a close box, get a title strip
// whose box closes them as a window server's would.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/views/VMouseTracker.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace oldbox {
class VWindow;
class VWindowHandler;
}
namespace nexa {
class VDrawSurface;
}
namespace vuzorere {
struct WindowRecord;
}
namespace win32 {
class IMenuTracker;
}

namespace legacysampler {

class SamplerAreaWindow {
 public:
  SamplerAreaWindow(QzHostCallbackProc host, int32_t reference);
  virtual ~SamplerAreaWindow();
  SamplerAreaWindow(const SamplerAreaWindow&) = delete;
  SamplerAreaWindow& operator=(const SamplerAreaWindow&) = delete;

  // The area's events. Draw makes the window at the area's size first (and follows a new size).
  void Draw(const QzAreaEventBlock& block, const QzAreaOffscreen& offscreen);
  void MouseDown(const QzAreaEventBlock& block);
  void MouseUp(const QzAreaEventBlock& block);
  void MouseOver(const QzAreaEventBlock& block);
  // False when the window does not take the key (the form has it then).
  bool Key(const QzAreaEventBlock& block);
  void Wheel(const QzAreaEventBlock& block);

  // What the page shows, for the method that asks (one line).
  virtual std::string State() const { return std::string(); }

 protected:
  // Fills the new window, width x height pixels.
  virtual void Build(oldbox::VWindow& window, oldbox::sLONG width, oldbox::sLONG height) = 0;
  oldbox::VWindow* Window() const { return fWindow; }
  // The window's handler (its commands and what its controls report), null for none.
  virtual oldbox::VWindowHandler* Handler() { return nullptr; }
  // For a page whose views must go before what they show.
  void DisposeWindow();

 private:
  class AreaTracker;
  class AreaMenuTracker;
  // A toolbox window shown over the page's, where it was last painted.
  struct Shown {
    vuzorere::WindowRecord* record;
    oldbox::sLONG x, y, width, height;
    bool closeBox;
    bool operator==(const Shown&) const = default;
  };
  bool Ready() const { return fWindow != nullptr; }
  std::vector<Shown> ShownAbove() const;
  void CopyPixels(const nexa::VDrawSurface& from, oldbox::sLONG left, oldbox::sLONG top);
  // The toolbox's pop-up menus shown in the area, for the length of one of its events.
  void ShowMenusHere(bool on);
  // To the page's window, or to the one given (a window shown above it).
  void Post(int16_t what, uintptr_t message, vuzorere::WindowRecord* window = nullptr);
  // The window shown above the page at that point of the area, its title strip included; null
  // for the page's.
  const Shown* ShownAt(oldbox::sLONG x, oldbox::sLONG y) const;
  // Whether that window is still shown above the page.
  bool IsShownAbove(const vuzorere::WindowRecord* record) const;
  void PaintTitle(const Shown& shown);
  // Paints what the window holds invalid into fPixels; true when something was painted.
  bool Paint();

  QzHostCallbackProc fHost;
  int32_t fReference;
  oldbox::VWindow* fWindow = nullptr;
  int32_t fWidth = 0, fHeight = 0;
  std::vector<uint32_t> fPixels;
  std::vector<Shown> fShownAbove;
  // The window shown above that took the last press, and the one whose close box was pressed.
  vuzorere::WindowRecord* fPressedOn = nullptr;
  vuzorere::WindowRecord* fClosing = nullptr;
  std::unique_ptr<AreaTracker> fTracker;
  std::unique_ptr<AreaMenuTracker> fMenuTracker;
  win32::IMenuTracker* fMenusBefore = nullptr;
  // What the passes show while a pop-up menu is open over the page (null: the page).
  const std::vector<uint32_t>* fOverlay = nullptr;
};

}  // namespace legacysampler
