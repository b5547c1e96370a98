#pragma once
// The connections of a method editor window: the signals of its code area, each turned into a call
// on the window in the window's task, and the removals of code the design tools report (the
// explorer's groups, which live above the editor, tell them through CodeRemoved). Made when the
// window opens, deleted when it starts closing, so that no signal reaches a closed window.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "design/methodeditor/CodeEditorSignals.h"
#include "platform/fundus/VObject.h"

class IQzLanguageDatabase;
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
  // Connects in the order of the area's signals; the callbacks run in `task`, the one that takes
  // the window's events (null: the current task). The descriptor is the edited code's.
  VOMSignalHolder(IMethodEditorSignalTarget& target, CodeEditorSignals& area, VCodeDescriptor* code,
                  nexa::VTask* task = nullptr);
  ~VOMSignalHolder();
  VOMSignalHolder(const VOMSignalHolder&) = delete;
  VOMSignalHolder& operator=(const VOMSignalHolder&) = delete;

  // What the design tools removed from a database: a project method, a form of a table (0 for a
  // project form), or a table with its code. Every editor of that code closes, storing nothing.
  struct RemovedCode {
    enum class Kind { Method, Form, Table } kind = Kind::Method;
    const IQzLanguageDatabase* database = nullptr;
    nexa::sLONG id = 0;     // the method's or the form's
    nexa::sLONG table = 0;  // the form's or the table's number
  };
  static void CodeRemoved(const RemovedCode& removed);
  // Whether the removal is of the code: a number alone names code in every database, and only
  // code of a table goes with it (a project method numbered as a table stays).
  static bool IsRemoved(const VCodeDescriptor* code, const RemovedCode& removed);

 private:
  void Disconnect();

  IMethodEditorSignalTarget& fTarget;
  nexa::VRefPtr<VCodeDescriptor> fCode;
  std::shared_ptr<std::atomic<bool>> fAlive = std::make_shared<std::atomic<bool>>(true);
  // One per connection made, so that every signal connected is disconnected.
  std::vector<std::function<void()>> fDisconnects;
};
