#pragma once
// The delegates of the compiler's two dialogs: "Compilation" starts and follows the runs and
// lists their errors; "CompilationMsg" shows a message and offers to open the compiler dialog.
#include "ui/dialogs/IQzDialogDelegate.h"

class ACompiler;
class ACompilerError;
class VTreeItem;

class ACompilerWindow final : public IQzDialogDelegate {
 public:
  explicit ACompilerWindow(ACompiler* owner) : fOwner(owner) {}

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  void FormActivated(VQzDialog* dialog) override;
  bool HandleCommand(VQzDialog* dialog, nexa::uLONG command, nexa::sLONG, nexa::sLONG) override;
  void TimerEvent(VQzDialog* dialog) override;
  // The dialog's idle ticks carry the same timer while its form waits for events.
  void Idle(VQzDialog* dialog) override { TimerEvent(dialog); }
  // Starts (10 ticks) or stops the timer that follows the compiler.
  static void StartTimer(VQzDialog* dialog);
  static void StopTimer(VQzDialog* dialog);
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  // The window is left open: its buttons' clicks come as mouse events of their objects.
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;

  // The thermometer's value: current of total on 0 to 200, 0 without a total.
  static nexa::sLONG ThermometerValue(nexa::sLONG current, nexa::sLONG total);
  nexa::sLONG GetWindowMode() const { return fWindowMode; }
  // A double-click on an item of the list: its entry becomes the current one, which the method
  // editor opens at its line; an entry of no method shows alert 190/60. Answers the entry made
  // current, null when none.
  ACompilerError* OpenErrorItem(VTreeItem* item);

 private:
  void ResetCounters(VQzDialog* dialog);
  void ShowList(VQzDialog* dialog);

  ACompiler* fOwner;
  nexa::sLONG fWindowMode = 0;
  nexa::sLONG fLastChange = 0;
};

class ACompilerMsgWindow final : public IQzDialogDelegate {
 public:
  explicit ACompilerMsgWindow(ACompiler* owner) : fOwner(owner) {}

  void DialogCreated(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;

 private:
  ACompiler* fOwner;
};
