#pragma once
// Forms shown for entry in windows: a table's input form for a record, a form as a dialog. The
// calling process shows the window, runs the form's events until the entry ends and closes it;
// the caller learns whether it was accepted. With nobody to answer (headless without an event
// script) the form shows, loads, and its entry ends cancelled at once.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class calcblock;
namespace nexa {
class VJSONObject;
class VString;
}
class saisierec;
class VCurrentForm;
class VFormContext;
class VDBLanguageContext;
class VDBTableContext;
class VQzDatabase;

enum class EFormRunKind {
  kRecord,  // a table's record: the entry commits or drops the record the table context holds
  kDialog,  // a form as a dialog: no record is saved
};

// Shows the form modally in a window of its own; true when the entry was accepted. Without a
// window server, or when the form does not load, the entry ends cancelled (false).
// `saveOnAccept` stores the record when the user accepts, while the form is still shown: when it
// fails (a trigger refused, a method interrupted) the form stays open on the record.
// The record an entry showed, once the entry is over: a new subrecord cancelled goes again, a
// new record saved joins its table's selection, a cancelled record (not a subrecord) is unloaded.
void SettleEnteredRecord(VDBTableContext* table, bool cancelled, bool wasNew);

// The selection index that an entry ended by a record move leads to (end types 3 next,
// 4 previous, 5 first, 6 last) from `index` among `count`; -1 when there is none to go to (past
// either end, or no move), and the entry ends there.
nexa::sLONG RecordMoveTarget(nexa::uBYTE endType, nexa::sLONG index, nexa::sLONG count);

// With `enclosing`, the entry is nested in that controller's: it is its nested entry while it
// runs, and that controller ends it (`saisierec::EndNestedEntry`) before its form closes.
// `outEndType` receives how the entry ended (`saisierec::endType`: a record move among them).
bool RunFormModal(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form, EFormRunKind kind,
                  const std::function<bool()>& saveOnAccept = nullptr, saisierec* enclosing = nullptr,
                  nexa::uBYTE* outEndType = nullptr);

// Shows the form in a window and returns at once: the form runs while its method goes on, its
// events handled whenever the process waits, and closes when its entry ends. False when it
// could not be shown.
bool OpenFormModeless(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form, EFormRunKind kind);
// A form made from layout data, one of no form list (a generated form), shown the same way.
struct FormLayoutSource {
  const std::vector<nexa::uBYTE>* layout = nullptr;
  nexa::VString title;
  // left, top, width, height on the screen; a width or height of 0: the form's own size and place.
  nexa::sLONG bounds[4] = {0, 0, 0, 0};
  // Without bounds, the window's place and size from a placement record (left, top, width,
  // height; a width or height of 0: none), in the middle of the screen when bit 0 of the window
  // options is set (the window layer reads none of their other bits).
  nexa::sLONG placement[4] = {0, 0, 0, 0};
  nexa::sLONG windowOptions = 0;
  // A document window rather than a dialog's (the form is no dialog to the user).
  bool documentWindow = false;
  std::function<bool(VFormContext& form, saisierec& controller)> prepare;
  std::function<void(saisierec& controller)> closed;
  // The form window (its reference) the form shows in instead of a window of its own, over the
  // form it holds, which has its window back when this one closes.
  nexa::sLONG hostWindow = 0;
};
// Its controller, null when it could not be shown (no layout or window server, the layout does not
// load, `prepare` refused it).
saisierec* OpenLayoutModeless(VQzDatabase* database, VDBLanguageContext* context, const FormLayoutSource& source);
// Shown modally instead, until its entry ends: whether it was accepted. False when it could not be
// shown.
bool RunLayoutModal(VQzDatabase* database, VDBLanguageContext* context, const FormLayoutSource& source);
// A form shown that way whose entry ended is closed; whether it was.
bool FinishIfEnded(saisierec* controller);
// What follows each event of a form shown that way: a requested page, the action states, the
// end of its entry.
void AfterModelessStep(saisierec* controller);
// The idle calls of the process's forms shown that way (timers), and the end of those that ended;
// then those of its dialogs left open by their code.
void IdleProcessFormWindows();
// Waits for and handles the events of the process's forms shown that way until none is left:
// a process whose method has ended keeps its forms running.
void RunFormWindowsLoop();
// One round of that loop: the next event of the process's form windows (or its idle period),
// with the other processes running meanwhile when there is a scheduler.
void RunFormWindowsStep();

