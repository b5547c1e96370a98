#pragma once
// What takes the keyboard focus and the edit commands: a frame answers for it (GetFocusFrame).
// A focusable may stand for another one that takes the focus in its place (its super-focusable,
// a container); Tab moves the focus through the frames of a window that accept it, in the
// order of the window's tree.
#include "platform/fenestra/VFrame.h"

namespace nexa {

class VWindow;

class IFocusable {
 public:
  virtual ~IFocusable() = default;
  virtual VFrame* GetFocusFrame() = 0;
  // Whether it may take the focus now (enabled, shown, accepting it).
  virtual bool AllowTakeFocus();
  bool HasFocus();
  // Takes the focus (its super-focusable's when it has one); false when it may not.
  bool Focus();
  // Gives the focus back to the frame that had it when the window was left.
  static void RestoreFocus(const VWindow& window);
  static void RememberFocus(const VWindow& window);
  // The next (or previous) frame of the window that accepts the focus gets it, from the one
  // that has it; around at the ends. False when none accepts it.
  static bool SwitchFocus(const VWindow& window, bool forward);

  void SetSuperFocusable(IFocusable* super) { fSuper = super; }
  IFocusable* GetSuperFocusable() const { return fSuper; }

  // Keys for it (the frame's key handling runs them); true when used.
  bool KeyDown(VKeyEvent* event) { return GetFocusFrame() && GetFocusFrame()->DoKeyDown(event); }

  // Edit commands; those it does not have do nothing and answer false.
  virtual bool Cut() { return false; }
  virtual bool Copy() { return false; }
  virtual bool Paste() { return false; }
  virtual bool Clear() { return false; }
  virtual bool SelectAll() { return false; }
  virtual bool Undo() { return false; }
  virtual bool Redo() { return false; }

 private:
  IFocusable* fSuper = nullptr;
};

}  // namespace nexa
