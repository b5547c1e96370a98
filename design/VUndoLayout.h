#pragma once
// The undo history of a layout document: actions of recorded commands, an undo list and a redo
// list with no depth limit, and the mark of the state the form was last saved in.
#include "design/VObjectCleared.h"
#include "platform/fundus/VString.h"

class VLayoutDocument;

// One recorded change. Undo restores what the command captured and, when asked, returns the
// command that would redo the change (capturing the present state first).
class VUndoCmd : public VObjectCleared {
 public:
  ~VUndoCmd() override = default;
  virtual VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) = 0;
  // Sent once to a command dropped for good while the document keeps its present state.
  virtual void Discard(bool /*inUndoList*/) {}

  VUndoCmd* next = nullptr;  // the next older command of the same action
};

// One action: what one Undo or Redo plays back. Commands newest first.
class VUndoCmdContainer : public nexa::VObject {
 public:
  VUndoCmdContainer(nexa::sWORD id, const nexa::VString& name) : fId(id), fName(name) {}
  ~VUndoCmdContainer() override;
  VUndoCmdContainer(const VUndoCmdContainer&) = delete;
  VUndoCmdContainer& operator=(const VUndoCmdContainer&) = delete;

  nexa::sWORD GetId() const { return fId; }
  void GetName(nexa::VString& out) const { out = fName; }
  VUndoCmd* GetFirstCommand() const { return fFirst; }
  void SetFirstCommand(VUndoCmd* command) { fFirst = command; }
  void PushCommand(VUndoCmd* command) {
    command->next = fFirst;
    fFirst = command;
  }
  void ClearCommands() { fFirst = nullptr; }
  VUndoCmdContainer* GetNext() const { return fNext; }
  void SetNext(VUndoCmdContainer* container) { fNext = container; }

 private:
  nexa::sWORD fId;
  nexa::VString fName;
  VUndoCmd* fFirst = nullptr;
  VUndoCmdContainer* fNext = nullptr;
};

class VUndoLayout : public nexa::VObject {
 public:
  VUndoLayout() = default;
  ~VUndoLayout() override;
  VUndoLayout(const VUndoLayout&) = delete;
  VUndoLayout& operator=(const VUndoLayout&) = delete;

  // The redo list is dropped, then a new action becomes current and the top of the undo list.
  void BeginAction(nexa::sWORD id);
  VUndoCmdContainer* BeginNamedAction(const nexa::VString& name);
  // Ends the current action; one that recorded nothing is dropped, so Undo never names a change
  // that did nothing.
  void CloseAction();
  // Null is ignored (an allocation that failed); without a current action nothing is recorded
  // and the command is deleted.
  VUndoCmdContainer* AddCommand(VUndoCmd* command);
  void Undo(VLayoutDocument& document, bool keepRedo);
  void Redo(VLayoutDocument& document);
  void ClearRedo();
  void Clear();
  void NotifyDiscard();
  void SetSavedMark();
  void RevertToSavedMark(VLayoutDocument& document);

  bool CanUndo() const { return fUndo != nullptr; }
  bool CanRedo() const { return fRedo != nullptr; }
  nexa::sWORD GetUndoActionId() const { return fUndo ? fUndo->GetId() : 0; }
  nexa::sWORD GetRedoActionId() const { return fRedo ? fRedo->GetId() : 0; }
  void GetUndoActionName(nexa::VString& out) const;
  void GetRedoActionName(nexa::VString& out) const;
  VUndoCmdContainer* GetCurrentAction() const { return fCurrent; }
  VUndoCmdContainer* GetUndoList() const { return fUndo; }
  VUndoCmdContainer* GetRedoList() const { return fRedo; }
  const void* GetSavedMark() const { return fSavedMark; }

 private:
  void Begin(VUndoCmdContainer* action);
  // Plays the top action of a list back; the inverses go on top of the other list.
  void PlayBack(VUndoCmdContainer*& from, VUndoCmdContainer*& to, VLayoutDocument& document, bool keepInverses);
  static void DeleteList(VUndoCmdContainer*& list);
  static void DiscardList(VUndoCmdContainer* list, bool inUndoList);

  VUndoCmdContainer* fUndo = nullptr;
  VUndoCmdContainer* fRedo = nullptr;
  VUndoCmdContainer* fCurrent = nullptr;
  const void* fSavedMark = nullptr;  // only compared, never followed
};

// The Undo or Redo item's text: the word of list 804 (4 Undo, 3 Redo), then the action's name
// (string id + 4 of the same list, or the name of an action named by text).
nexa::VString UndoMenuItemText(const VUndoLayout& undo, bool redo);
