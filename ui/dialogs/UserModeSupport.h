#pragma once
// The small pieces the user mode runs its actions and its placeholder with: the form context made
// the process's current one for an action, and the delegate of the placeholder dialog.
#include "platform/fundus/VObject.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class calcblock;
class VDBLanguageContext;
class VFormContext;

// The language context of the process the action runs in; null without one.
VDBLanguageContext* GetProcessLanguageContext();

// While it lives, the form context is the current one of the process: language code the action
// runs (form and object methods, formulas) sees that form. Without a language context, nothing.
class VUserModeCalcBlockSetter : public nexa::VObject {
 public:
  explicit VUserModeCalcBlockSetter(VFormContext* formContext);
  ~VUserModeCalcBlockSetter() override;
  VUserModeCalcBlockSetter(const VUserModeCalcBlockSetter&) = delete;
  VUserModeCalcBlockSetter& operator=(const VUserModeCalcBlockSetter&) = delete;
  calcblock* GetBlock() const { return fBlock; }

 private:
  VDBLanguageContext* fContext = nullptr;  // the process's, which outlives the action
  calcblock* fBlock = nullptr;
  calcblock* fPrevious = nullptr;
};

// The placeholder shown when a table has no form: it never ends by itself, and its close box hides
// the user-mode window as the window's own close box does. It deletes itself with its dialog.
class VUserModeDialogDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  void DialogDestroyed(VQzDialog* dialog) override;
  bool CanCancel(VQzDialog*) override { return false; }
  bool CanAccept(VQzDialog*) override { return false; }
  bool WantsCloseBoxEvent(VQzDialog*) override { return true; }
  void CloseBoxClicked(VQzDialog* dialog) override;
};
