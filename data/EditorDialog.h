#pragma once
// The least windows of the data editors: a dialog of the dialog responder with the table's name,
// entry fields and OK and Cancel, shown as a window where someone (or an event script) acts and
// answered by the scripted responder headless.
#include <string>
#include <utility>
#include <vector>

#include "app/base/VQzDialogResponder.h"

class VDBQzTableProxy;

// Makes the editor's request to the dialog responder (the form, the table's name under "table")
// and answers cancelled: the editor cannot be shown.
bool RunEditorDialog(const std::string& form, VDBQzTableProxy* table);

// The editor's request with its entries (name, text shown), OK the default choice: true, with the
// answer, when OK was hit with the entries filled in (an answer without them is no choice).
bool RunEditorEntries(const std::string& form, VDBQzTableProxy* table, const nexa::VString& help,
                      const std::vector<std::pair<std::string, nexa::VString>>& entries, QzDialogAnswer& out);

// The field of the table named by the text (case aside); 0 when none.
nexa::sWORD FieldNamed(VDBQzTableProxy* table, const nexa::VString& name);
