#pragma once
// A window's keyboard focus: the focus frame, the default one, the chain of frames in the
// order they were enabled (Tab walks it) and the frames told of every change. Frames reach it
// through the notifications -2000 to -1989 of their chain; windows that adopt another's
// manager share it and count as its users.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VFrame;
class VKeySwitch;
class VWindow;

class VFocusMgr : public VObject {
 public:
  explicit VFocusMgr(VWindow* owner);
  // Current no more.
  ~VFocusMgr() override;
  VFocusMgr(const VFocusMgr&) = delete;
  VFocusMgr& operator=(const VFocusMgr&) = delete;

  // True for -2000 to -1989 and -999, false for any other message.
  bool HandleNotify(VFrame* sender, sLONG message, void* data);
  bool Notify(VFrame* sender, sLONG message, void* data) { return HandleNotify(sender, message, data); }

  // Becomes the process's current manager; the default focus takes the focus when none has it.
  void Activate();
  // No current manager; the focus frame loses the focus (the record stays).
  void Deactivate();
  // Without a focus: the default one, else the first enabled frame of the chain.
  void Idle();
  void EnsureFocus() { Idle(); }
  bool CanLoseFocus();
  // Wraps at either end; a focus frame with a manager of its own moves the focus there.
  void TabToNext(bool backwards);
  void FocusNext(bool shift) { TabToNext(shift); }
  // 0 handled, 1 not handled, 2 tab out forward, 3 tab out backward.
  sLONG DispatchKey(VKeySwitch& key, bool tabOnly);
  sLONG HandleKey(VKeySwitch& key, bool allowMove) { return DispatchKey(key, allowMove); }

  VFrame* GetFocus() const { return fFocus; }
  VFrame* GetDefaultFocus() const { return fDefaultFocus; }
  sLONG GetUserCount() const { return fUsers; }
  static VFocusMgr* GetCurrent();
  static VFocusMgr* GetActive() { return GetCurrent(); }
  // Every manager forgets the frame, which is going: its chain may no longer reach the manager
  // that knows it (a view taken out of its window, a dialog closed while a list was dropped
  // down), and the frame's own notice would go nowhere.
  static void ForgetEverywhere(VFrame* frame);

 private:
  bool MoveFocusTo(VFrame* frame);
  void TellListeners(VFrame* oldFocus, VFrame* newFocus);
  static void Forget(std::vector<VFrame*>& list, VFrame* frame);
  void ForgetFrame(VFrame* frame);

  [[maybe_unused]] VWindow* fOwner = nullptr;
  sLONG fUsers = 1;
  VFrame* fFocus = nullptr;
  VFrame* fDefaultFocus = nullptr;
  std::vector<VFrame*> fChain;
  std::vector<VFrame*> fListeners;
  std::vector<VFrame*> fLateListeners;
  bool fTelling = false;
};

}  // namespace oldbox
