#include "data/QueryEditors.h"

#include "data/EditorDialog.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"

bool ShowProcessQueryEditor(VDBLanguageContext* context, nexa::sLONG table, VQueryLines*, bool) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBQzTableProxy* proxy = base ? GetDatabaseTableProxy(base->GetDatabase(), table) : GetTableProxy(table);
  return RunEditorDialog("query_editor", proxy);
}

bool ShowQueryByFormulaEditor(VDBQzTableProxy* proxy, VQzTokens**, VQuerySettings*, nexa::sLONG, QzWindowRef) {
  return RunEditorDialog("query_by_formula_editor", proxy);
}
