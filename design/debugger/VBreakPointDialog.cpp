#include "design/debugger/VBreakPointDialog.h"

#include <algorithm>

#include "database/VQzDatabase_dialQz.h"
#include "design/debugger/ABreakManager.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::VString;

namespace {

const VString kCondition("vCondition"), kSkipCount("vSkipCount"), kDisabled("bDisabled");

class BreakPointDialogDelegate : public IQzDialogDelegate {
 public:
  explicit BreakPointDialogDelegate(ABreakDesc& desc) : fDesc(desc) {}
  void DialogOpened(VQzDialog* dialog) override { dialog->SetLongVariable(kDisabled, fDesc.IsDisabled() ? 1 : 0); }
  void ObjectClicked(VQzDialog* dialog, sLONG, const VString&) override {
    VString condition;
    dialog->GetTextVariable(kCondition, condition);
    const sLONG skips = dialog->GetLongVariable(kSkipCount);
    if (ClampedSkipCount(skips) != skips) dialog->SetLongVariable(kSkipCount, ClampedSkipCount(skips));
    fDesc.SetConditionText(condition);
    dialog->SetTextVariable(kCondition, condition);
  }

 private:
  ABreakDesc& fDesc;
};

}  // namespace

sLONG ClampedSkipCount(sLONG typed) { return std::clamp<sLONG>(typed, 0, 1000); }

bool EditBreakPoint(ABreakManager& manager, sLONG number) {
  ABreakDesc* desc = manager.FindBreakPoint(number);
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!desc || !dialogs) return false;
  BreakPointDialogDelegate delegate(*desc);
  VQzDialog* dialog = NewDialogFromForm(dialogs, VString("BreakPoint"), &delegate, false);
  if (!dialog) return false;
  VString location, original;
  desc->GetDescription(location);
  desc->GetConditionText(original);
  dialog->SetTextVariable(VString("vLocation"), location);
  dialog->SetTextVariable(kCondition, original);
  dialog->SetLongVariable(kSkipCount, desc->GetSkipCount());
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  if (accepted) {
    delegate.ObjectClicked(dialog, 0, VString());
    manager.ApplyBreakPointEdit(number, dialog->GetLongVariable(kDisabled) != 0, dialog->GetLongVariable(kSkipCount));
  } else {
    desc->SetConditionText(original);
  }
  VQzDialog::CloseAndReleaseDialog(&dialog);
  return accepted;
}
