#pragma once
// Dialog records: a form of a database shown in a window for code that drives it by names, one
// hit at a time (a click, a change, the window resized, the end of its entry). Open records are
// chained program-wide so that the events of their windows reach their owners.
#include <functional>
#include <memory>
#include <vector>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"

class FormRun;
class saisierec;
class VDBLanguageContext;
class VQzDatabase;
class VQzEvent;
class DialQzRec;
class IFormDialogObserver;
struct DateRecord;
struct ValueCell;
namespace nexa {
class VPicture;
}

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
  // ModalDialog passes running on it: their form steps give it its idle turns.
  nexa::sLONG modalPasses = 0;

 private:
  friend DialQzRec* OpenDialogByName(const nexa::VString&, nexa::sWORD, DialQzRec*, bool);
  friend void EndDialog(DialQzRec*, bool);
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
// What an event of the dialog's window changed in its objects, drawn (nothing else of a step).
void DrawDialogChanges(DialQzRec* record);

// The form closes (its unload event); a second call does nothing. keepWindow: its window stays,
// empty, for the next form of the process.
void EndDialog(DialQzRec* record, bool keepWindow = false);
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
// The open dialogs of the current process that no modal pass runs and that are not busy in an
// event of their own get their form's idle step (timers, outside calls, a control held still),
// then their owner's call with no event.
void IdleProcessDialogRecords();
nexa::uLONG GetDialogChainStamp();

// The dialog's process variables by name.
nexa::sLONG GetDialogLong(DialQzRec* record, const nexa::VString& name);
void SetDialogLong(DialQzRec* record, const nexa::VString& name, nexa::sLONG value);
double GetDialogReal(DialQzRec* record, const nexa::VString& name);
void SetDialogReal(DialQzRec* record, const nexa::VString& name, double value);
nexa::VString GetDialogText(DialQzRec* record, const nexa::VString& name);
void SetDialogText(DialQzRec* record, const nexa::VString& name, const nexa::VString& value);
void GetDialogDate(DialQzRec* record, const nexa::VString& name, DateRecord* outDate);
void SetDialogDate(DialQzRec* record, const nexa::VString& name, const DateRecord& date);
nexa::sLONG GetDialogTime(DialQzRec* record, const nexa::VString& name);
void SetDialogTime(DialQzRec* record, const nexa::VString& name, nexa::sLONG seconds);
// A copy of the picture; null writes an empty picture.
void SetDialogPicture(DialQzRec* record, const nexa::VString& name, const nexa::VPicture* picture);
// The picture of a picture variable (empty when it holds none).
nexa::VPicture GetDialogPicture(DialQzRec* record, const nexa::VString& name);
// The bytes of a BLOB variable (a copy); SetDialogBlob writes them.
std::vector<nexa::uBYTE> GetDialogBlob(DialQzRec* record, const nexa::VString& name);
void SetDialogBlob(DialQzRec* record, const nexa::VString& name, const std::vector<nexa::uBYTE>& bytes);
// The value of any kind (an object, an array...): a copy the caller disposes of; the status of the
// read. The write takes the cell's copy; typed, a value of another kind converts to the variable's.
nexa::sWORD GetDialogVariable(DialQzRec* record, const nexa::VString& name, ValueCell* outValue);
nexa::sWORD SetDialogVariable(DialQzRec* record, const nexa::VString& name, ValueCell* value, bool typed);

// --- arrays: elements from 1; an index outside 0 to the count appends ---
nexa::sWORD GetDialogArraySelection(DialQzRec* record, const nexa::VString& name);
void SetDialogLongElement(DialQzRec* record, const nexa::VString& name, nexa::sLONG index, nexa::sLONG value);
void SetDialogRealElement(DialQzRec* record, const nexa::VString& name, nexa::sLONG index, double value);
void SetDialogTextElement(DialQzRec* record, const nexa::VString& name, nexa::sLONG index, const nexa::VString& text);
void SetDialogPictureElement(DialQzRec* record, const nexa::VString& name, nexa::sLONG index,
                             const nexa::VPicture& picture);
// Empty for an index outside the array.
nexa::VString GetDialogTextElement(DialQzRec* record, const nexa::VString& name, nexa::sLONG index);
void DeleteDialogArrayElements(DialQzRec* record, const nexa::VString& name, nexa::sLONG position, nexa::sLONG count);
// The variable becomes an empty array of the kind (a string array of the width, 1 to 255).
void NewDialogArray(DialQzRec* record, const nexa::VString& name, nexa::uBYTE arrayType, nexa::sLONG width = 0);
