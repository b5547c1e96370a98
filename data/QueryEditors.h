#pragma once
// The editors a command opens for a table besides the query editor: the query-by-formula editor,
// which gives a formula and has no window yet (it makes its request to the dialog responder, form
// "query_by_formula_editor", and answers cancelled), and the form chooser.
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;
class VQzTokens;

// Option of the query-by-formula editor for the language's commands.
constexpr nexa::sLONG kQueryByFormulaEditorOptions = 8;

// True when the user validated; the formula (retained, may be null on entry) is then the one
// entered.
bool ShowQueryByFormulaEditor(VDBQzTableProxy* proxy, VQzTokens** ioFormula, VQuerySettings* settings,
                              nexa::sLONG options, QzWindowRef window);

// Kind of the form chooser that offers a table's forms.
constexpr nexa::uLONG kFormChooserTableForms = 0x5446524D;  // 'TFRM'
// The form chooser (form "form_chooser"): the forms listed, the current one in its entry; true
// with the name chosen when it names one of them (case aside).
bool ChooseTableForm(VDBQzTableProxy* table, const std::vector<nexa::VString>& forms, nexa::VString& ioCurrent,
                     nexa::sLONG flags, nexa::uLONG kind, QzWindowRef window);
