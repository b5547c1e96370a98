#pragma once
// Notes the code of the form event a dialog's form is delivering, which the delegate's calls do
// not carry (a click and a double-click reach HandleMouseEvent alike). Put in front of the
// dialog's own observer of the form once it is open, and taken away before it closes.
#include "forms/saisierec.h"

class DialogEventWatcher : public IFormDialogObserver {
 public:
  explicit DialogEventWatcher(IFormDialogObserver* next) : fNext(next) {}
  virtual ~DialogEventWatcher() = default;
  void FormEventDelivered(nexa::sLONG code, VObjectRecord* object) override {
    const nexa::sLONG outer = fCode;
    fCode = code;
    if (fNext) fNext->FormEventDelivered(code, object);
    fCode = outer;
  }
  void FormPageShown(nexa::sLONG page) override {
    if (fNext) fNext->FormPageShown(page);
  }
  void FormPageHiding(nexa::sLONG page) override {
    if (fNext) fNext->FormPageHiding(page);
  }
  void FormIdleTurn() override {
    if (fNext) fNext->FormIdleTurn();
  }
  bool FormHoldsCloseBox() override { return fNext && fNext->FormHoldsCloseBox(); }
  // The event being delivered; 0 outside one.
  nexa::sLONG GetCode() const { return fCode; }
  IFormDialogObserver* GetNext() const { return fNext; }
  bool FormMenuChoice(nexa::sLONG choice) override { return fNext && fNext->FormMenuChoice(choice); }
  bool FormCommand(nexa::uLONG code, nexa::sLONG value1, nexa::sLONG value2) override {
    return fNext && fNext->FormCommand(code, value1, value2);
  }
  bool FormEditCommand(nexa::uLONG code, VObjectRecord* focus) override {
    return fNext && fNext->FormEditCommand(code, focus);
  }
  void Install(saisierec* controller) {
    if (controller) controller->dialogObserver = this;
  }
  void Remove(saisierec* controller) {
    if (controller && controller->dialogObserver == this) controller->dialogObserver = fNext;
  }

 private:
  IFormDialogObserver* fNext;
  nexa::sLONG fCode = 0;
};
