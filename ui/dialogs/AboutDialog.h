#pragma once
// The About command: the database's own About method when it names one (run in the calling
// process), else the program's About dialog, left open beside the windows; a second command brings
// the open one to the front.
#include "ui/dialogs/IQzDialogDelegate.h"

// Deletes itself with its dialog.
class VAboutDialog final : public IQzDialogDelegate {
 public:
  void DialogCreated(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog*) override { delete this; }
};

// False only while the command already runs.
bool ShowAbout();
void ShowAboutDialog();

constexpr nexa::uLONG kAboutWindowTag = 0x41424F55;  // 'ABOU'
