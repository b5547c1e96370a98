#pragma once
// The host of legacy plug-in views in the plug-in areas of forms: an area command hands it the
// parameters of each of its area's events (forms/objects/controls/PluginAreaEvents.h). At the
// init event it makes the plug-in view of the class registered under the area variable's name,
// in a toolbox window of its own that stands for the form's window; every event then reaches
// the view's HandleAreaEvent as the 16-byte record, with that window's port current. An update
// draws the window over the area's rectangle and copies the area's pixels into the offscreen
// the form hands over; what the view makes invalid in the window between updates is asked of
// the host as a redraw of the area. An input method's composition shows in the view's focused
// text frame. The deinit event deletes the view.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VPlugIn;
class VWindow;
struct VAreaRecord;

// One area command's event as a plug-in view takes it: the 16-byte record of its seven
// parameters (the event, the area's rectangle, the area variable's name, the area reference, a
// second value, the object's name, the event's block). Delivered to a view in the window that
// stands for the form's, its answers go back to the form's event.
class VAreaCommand {
 public:
  explicit VAreaCommand(void* const parameters[7]);
  ~VAreaCommand();
  VAreaCommand(const VAreaCommand&) = delete;
  VAreaCommand& operator=(const VAreaCommand&) = delete;
  // False when the parameters lack the event, the rectangle or the reference.
  bool IsValid() const;
  // The area's reference, in the record's cell and in the form's.
  void SetReference(sLONG reference);
  uWORD GetWhat() const;
  VAreaRecord& GetRecord();
  // A window standing for the form's: the area's rectangle lies where the form has it.
  VWindow* NewStandInWindow() const;
  // The stand-in window made to reach the area's right and bottom edges again, after the area
  // grew or shrank with its form's window.
  // The window as large as the area's right and bottom edges; whether it changed size.
  bool FitStandInWindow(VWindow* window) const;
  // The event to the view with the window's port current: a drawing draws into the form's
  // offscreen. The answers are written back to the form's event.
  void Deliver(VWindow* window, VPlugIn* view);
  // Answered without a view.
  void AnswerNotHandled();

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

class VPlugInAreaHost {
 public:
  using Factory = VPlugIn* (*)(VAreaRecord& area);

  // Later registrations of a name replace earlier ones.
  static void RegisterClass(const std::string& name, Factory factory);
  static void UnregisterClass(const std::string& name);
  // A view of the class registered under that name for the area, made with the window's port
  // current (without a window, the caller's); null for a name nobody registered.
  static VPlugIn* MakeView(const std::string& name, VAreaRecord& area, VWindow* window = nullptr);

  // The seven parameters of an area command: the event, the area's rectangle, the area
  // variable's name, the area reference, a second value, the object's name and the event's
  // block (the offscreen of a drawing, the drag of a drag event).
  static void HandleAreaCommand(void* const parameters[7]);
  // The same for an area whose view its host makes: `make` at the init event (null: refused);
  // `redraw`, when given, is asked instead of the host's bridge when the view invalidates;
  // `origin`, when given, answers where the host's window has its point (0, 0) on the screens,
  // which the view's stand-in window takes before each event: the view's frames then find
  // themselves on the screens (a drop-down's list, the mouse tracked in a loop).
  using ViewMaker = std::function<VPlugIn*(VAreaRecord& area)>;
  using WindowOrigin = std::function<void(sLONG& x, sLONG& y)>;
  static void HandleAreaCommand(void* const parameters[7], const ViewMaker& make,
                                const std::function<void()>& redraw = {}, const WindowOrigin& origin = {});

  // While a form's key event reaches a view: the character it carries (a character the event's
  // byte cannot hold comes whole), else 0.
  static UniChar GetKeyCharacter();

  // The view of an area reference, null for none.
  static VPlugIn* FindView(sLONG reference);
  static sLONG CountViews();
};

}  // namespace oldbox