// Opens a window for the form, sized to it and titled with its name, on top of the calling
// process's form windows: the next form the process shows for entry shows in it. Positions of
// 0x10000 and more place it in the middle of the screen across, a third of the way down. The
// window's reference; 0 when the form does not load or there is no window server.
// With saveGeometry the window opens where the form's window was last left (its saved geometry)
// and the form shown there saves its geometry when it closes.
nexa::sLONG OpenFormWindow(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form,
                           nexa::sLONG kind, nexa::sLONG left, nexa::sLONG top, bool saveGeometry = false);

// The saved geometry document of the controller's window: its bounds, the form's sizing and, when
// the form keeps its objects' geometry or includeObjects is set, its page. A new object.
nexa::VJSONObject* BuildGeometryJSON(saisierec& controller, bool includeObjects);
// The saved geometry of the controller's form, when there is one for its layout: its objects
// where they were left and its page. Whether one was applied.
bool RestoreFormGeometry(saisierec& controller);
// Writes that document as the file's content (its folders made); nothing on failure.
void SaveGeometryFile(saisierec& controller, bool includeObjects, const std::string& path);

// Waits for the process's next event and hands it to the controller's window, or gives the
// controller its idle step when none came within the idle period.
void RunFormStep(saisierec& controller);

// Whether someone can act on a form (a person at a display, an event script still playing). The
// program's display sets it; none: nobody.
void SetFormUserPresence(std::function<bool()> present);
bool IsFormUserPresent();

// Ends the form shown in its window, which closes once the entry has ended.
void EndFormWindow(saisierec* controller);

// Installs the event dispatcher of form windows and the runner of the record entry forms.
void InstallInputForms();

// The record chooser that picks one of several related records an entry matches (the dialogs'
// library gives it; without it such an entry finds no related record).
struct QzRecordChooserSource;
using RelatedRecordChooser = bool (*)(const QzRecordChooserSource& source, nexa::sLONG8* outPosition);
void SetRelatedRecordChooser(RelatedRecordChooser chooser);

// Sizes a control to a title (alerts and confirmations whose buttons take translated titles):
// the control of that name (its first 31 characters) takes the title when one is given, grows to
// the left up to its text's width and 20, then moves by the shift. The move of its left edge.
nexa::sWORD FitControlToTitle(saisierec& controller, const nexa::VString& name, const nexa::VString& title,
                              nexa::sWORD shift);

class VFormContext;
// Layout after part of a form grew or shrank (by the amount, in pixels, at a position of the
// form): the objects beyond the line move by the amount, those the line crosses stretch (never
// below nothing), on every page. Nothing unless the form is resizable; a form that does not follow
// its window that way grows only beyond its objects' extent. A list form keeps its first 20
// pixels, and its bands follow vertically: the markers at or below the line move with them, so
// the band the line ends grows by the amount.
void ShiftObjectsHorizontally(VFormContext& context, nexa::sLONG position, nexa::sLONG amount);
void ShiftObjectsVertically(VFormContext& context, nexa::sLONG position, nexa::sLONG amount);
void ShiftListFormObjects(VFormContext& context, nexa::sLONG position, nexa::sLONG amount);
// One page's objects (page 0 too when asked) beyond the line at the position.
void ShiftObjectsOnPage(VFormContext& context, nexa::sLONG page, nexa::sLONG position, nexa::sLONG amount,
                        bool horizontal);
// The object grows taller by the amount; the objects below it on its page move down (or up) by it.
class VFormObject;
void GrowObjectInForm(VFormObject* object, nexa::sLONG amount);

// What the loop of a form offers its environment before the form's window (the user mode's bar
// and its commands, while a record the user mode opened is shown): whether the event was taken.
class VQzEvent;
using FormLoopEventHook = bool (*)(saisierec& controller, VQzEvent* event);
void SetFormLoopEventHook(FormLoopEventHook hook);
// Told when a record's form opens for entry in a window (opened) and when it is about to close.
using RecordFormObserver = void (*)(saisierec& controller, bool opened);
void SetRecordFormObserver(RecordFormObserver observer);

// The application's help for a form, asked by F1 or the help key: the form's database and the
// help reference of its form list entry; whether help was shown. None: the keys go on as others.
using FormHelpHandler = bool (*)(VQzDatabase* database, nexa::sLONG helpReference);
void SetFormHelpHandler(FormHelpHandler handler);

// The controller showing the block's form, or the innermost form the process shows; null when
// none.
saisierec* GetRunningFormController(const calcblock* block);
