#pragma once
// A form of the internal dialog database shown as a dialog and driven by program code: the code
// sets and reads the form's variables and objects by name, runs the dialog modally (or leaves it
// open) and learns what happens through its delegate. The form itself runs in a dialog record.
// Nobody at the screen (headless without an event script): a modal dialog asks the installed
// dialog responder, as alerts do, and ends cancelled when it has no answer.
#include <functional>
#include <map>

#include "forms/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class DialQzRec;
class VDBLanguageContext;
class VFormInfo;
class VQzDatabase;
class VQzEvent;
namespace nexa {
class VPicture;
}

// Where a dialog type puts its form: the record's window class, the window kind code, the options.
struct QzDialogWindowPlacement {
  nexa::sLONG windowClass = 0;
  nexa::sLONG kindCode = 0;
  nexa::sLONG options = 0;
};
// Types 0 to 5; resizable: the form has not both its width and its height fixed; pendingKind: the
// window kind asked for the next dialog window.
QzDialogWindowPlacement MapDialogType(nexa::sLONG type, bool resizable, nexa::sLONG pendingKind, nexa::sLONG options);

// 0: never; -1: always; else when the period is smaller than the ticks between now and last.
bool QzIsTickDue(nexa::sLONG period, nexa::uLONG last, nexa::uLONG now);

class VQzDialog : public nexa::VRefCountable, private IFormDialogObserver {
 public:
  // --- opening ---
  // Types: see MapDialogType. The first opening shows the window (the form loaded when the dialog
  // was made) and tells the delegate; later ones only bring it to the front.
  bool OpenWindow(nexa::sLONG type, nexa::sLONG options);
  bool OpenWindowOver(nexa::sLONG type, const nexa::VWindow& parent, nexa::sLONG options);
  bool OpenWindowWithPlacement(nexa::sLONG type, const nexa::VWindow& parent, nexa::sLONG options);
  bool DoOpenWindow(const nexa::VWindow& parent, const QzDialogWindowPlacement& placement);
  const QzDialogWindowPlacement& GetPlacement() const { return fPlacement; }
  // Shown inside a window that its owner draws (the form under the owner's own content): the
  // dialog's window stays hidden and the host window keeps the dialog until CloseDialogOfWindow.
  bool OpenInWindow(const nexa::VWindow& host);
  nexa::VWindow GetHostWindow() const { return fHostWindow; }
  // Closes and releases the dialog shown in the window or inside it; nothing when none.
  static void CloseDialogOfWindow(const nexa::VWindow& window);

  // --- running and ending ---
  void RunModalLoop();
  // Runs the form until its next hit or its end.
  void RunModalStep();
  // One event or idle pass of the form and back, hit or not: for a caller that does its own work
  // between passes while the dialog stays open. Nobody at the screen: answered as RunModalStep.
  void RunEventsOnce();
  void Accept();
  void Cancel();
  bool IsFinished() const;
  bool IsAccepted() const { return IsFinished() && !CancelledFlag(); }
  bool IsCancelled() const { return IsFinished() && CancelledFlag(); }
  void ResetResult();
  // Asks the delegate (CanAccept or CanCancel); a refusal returns the dialog to its entry.
  bool ConfirmClose();
  // Ends the form and closes its window; the delegate hears DialogClosing, DialogAccepted or
  // DialogCancelled (accepted when it was neither), DialogClosed. Nothing inside the modal loop.
  // keepWindow: the window stays open and empty for the next form of the process, which takes it.
  void Close(bool keepWindow = false);
  // Takes the dialog out of the holder, closes and releases it.
  static void CloseAndReleaseDialog(VQzDialog** holder, bool keepWindow = false);
  bool IsInModalLoop() const { return fInModalLoop; }

  // --- events ---
  // A menu choice (menu << 16 | item) while the dialog's form is in front: the delegate, else the
  // item's standard action unless skipStandard.
  bool HandleMenuSelection(nexa::sLONG menuItemCode, bool skipStandard);
  bool AllowsFormCloseBox();
  // After each event of a dialog left open: the hit reported, the end confirmed and the dialog closed.
  bool AfterModelessEvent(VQzEvent* event);
  // An owner that takes each event of the dialog left open itself (a null event: the periodic
  // call), after the form ran it; answering true, the owner decides the dialog's end.
  using ModelessEventHook = std::function<bool(VQzEvent* event)>;
  void SetModelessEventHook(ModelessEventHook hook) { fModelessHook = std::move(hook); }
  // The delegate hears nothing more: its owner is going while the dialog may still be held.
  void ForgetDelegate() { fDelegate = nullptr; }
  // Told of every dialog whose form comes to the front, before its delegate hears it (null: none).
  static void SetActivationHook(void (*hook)(VQzDialog* activated));

