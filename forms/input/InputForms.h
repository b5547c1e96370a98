#pragma once
// Forms shown for entry in windows: a table's input form for a record, a form as a dialog. The
// calling process shows the window, runs the form's events until the entry ends and closes it;
// the caller learns whether it was accepted. With nobody to answer (headless without an event
// script) the form shows, loads, and its entry ends cancelled at once.
#include <functional>

#include "platform/fundus/Kernel.h"

class calcblock;
class saisierec;
class VCurrentForm;
class VDBLanguageContext;
class VQzDatabase;

enum class EFormRunKind {
  kRecord,  // a table's record: the entry commits or drops the record the table context holds
  kDialog,  // a form as a dialog: no record is saved
};

// Shows the form modally in a window of its own; true when the entry was accepted. Without a
// window server, or when the form does not load, the entry ends cancelled (false).
bool RunFormModal(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form, EFormRunKind kind);

// Whether someone can act on a form (a person at a display, an event script still playing). The
// program's display sets it; none: nobody.
void SetFormUserPresence(std::function<bool()> present);
bool IsFormUserPresent();

// Installs the event dispatcher of form windows and the runner of the record entry forms.
void InstallInputForms();

// The controller showing the block's form, or the innermost form the process shows; null when
// none.
saisierec* GetRunningFormController(const calcblock* block);
