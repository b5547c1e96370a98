#include "data/EditorDialog.h"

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

bool RunEditorEntries(const std::string& form, VDBQzTableProxy* table, const nexa::VString& help,
                      const std::vector<std::pair<std::string, nexa::VString>>& entries, QzDialogAnswer& out) {
  QzDialogRequest request;
  request.form = form;
  nexa::VString name;
  GetTableName(table, name);
  request.texts.emplace_back("table", name);
  request.texts.emplace_back("mess0", help);
  for (const auto& entry : entries) request.texts.push_back(entry);
  request.choices = {"bOK", "bCancel"};
  request.defaultChoice = "bOK";
  out = RunHeadlessDialog(request);
  if (out.cancelled || out.hit != "bOK") return false;
  nexa::VString value;
  for (const auto& entry : entries)
    if (!out.Value(entry.first, value)) return false;
  return true;
}

nexa::sWORD FieldNamed(VDBQzTableProxy* table, const nexa::VString& name) {
  nexa::VString trimmed = name;
  while (trimmed.GetLength() > 0 && trimmed[0] == u' ') trimmed.Remove(1, 1);
  while (trimmed.GetLength() > 0 && trimmed[trimmed.GetLength() - 1] == u' ') trimmed.Truncate(trimmed.GetLength() - 1);
  if (!table || trimmed.IsEmpty()) return 0;
  return nexa::sWORD(FindFieldNumber(table, trimmed));
}
