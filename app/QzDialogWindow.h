#pragma once
// Modal dialogs shown as windows: the program's dialogs (alerts, confirmations, requests, the
// runtime error dialog...) come as requests of the dialog responder; this responder shows each
// as a dialog window with its texts, its entry fields and its buttons, and answers what the
// user did there. Objects carry the dialog's names (mess0, Ent0, bOK...), so event scripts
// click them by name. The runtime's file and folder requests show the toolkit's file dialogs.
#include <functional>

#include "app/base/VQzDialogResponder.h"

class QzWindowDialogResponder : public IQzDialogResponder {
 public:
  // waitForUser answers whether a user (or a script) may still act; when not, a dialog is shown,
  // then answers its default choice at once.
  explicit QzWindowDialogResponder(std::function<bool()> waitForUser);
  QzDialogAnswer Answer(const QzDialogRequest& request) override;

  // The title a dialog form shows.
  static nexa::VString TitleOfForm(const std::string& form);

 private:
  // The documents and folders the runtime asks for: the toolkit's file dialogs.
  QzDialogAnswer AnswerFileDialog(const QzDialogRequest& request);
  // The colour chooser: the toolkit's colour panel, run modally.
  QzDialogAnswer AnswerColorDialog(const QzDialogRequest& request);
  std::function<bool()> fWaitForUser;
};
