#include "ui/dialogs/UserModeSupport.h"

#include "app/base/taskuser.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

VDBLanguageContext* GetProcessLanguageContext() {
  taskuser* user = GetCurrentTaskUser();
  return user ? user->GetLanguageContext() : nullptr;
}

VUserModeCalcBlockSetter::VUserModeCalcBlockSetter(VFormContext* formContext) {
  fContext = GetProcessLanguageContext();
  if (!fContext) return;
  fBlock = new calcblock(fContext, formContext);
  fBlock->SetTableProxy(nullptr);
  fBlock->SetTableNumber(0);
  fPrevious = fContext->SwapCurrentCalcblock(fBlock);
}

VUserModeCalcBlockSetter::~VUserModeCalcBlockSetter() {
  if (!fBlock) return;
  // An error the action left is its own: the next action starts clean.
  SetPendingLanguageErrorCode(0);
  fContext->SwapCurrentCalcblock(fPrevious);
  delete fBlock;
}

void VUserModeDialogDelegate::DialogDestroyed(VQzDialog*) { delete this; }

void VUserModeDialogDelegate::CloseBoxClicked(VQzDialog* dialog) {
  if (dialog) dialog->ResetResult();
  HideUserModeWindow();
}
