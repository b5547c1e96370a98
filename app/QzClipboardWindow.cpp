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

namespace {
// The handler that was there before: what is not the clipboard's goes on to it.
VQzEvent::CommandHandler gCommandsBeforeClipboard = nullptr;
bool gClipboardCommandInstalled = false;

bool HandleClipboardOrEarlierCommand(VQzCommand* command) {
  return HandleClipboardCommand(command) || (gCommandsBeforeClipboard && gCommandsBeforeClipboard(command));
}
}  // namespace

void InstallClipboardCommand(bool install) {
  if (install == gClipboardCommandInstalled) return;
  gClipboardCommandInstalled = install;
  if (install) {
    gCommandsBeforeClipboard = VQzEvent::GetCommandHandler();
    VQzEvent::SetCommandHandler(HandleClipboardOrEarlierCommand);
    return;
  }
  // A handler installed since holds this one behind it: both stay.
  if (VQzEvent::GetCommandHandler() == HandleClipboardOrEarlierCommand) VQzEvent::SetCommandHandler(gCommandsBeforeClipboard);
}
