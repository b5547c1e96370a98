#include "ui/dialogs/DialogArrays.h"

#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sWORD;
using nexa::VString;

namespace dialogarrays {

nexa::VRefPtr<VDataSource_variable> DialogVariable(VQzDialog* dialog, const char* name) {
  return nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

void FillTextArray(VQzDialog* dialog, const char* name, const std::vector<VString>& texts, sWORD selected) {
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(dialog, name);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& text : texts) array.AppendText(text);
  array.SetSelectedElement(selected);
}

sWORD SelectedElement(VQzDialog* dialog, const char* name) {
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(dialog, name);
  VDataSource_array array(variable.Get());
  return array.GetSelectedElement();
}

void SelectElement(VQzDialog* dialog, const char* name, sWORD element) {
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(dialog, name);
  VDataSource_array array(variable.Get());
  array.SetSelectedElement(element);
}

VString TextElement(VQzDialog* dialog, const char* name, sWORD element) {
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(dialog, name);
  VDataSource_array array(variable.Get());
  VString text;
  if (array.GetTextElement(element, text) != 0) text.Clear();
  return text;
}

void SetTextElement(VQzDialog* dialog, const char* name, sWORD element, const VString& text) {
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(dialog, name);
  VDataSource_array array(variable.Get());
  array.SetTextElement(element, text);
}

}  // namespace dialogarrays
