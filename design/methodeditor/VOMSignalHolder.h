#pragma once
// The connections of a method editor window: the signals of its code area, and the explorer's
// signals that say the edited code was removed, each turned into a call on the window in the
// window's task. Made when the window opens, deleted when it starts closing, so that no signal
// reaches a closed window.
#include <vector>

#include "design/methodeditor/CodeEditorSignals.h"
#include "platform/fundus/VObject.h"

class GroupMgr;
class VCodeDescriptor;

// What the signals ask of the window.
class IMethodEditorSignalTarget {
 public:
  virtual void UpdateCommandStates() = 0;
  virtual void UpdateStatusVariables() = 0;
  virtual void ShowEditorContextMenu(nexa::sLONG x, nexa::sLONG y) = 0;
  virtual void ShowTips(const std::vector<CompletionTip>& tips, nexa::sLONG x, nexa::sLONG y) = 0;
  virtual void CloseTips() = 0;
  // The tips follow the last key typed.
  virtual void FollowTips() = 0;
  // False when no tips are shown.
  virtual bool GetSelectedTip(CompletionTip& out) = 0;
  virtual bool HasTips() = 0;
  // False for a code the window does not handle.
  virtual bool HandleEditorCommand(nexa::uLONG code, nexa::sLONG value, nexa::sLONG extra) = 0;
  virtual void RunMacroAtCaret(nexa::sLONG index) = 0;
  virtual void AddCopiedText(const nexa::VString& text) = 0;
  // With `store`, the selection into user clipboard `index`; else that clipboard pasted.
  virtual void UseUserClipboard(nexa::sLONG index, bool store) = 0;
  // The edited code was removed: closed, its code not stored again.
  virtual void CloseRemovedCode() = 0;

 protected:
  ~IMethodEditorSignalTarget() = default;
};

class VOMSignalHolder {
 public:
  // Connects in the order of the area's signals, then to the explorer's removals of the
  // descriptor's database (`groups` may be null). The area's callbacks run in `task`, the one that
  // takes the window's events (null: the current task).
  VOMSignalHolder(IMethodEditorSignalTarget& target, CodeEditorSignals& area, VCodeDescriptor* code,
                  GroupMgr* groups, nexa::VTask* task = nullptr);
  ~VOMSignalHolder();
  VOMSignalHolder(const VOMSignalHolder&) = delete;
  VOMSignalHolder& operator=(const VOMSignalHolder&) = delete;

  // Whether a removal reported by the explorer is of the edited code.
  static bool IsRemovedMethod(const VCodeDescriptor* code, const GroupMgr* groups, nexa::sLONG method);
  static bool IsRemovedForm(const VCodeDescriptor* code, const GroupMgr* groups, nexa::sLONG table, nexa::sLONG form);
  static bool IsRemovedTable(const VCodeDescriptor* code, const GroupMgr* groups, nexa::sLONG table);

 private:
  void Disconnect();

  IMethodEditorSignalTarget& fTarget;
  CodeEditorSignals& fArea;
  nexa::VRefPtr<GroupMgr> fGroups;
  nexa::sLONG fMethodConnection = 0, fFormConnection = 0, fTableConnection = 0;
};
