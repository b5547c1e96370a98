#include "data/EditorDialog.h"

#include "app/base/VQzDialogResponder.h"
#include "database/TableProxyHelpers.h"

bool RunEditorDialog(const std::string& form, VDBQzTableProxy* table) {
  QzDialogRequest request;
  request.form = form;
  nexa::VString name;
  GetTableName(table, name);
  request.texts.emplace_back("table", name);
  request.choices = {"cancel"};
  request.defaultChoice = "cancel";
  RunHeadlessDialog(request);
  return false;
}