  // --- timers ---
  void SetTimer(nexa::sLONG period, nexa::uLONG startTick);
  void StopTimer() { SetTimer(0, 0); }
  // The previous period; a non-zero period starts counting from now.
  nexa::sLONG SetTickPeriod(nexa::sLONG period);
  void ClearTickPeriod() { SetTickPeriod(0); }
  // 0: never; -1: always; else when more than the period has gone since the last idle call.
  bool IsTickDue(nexa::uLONG now) const;
  bool RunIdleTick();
  void PostCallEvent();
  void PostCallEventNoCommit();
  // Runs the form's methods for the event now, before returning, in the dialog's own language
  // context: the objects' methods that take it, then the form method, as an outside call (10)
  // reaches them at the form's idle turn. A caller about to read the form's variables lets the
  // form's code bring its pending edits into them first. False when the form is not running.
  bool RunFormEventMethods(nexa::sLONG code);

  // --- variables (kind: 0 local, 1 process, 2 interprocess; dialogs use 1) ---
  nexa::sLONG GetLongVariable(const nexa::VString& name, nexa::sLONG kind = 1);
  void SetLongVariable(const nexa::VString& name, nexa::sLONG value, nexa::sLONG kind = 1);
  double GetRealVariable(const nexa::VString& name, nexa::sLONG kind = 1);
  void SetRealVariable(const nexa::VString& name, double value, nexa::sLONG kind = 1);
  void GetTextVariable(const nexa::VString& name, nexa::VString& out, nexa::sLONG kind = 1);
  void SetTextVariable(const nexa::VString& name, const nexa::VString& value, nexa::sLONG kind = 1);
  bool GetBooleanVariable(const nexa::VString& name, nexa::sLONG kind = 1);
  void SetBooleanVariable(const nexa::VString& name, bool value, nexa::sLONG kind = 1);
  // What a person typed: a number for a numeric variable, else the text.
  void SetVariableFromText(const nexa::VString& name, const nexa::VString& text);
  // A variable's value as the form shows it: numbers too, whole ones without decimals.
  nexa::VString ShownText(const nexa::VString& name);
  void GetPictureVariable(const nexa::VString& name, nexa::VPicture& out, nexa::sLONG kind = 1);
  void SetPictureVariable(const nexa::VString& name, const nexa::VPicture& value, nexa::sLONG kind = 1);

  // --- objects (byVariable: the name is a variable's, else an object name with wildcards) ---
  void SetObjectEnabled(const nexa::VString& name, bool byVariable, bool enabled);
  bool IsObjectEnabled(const nexa::VString& name, bool byVariable);
  void SetObjectVisible(const nexa::VString& name, bool byVariable, bool visible);
  bool IsObjectVisible(const nexa::VString& name, bool byVariable);
  void SetObjectTitle(const nexa::VString& name, bool byVariable, const nexa::VString& title);
  // The tip of the control objects named like the name; empty: their form's tip again.
  void SetObjectTip(const nexa::VString& name, const nexa::VString& tip);
  // The value of the first control named like the name (cut to 31 characters); true when the
  // control's value changed, the control then marked for redrawing.
  bool SetObjectValue(const nexa::VString& name, nexa::sLONG value);
  void GetObjectTitle(const nexa::VString& name, bool byVariable, nexa::VString& out);
  VFormObject* FindObject(const nexa::VString& name);
  // The plug-in areas of that object name show the legacy views the delegate's CreateAreaView
  // makes; one on the page shown starts at once, the others when their page shows.
  void InstallAreaViews(const nexa::VString& name);
  bool HasObject(const nexa::VString& name) { return FindObject(name) != nullptr; }
  void GotoObject(const nexa::VString& variable);
  void GotoPage(nexa::sLONG page);
  nexa::sLONG GetCurrentPage();

  // --- window and form ---
  nexa::VWindow GetWindow() const;
  nexa::VWindow GetParentWindow() const { return fParentWindow; }
  VDBLanguageContext* GetLanguageContext() const;
  saisierec* GetFormController() const;
  DialQzRec* GetRecord() const { return fRecord; }
  IQzDialogDelegate* GetDelegate() const { return fDelegate; }
  const nexa::VString& GetFormName() const { return fFormName; }
  bool BringToFront();
  bool HideWindow();
  bool ShowWindow();
  bool IsVisible() const;
  void SetTitle(const nexa::VString& title);
  void GetTitle(nexa::VString& out) const;
  void SetSaveGeometry(bool flag) { fSaveGeometry = flag; }
  bool GetSaveGeometry() const { return fSaveGeometry; }
  void MarkVariablesChanged() { fVariablesChanged = true; }
  void RefreshIfChanged();
  // A four-character tag of the dialog's window ('ABOU'...), by which the dialog is found again.
  void SetWindowTag(nexa::uLONG tag) { fWindowTag = tag; }
  nexa::uLONG GetWindowTag() const { return fWindowTag; }

