#pragma once
// An event made from a pair of native messages: a key-down with the character message or the
// key-down that followed it, a key-up, a system character, the end of a composition, or a
// mouse button message. The pair becomes the legacy event record the clicks and key switches
// read.
#include "legacy/toolbox/events/VQzEvent.h"

namespace oldbox {

enum : sLONG {
  kNativeKeyDown = 256,
  kNativeKeyUp = 257,
  kNativeChar = 258,
  kNativeSysChar = 262,
  kNativeCompositionEnd = 270,
  kNativeButtonDown = 513,
  kNativeButtonUp = 514,
  kNativeDoubleClick = 515,
  kNativeRightButtonDown = 516,
  kNativeRightButtonUp = 517,
  kNativeRightDoubleClick = 518,
};

// The keys held when a record is built: the modifier bits of the record (command for Control,
// shift, caps lock, option for Alt). The standard source reads the window server.
using VKeyboardStateProc = uWORD (*)();
uWORD GetNativeKeyboardState();
// Null puts the standard source back; answers the previous one.
VKeyboardStateProc SetKeyboardStateSource(VKeyboardStateProc source);

// The key table: for a Windows virtual key 0 to 127 its default character and Macintosh key
// code (0 and 0 for keys it does not list); key code 127 and character 0 from 128 on.
uBYTE GetVirtualKeyCharacter(sLONG virtualKey);
uBYTE GetVirtualKeyMacCode(sLONG virtualKey);

// The record of a pair (all zero for a pair no rule reads).
VEventRecord MakeEventRecordFromMessages(const VNativeMessage& first, const VNativeMessage& second);

class VNativeEvent : public VQzEvent {
 public:
  VNativeEvent(const VNativeMessage& first, const VNativeMessage& second, bool native);

  void GetMessages(VNativeMessage& outFirst, VNativeMessage& outSecond, bool& outNative) const;
  // Each fills the message, or all zeros when the pair is not of that kind.
  void GetKeyDownMessage(VNativeMessage& out) const;
  void GetKeyUpMessage(VNativeMessage& out) const;
  void GetCharMessage(VNativeMessage& out) const;
  void GetButtonDownMessage(VNativeMessage& out) const;
  void GetButtonUpMessage(VNativeMessage& out) const;
  void GetDoubleClickMessage(VNativeMessage& out) const;
  void GetRightButtonDownMessage(VNativeMessage& out) const;
  void GetRightButtonUpMessage(VNativeMessage& out) const;
  void GetRightDoubleClickMessage(VNativeMessage& out) const;

 private:
  void FirstIf(bool matches, VNativeMessage& out) const;

  VNativeMessage fSecond{};
  bool fNative = false;
};

}  // namespace oldbox
