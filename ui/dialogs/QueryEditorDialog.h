#pragma once
// The query editor of a table. When the program's dialogs hold the form "Query", its own methods
// edit the query (checking it through "C_CHECK_SYNTAX" as it is typed) and hand it back as the
// text of a formula, with the destination chosen; otherwise the one-criterion editor edits the
// query lines.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;

// Flag of the editors: names are shown in the virtual structure.
constexpr nexa::sLONG kQueryEditorVirtualStructure = 8;

// True when the user accepted; the lines then hold the query (a formula from the form "Query",
// which replaces any lines) and the settings its destination.
// Without the form, the one-criterion editor runs under the form name given.
bool RunQueryEditor(VDBQzTableProxy* table, VQueryLines& lines, VQuerySettings& settings, nexa::sLONG flags,
                    QzWindowRef parent, const char* lineEditorForm = "query_lines_editor");
// The form "Query" alone: accepted, outFormula (when given) receives the new token line, null
// when the text does not read (the settings then stay as they were). False when cancelled or
// when the form cannot be shown.
bool RunQueryFormDialog(VDBQzTableProxy* table, Handle* outFormula, VQuerySettings& settings, nexa::sLONG flags,
                        QzWindowRef parent);

// Whether the program's dialogs hold the form "Query" (the host database's forms first).
bool HasQueryEditorForm();

// The form's destination choice (1 to 4) for a search mode (0 to 3), and back: one to one, so a
// choice the user keeps gives the mode it was shown for. False for a choice that is none.
nexa::sLONG QueryDestinationChoice(nexa::uBYTE searchIn);
bool SearchInOfQueryDestination(nexa::sLONG choice, nexa::uBYTE& outSearchIn);

// A routine the form's methods may call while the query form is open, besides the editor's own
// "C_CHECK_SYNTAX"; its owner offers it once (a later offer of the same name replaces it).
void OfferQueryFormNativeMethod(const char* name, void (*handler)(void* callRecord));
// "C_CHECK_SYNTAX"(formula) -> text: empty when the formula reads and may run, else the reason.
void CheckQuerySyntaxNativeMethod(void* record);

// What "C_CHECK_SYNTAX" checks against while a query dialog of a process is open: kept for the
// dialog's lifetime, found by the process its form's methods run in (the latest of that process).
class StQueryFormState {
 public:
  StQueryFormState(VDBLanguageContext* context, nexa::sLONG table, bool virtualStructure);
  ~StQueryFormState();
  StQueryFormState(const StQueryFormState&) = delete;
  StQueryFormState& operator=(const StQueryFormState&) = delete;
  static const StQueryFormState* Find(const VDBLanguageContext* context);
  nexa::sLONG Table() const { return fTable; }
  bool VirtualStructure() const { return fVirtualStructure; }

 private:
  VDBLanguageContext* fContext;
  nexa::sLONG fTable;
  bool fVirtualStructure;
};