  // The open dialog of the window, or of the tag; retained, null when none.
  static VQzDialog* GetDialogOfWindow(const nexa::VWindow& window);
  static VQzDialog* FindDialogByWindowTag(nexa::uLONG tag);

 private:
  friend VQzDialog* NewDialogFromFormInContext(VQzDatabase*, VDBLanguageContext*, const nexa::VString&,
                                               IQzDialogDelegate*, bool);
  VQzDialog(DialQzRec* record, IQzDialogDelegate* delegate, const nexa::VString& formName);
  ~VQzDialog() override;

  // IFormDialogObserver
  void FormEventDelivered(nexa::sLONG code, VObjectRecord* object) override;
  void FormPageShown(nexa::sLONG page) override;
  void FormPageHiding(nexa::sLONG page) override;
  void FormIdleTurn() override;
  bool FormHoldsCloseBox() override { return AllowsFormCloseBox(); }
  void HoldForFormStep(bool hold) override { hold ? (void)Retain() : (void)Release(); }
  // The window's menu choices reach the delegate's menu handling, the application's commands its
  // command handling.
  bool FormMenuChoice(nexa::sLONG choice) override;
  bool FormCommand(nexa::uLONG code, nexa::sLONG value1, nexa::sLONG value2) override;
  bool FormEditCommand(nexa::uLONG code, VObjectRecord* focus) override;

  bool CancelledFlag() const;
  void SetResult(bool finished, bool cancelled);
  void ReportHit(const nexa::VString& hit);
  // Nobody at the screen: the responder's answers until one ends the dialog.
  void RunHeadless();
  template <class F>
  void ForEachObject(const nexa::VString& name, bool byVariable, F&& action);

  DialQzRec* fRecord;
  IQzDialogDelegate* fDelegate;  // not owned
  nexa::VString fFormName;
  bool fInModalLoop = false;
  bool fVariablesChanged = false;
  bool fClosing = false;
  bool fOpened = false;
  bool fRegistered = false;
  bool fSaveGeometry = false;
  bool fFinished = false, fCancelled = false;  // the result while the form has no controller
  nexa::sLONG fTickPeriod = 0;
  nexa::uLONG fLastTick = 0;
  nexa::uLONG fWindowTag = 0;
  nexa::VWindow fParentWindow;
  nexa::VWindow fHostWindow;  // set while shown inside another window
  QzDialogWindowPlacement fPlacement;
  ModelessEventHook fModelessHook;
};

// The form of that name: in the database itself (unless skipHost), else in its sub-databases from
// the first. A new reference, or null.
VFormInfo* FindDialogForm(VQzDatabase* database, const nexa::VString& name, bool skipHost);
// A dialog on the form (loaded, not shown yet), with one reference for the caller; null when the
// form is unknown or does not load. Its variables live in the language context given, else in the
// calling process's.
VQzDialog* NewDialogFromFormInContext(VQzDatabase* database, VDBLanguageContext* context, const nexa::VString& name,
                                      IQzDialogDelegate* delegate, bool skipHost);
VQzDialog* NewDialogFromForm(VQzDatabase* database, const nexa::VString& name, IQzDialogDelegate* delegate,
                             bool skipHost);
// A form of the program's dialogs shown modally with its delegate (titled, unless the title is
// empty): 1 accepted, 0 cancelled, -1 not shown (nobody at the screen, no such form, no dialogs).
// Before the process has a language of its own (while a database opens), the form's variables
// live in a context of the program's dialogs made for it.
int RunProgramDialogForm(const nexa::VString& form, const nexa::VString& title, IQzDialogDelegate& delegate);
VQzDialog* NewDialogFromFormOfContext(VDBLanguageContext* context, const nexa::VString& name,
                                      IQzDialogDelegate* delegate, bool skipHost);

// --- external areas of dialog forms ---
// What an area's call carries; a delegate that takes the area sets the handler.
class IQzDialogAreaHandler;
struct QzDialogAreaCall {
  nexa::sWORD code = 0;  // 16 and 602 start the area, 17 ends it
  nexa::sLONG value = 0;
  nexa::VString name;
  nexa::sLONG* data = nullptr;  // the area's data word: its identifier, or -2 when refused
  IQzDialogAreaHandler* handler = nullptr;
};
class IQzDialogAreaHandler {
 public:
  virtual ~IQzDialogAreaHandler() = default;
  virtual void AreaEvent(QzDialogAreaCall& call) = 0;
};
// The area runtime's call: a start asks the dialog's delegate for a handler, kept under a new
// identifier (0x18000000 + a 12-bit counter); later calls go to the handler, which is deleted
// after call 17.
void DialogAreaCallback(VQzDialog* dialog, nexa::sLONG* areaData, const nexa::VString& areaName,
                        nexa::sLONG areaValue, nexa::sWORD callCode);
// The next free identifier; -2 when every one is in use.
nexa::sLONG NextDialogAreaIdentifier();
// Handlers kept (tests).
size_t CountDialogAreaHandlers();
