#include "data/QueryEditors.h"

#include "data/EditorDialog.h"
#include "database/TableProxyHelpers.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

bool ShowQueryByFormulaEditor(VDBQzTableProxy* proxy, VQzTokens**, VQuerySettings*, sLONG, QzWindowRef) {
  return RunEditorDialog("query_by_formula_editor", proxy);
}

bool ChooseTableForm(VDBQzTableProxy* table, const std::vector<VString>& forms, VString& ioCurrent, sLONG, uLONG kind,
                     QzWindowRef) {
  if (!table || kind != kFormChooserTableForms || forms.empty()) return false;
  VString listed("Forms:");
  for (const VString& form : forms) listed.AppendCString(" ").AppendString(form);
  QzDialogAnswer answer;
  if (!RunEditorEntries("form_chooser", table, listed, {{"EntForm", ioCurrent}}, answer)) return false;
  VString chosen;
  answer.Value("EntForm", chosen);
  for (const VString& form : forms)
    if (form.CompareToString(chosen, true) == CR_EQUAL) {
      ioCurrent = form;
      return true;
    }
  ShowAlert(VString("No form is named \"").AppendString(chosen).AppendCString("\"."), 0);
  return false;
}
