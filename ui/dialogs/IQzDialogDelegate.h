#pragma once
// What a dialog tells the code that owns it: its life, the events of its form, edit and menu
// commands, the questions before it ends and the start of external areas. Every operation has a
// default, so a delegate overrides only what it needs; the order of the operations is fixed.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VQzDialog;
class VFormObject;
namespace nexa {
class VKeyEvent;
class VMouseEvent;
}  // namespace nexa
namespace oldbox {
class VPlugIn;
struct VAreaRecord;
}  // namespace oldbox

// The five steps of a dialog's life a delegate follows, declared at once in its class.
#define QZ_DIALOG_DELEGATE_LIFE_OVERRIDES          \
  void DialogCreated(VQzDialog* dialog) override;  \
  void DialogOpened(VQzDialog* dialog) override;   \
  void DialogClosing(VQzDialog* dialog) override;  \
  void DialogClosed(VQzDialog* dialog) override;   \
  void DialogDestroyed(VQzDialog* dialog) override

class IQzDialogDelegate {
 public:
  virtual void DialogCreated(VQzDialog*) {}
  virtual void DialogOpened(VQzDialog*) {}
  virtual void DialogClosing(VQzDialog*) {}
  virtual void DialogClosed(VQzDialog*) {}
  // The last call: a delegate may delete itself here.
  virtual void DialogDestroyed(VQzDialog*) {}
  virtual void FormActivated(VQzDialog*) {}
  virtual void FormDeactivated(VQzDialog*) {}
  virtual void CallEvent(VQzDialog*) {}
  virtual void FormResized(VQzDialog*) {}
  virtual bool HandleMenuSelection(VQzDialog*, nexa::sWORD /*menu*/, nexa::sWORD /*item*/) { return false; }
  virtual bool HandleCommand(VQzDialog*, nexa::uLONG /*command*/, nexa::sLONG, nexa::sLONG) { return false; }
  virtual bool HandleKeyDown(VQzDialog*, nexa::VKeyEvent*) { return false; }
  // Page 0: the whole form; on a page switch, the page left.
  virtual void PageShown(VQzDialog*, nexa::sLONG /*page*/) {}
  // Page 0: the whole form; on a page switch, the page gone to.
  virtual void PageHiding(VQzDialog*, nexa::sLONG /*page*/) {}
  virtual bool CanCancel(VQzDialog*) { return true; }
  virtual bool CanAccept(VQzDialog*) { return true; }
  virtual void DialogCancelled(VQzDialog*) {}
  virtual void DialogAccepted(VQzDialog*) {}
  virtual void Idle(VQzDialog*) {}
  virtual void TimerEvent(VQzDialog*) {}
  virtual bool WantsCloseBoxEvent(VQzDialog*) { return false; }
  virtual void ObjectGettingFocus(VQzDialog*, VFormObject*) {}
  virtual void ObjectLosingFocus(VQzDialog*, VFormObject*) {}
  virtual void HandleMouseEvent(VQzDialog*, VFormObject*, nexa::VMouseEvent*) {}
  virtual void ObjectDataChanged(VQzDialog*, VFormObject*) {}
  virtual void ObjectSelectionChanged(VQzDialog*, VFormObject*) {}
  virtual void ObjectEvent43(VQzDialog*, VFormObject*) {}
  virtual void ObjectEvent44(VQzDialog*, VFormObject*) {}
  virtual void ObjectEvent45(VQzDialog*, VFormObject*) {}
  virtual void ObjectBeginDrag(VQzDialog*, VFormObject*, nexa::VMouseEvent*) {}
  virtual void ObjectDragOver(VQzDialog*, VFormObject*, nexa::VMouseEvent*) {}
  virtual void ObjectDrop(VQzDialog*, VFormObject*, nexa::VMouseEvent*) {}
  // The mouse came over the object (its "mouseEnter" event).
  virtual void ObjectMouseEntered(VQzDialog*, VFormObject*) {}
  // The button was pressed and held (a bevel button's long click).
  virtual void ObjectLongClicked(VQzDialog*, VFormObject*) {}
  // Kept in its place among the operations; the dialog never calls it.
  virtual void SpareNotification(VQzDialog*, nexa::sLONG, nexa::sLONG) {}
  // An attached external area starts: a delegate that takes it stores its handler in the call's
  // area data and answers true.
  virtual bool CreateAreaHandler(VQzDialog*, const nexa::VString& /*area*/, void* /*call*/) { return false; }
  // A plug-in area set up by InstallAreaViews starts: the legacy view shown in it, made on the
  // area's record (the dialog's area machinery deletes it when the area ends); null refuses it.
  virtual oldbox::VPlugIn* CreateAreaView(VQzDialog*, const nexa::VString& /*area*/, oldbox::VAreaRecord*) {
    return nullptr;
  }
  virtual bool DoUndo(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoRedo(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoCut(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoCopy(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoPaste(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoClear(VQzDialog*, VFormObject*) { return false; }
  virtual bool DoSelectAll(VQzDialog*, VFormObject*) { return false; }
  virtual void ObjectClicked(VQzDialog*, nexa::sLONG /*number*/, const nexa::VString& /*name*/) {}
  virtual void CloseBoxClicked(VQzDialog*) {}

 protected:
  ~IQzDialogDelegate() = default;
};
