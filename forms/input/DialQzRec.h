#pragma once
// Dialog records: a form of a database shown in a window for code that drives it by names, one
// hit at a time (a click, a change, the window resized, the end of its entry). Open records are
// chained program-wide so that the events of their windows reach their owners.
#include <functional>
#include <memory>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"

class FormRun;
class saisierec;
class VDBLanguageContext;
class VQzDatabase;
class VQzEvent;
class DialQzRec;
class IFormDialogObserver;

// Answers true when it consumed the event (a null event: a periodic call).
using DialogEventCallback = std::function<bool(DialQzRec* record, VQzEvent* event)>;

class DialQzRec : public nexa::VObject {
 public:
  // The record's variables live in the language context's process (its main context, retained).
  DialQzRec(VQzDatabase* database, VDBLanguageContext* context);
  ~DialQzRec() override;
  DialQzRec(const DialQzRec&) = delete;
  DialQzRec& operator=(const DialQzRec&) = delete;

  // Null until the form shows.
  saisierec* GetController() const;
  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  FormRun* GetRun() const { return fRun.get(); }
  nexa::VWindow GetWindow() const;

  DialogEventCallback eventCallback;
  nexa::sLONG userValue = 0;
  DialQzRec* next = nullptr;      // older in the chain
  DialQzRec* previous = nullptr;  // newer in the chain
  void* owner = nullptr;
  // Given to the controller when the form shows (not owned).
  IFormDialogObserver* observer = nullptr;
  nexa::sWORD dialogMode = 0;
  // Set from creation until the form shows, and again once the dialog has ended.
  bool ended = true;
  nexa::sWORD changeCounter = 0;
  nexa::VString formName;
  // Incremented by each hit and each end of the entry: a modal pass ends when it moves.
  nexa::sLONG hitCounter = 0;
  // The page the form opens on.
  nexa::sLONG firstPage = 1;

 private:
  friend DialQzRec* OpenDialogByName(const nexa::VString&, nexa::sWORD, DialQzRec*, bool);
  friend void EndDialog(DialQzRec*);
  friend void CloseDialogWindow(DialQzRec*);
  VQzDatabase* fDatabase;                 // not owned
  VDBLanguageContext* fLanguageContext;   // not owned: the process's
  std::unique_ptr<FormRun> fRun;
};

DialQzRec* NewDialogRecord(VQzDatabase* database, VDBLanguageContext* context);
// Shows the project form of that name of the record's database (a new record on the database
// when none is given) as a dialog: mode 1 modal. The record, even when no such form exists (then
// it stays ended); null without a database.
DialQzRec* OpenDialogByName(const nexa::VString& name, nexa::sWORD mode, DialQzRec* record, bool doNotShow = false);
// The record of the form shown in the window; null when none.
DialQzRec* GetWindowDialogRecord(const nexa::VWindow& window);

// Runs the dialog until one object is hit (its variable's name in outHit, at most 31 characters),
// its window is resized ("+++" when nothing was hit) or its entry ends. The finished flag; whether
// it was cancelled in outCancelled.
bool ModalDialog(DialQzRec* record, nexa::VString& outHit, bool* outCancelled);

// The entry focus goes to the object that shows the variable; nothing once the dialog ended.
void GotoDialogObject(DialQzRec* record, const nexa::VString& variable);
// Before the dialog shows, the page it opens on; afterwards the page shows at once.
void SetDialogPage(DialQzRec* record, nexa::sLONG page);
nexa::sLONG GetDialogPage(DialQzRec* record);
// The form's timer (ticks); from the start tick, or now when 0.
void SetDialogTimer(DialQzRec* record, nexa::sLONG period, nexa::uLONG start);
// Batches of changes: the dialog is drawn again once the batch ends.
DialQzRec* BeginDialogChanges(DialQzRec* record);
void EndDialogChanges(DialQzRec* record);
void EndNestedDialogChanges(DialQzRec* record);
void RefreshDialog(DialQzRec* record);

// The form closes (its unload event); a second call does nothing.
void EndDialog(DialQzRec* record);
// Ended, and its window gone; the record stays.
void CloseDialogWindow(DialQzRec* record);
// Ended, the window gone unless kept, the record deleted.
void CloseDialog(DialQzRec* record, bool keepWindow);

// The chain of open records, newest first.
void RegisterDialogRecord(DialQzRec* record, DialogEventCallback callback);
void UnregisterDialogRecord(DialQzRec* record);
bool IsDialogRecordRegistered(const DialQzRec* record);
DialQzRec* FindDialogRecordByWindow(const nexa::VWindow& window);
bool CallDialogRecordCallback(DialQzRec* record, VQzEvent* event);
// Each record of the current process gets a call with no event (those a callback ended are skipped).
void NotifyProcessDialogRecords();
nexa::uLONG GetDialogChainStamp();

// The dialog's process variables by name.
nexa::sLONG GetDialogLong(DialQzRec* record, const nexa::VString& name);
void SetDialogLong(DialQzRec* record, const nexa::VString& name, nexa::sLONG value);
double GetDialogReal(DialQzRec* record, const nexa::VString& name);
void SetDialogReal(DialQzRec* record, const nexa::VString& name, double value);
nexa::VString GetDialogText(DialQzRec* record, const nexa::VString& name);
void SetDialogText(DialQzRec* record, const nexa::VString& name, const nexa::VString& value);
