#pragma once
// The print dialogs as messages to the main task: a thread that is not the GUI thread's (a
// plug-in's own thread) cannot show a form, so it sends the dialog there and waits for its answer.
#include "platform/fundus/VMessage.h"
#include "platform/vuzorere/MacMemory.h"

// The record the dialog is shown for, the dialog's answer (false until it ran and was confirmed)
// and the language process that asked, whose context the dialog's form runs in.
class VMessagePrDialog : public nexa::VMessage {
 public:
  VMessagePrDialog(vuzorere::Handle record, nexa::sLONG process) : fRecord(record), fProcess(process) {}
  bool GetResult() const { return fResult; }

 protected:
  ~VMessagePrDialog() override = default;
  void DoExecute() final;
  // The dialog itself, on the main task.
  virtual bool RunDialog(vuzorere::Handle record) = 0;

 private:
  vuzorere::Handle fRecord;
  nexa::sLONG fProcess;
  bool fResult = false;
};

// The print job dialog.
class VMessagePrJobDialog final : public VMessagePrDialog {
 public:
  using VMessagePrDialog::VMessagePrDialog;

 protected:
  bool RunDialog(vuzorere::Handle record) override;
};

// The page setup (style) dialog.
class VMessagePrStlDialog final : public VMessagePrDialog {
 public:
  using VMessagePrDialog::VMessagePrDialog;

 protected:
  bool RunDialog(vuzorere::Handle record) override;
};

// Runs the dialog of the message where the main task runs: at once on the GUI thread (the main
// task and the language processes, its fibers), else sent to the main task and waited for, for as
// long as the dialog is up. False when it did not run (no main task) or was cancelled.
bool RunPrDialogOnMainTask(VMessagePrDialog* message);
