#pragma once
// The query editors a command opens for a table: the process's query editor, which fills query
// lines, and the query-by-formula editor, which gives a formula. Until they have windows of
// their own they cannot be shown: each makes its request to the dialog responder (forms
// "query_editor" and "query_by_formula_editor", the table's name under "table") and answers
// cancelled, leaving what it was given as it was.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;
class VQzTokens;

// Option of the query-by-formula editor for the language's commands.
constexpr nexa::sLONG kQueryByFormulaEditorOptions = 8;

// True when the user validated; the lines then hold the criteria. `showDestination` offers the
// destination choices beside the criteria.
bool ShowProcessQueryEditor(VDBLanguageContext* context, nexa::sLONG table, VQueryLines* lines,
                            bool showDestination);
// True when the user validated; the formula (retained, may be null on entry) is then the one
// entered.
bool ShowQueryByFormulaEditor(VDBQzTableProxy* proxy, VQzTokens** ioFormula, VQuerySettings* settings,
                              nexa::sLONG options, QzWindowRef window);
