#pragma once
// The headless run of the data editors' dialogs.
#include <string>

class VDBQzTableProxy;

// Asks the dialog responder for the form with the table's name in its "table" text; true when
// the validating button was hit. Without a responder the dialog is cancelled.
bool RunEditorDialog(const std::string& form, VDBQzTableProxy* table);
