#include "data/QueryEditors.h"

#include "app/base/VQzDialogResponder.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"

namespace {

bool RunUnshownEditor(const char* form, const nexa::VString& tableName) {
  QzDialogRequest request;
  request.form = form;
  request.texts.emplace_back("table", tableName);
  request.choices = {"cancel"};
  request.defaultChoice = "cancel";
  RunHeadlessDialog(request);
  return false;
}

}  // namespace

bool ShowProcessQueryEditor(VDBLanguageContext* context, nexa::sLONG table, VQueryLines*, bool) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  nexa::VString name;
  GetTableName(base ? GetDatabaseTableProxy(base->GetDatabase(), table) : GetTableProxy(table), name);
  return RunUnshownEditor("query_editor", name);
}

bool ShowQueryByFormulaEditor(VDBQzTableProxy* proxy, VQzTokens**, VQuerySettings*, nexa::sLONG, QzWindowRef) {
  nexa::VString name;
  GetTableName(proxy, name);
  return RunUnshownEditor("query_by_formula_editor", name);
}
