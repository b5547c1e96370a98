#pragma once
// The formula editor: the form "Calc Editor" of the program's dialogs on a formula of a table.
// The formula is parsed with the names users' formulas may call after every edit; one that does
// not parse, or calls what it may not, shows the reason and keeps OK disabled. Formulas are saved
// to and loaded from formula files (".qfr").
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class IQzDatabase;
class VDBQzTableProxy;
class VQzDatabase;
class VQzDialog;
class VTree;

// The formula as it will be kept (the parsed tokens printed back) or, false, why it cannot be.
bool CheckFormulaText(nexa::sLONG table, const nexa::VString& text, nexa::VString& outFormula,
                      nexa::VString& outMessage, IQzDatabase* database = nullptr);
// True when the user validated a formula, which is then in ioText; else ioText is unchanged.
bool EditFormulaText(nexa::sLONG table, nexa::VString& ioText, IQzDatabase* database = nullptr);

// Flag of the formula editors: names are shown and read in the virtual structure.
constexpr nexa::sLONG kFormulaEditorVirtualStructure = 8;
// The editor on a formula's token line (none: a new formula). Accepted, the line is replaced by
// the one of the formula validated (true); cancelled, the caller's line is left as it was.
bool EditFormulaHandle(nexa::sLONG table, Handle& ioFormula, nexa::sLONG flags = 0);
// The editor on a new formula of the table: its token line when the user validated one, else
// none.
Handle NewFormulaFromEditor(VDBQzTableProxy* table);

// The database whose methods are the dialog form's: the routines its methods call go there.
VQzDatabase* FormDatabase(VQzDialog* dialog);
// The routines a formula of that kind may call, as the list "tRoutines" of the editors shows
// them: the usable project methods of the database (invisible ones too for kind 4) that users'
// formulas may call, in the method list's order, each with its identifier. Emptied first.
void FillRoutineList(VTree& list, VQzDatabase* database, nexa::sLONG kind);

// "C_GET_COMMAND_LIST"(->text array; ->longint array; ->text array): the names of the language's
// commands and their numbers, in number order, and the names of the command themes.
void GetCommandListNativeMethod(void* record);
