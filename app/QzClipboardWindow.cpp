#include "app/QzClipboardWindow.h"

#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "database/VQzDatabase_dialQz.h"
#include "runtime/QzProcessEvents.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {
constexpr sLONG kFrontProcess = -1;
constexpr sLONG kClipboardWindowOptions = 72;
}  // namespace

void PostShowClipboard() { PostCommandToProcess(kFrontProcess, kClipboardCommand, 0, 0); }

void ShowClipboardWindow() {
  if (VQzDialog* open = VQzDialog::FindDialogByWindowTag(kClipboardCommand)) {
    open->BringToFront();
    open->Release();
    return;
  }
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("CLIPBOARD"), nullptr, false);
  if (!dialog) return;
  dialog->OpenWindow(0, kClipboardWindowOptions);
  dialog->SetWindowTag(kClipboardCommand);
  // The open window keeps it until the user closes it.
  dialog->Release();
}

bool HandleClipboardCommand(const VQzCommand* command) {
  if (!command || command->code != kClipboardCommand) return false;
  ShowClipboardWindow();
  return true;
}

void InstallClipboardCommand(bool install) {
  VQzEvent::CommandHandler handler = [](VQzCommand* command) { return HandleClipboardCommand(command); };
  VQzEvent::SetCommandHandler(install ? handler : nullptr);
}
