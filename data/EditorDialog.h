#pragma once
// The headless run of the data editors that have no window yet.
#include <string>

class VDBQzTableProxy;

// Makes the editor's request to the dialog responder (the form, the table's name under "table")
// and answers cancelled: the editor cannot be shown.
bool RunEditorDialog(const std::string& form, VDBQzTableProxy* table);
