#pragma once
// The auto-format dialog of the report editor (form "DAZ_Formatting"): the form's own methods
// format the report through the quick report commands on the area whose number the dialog
// gives them in "Lon_reportArea".
class CQR_BuilderPlugin;

// Whether the user accepted.
bool ShowAutoFormatDialog(CQR_BuilderPlugin& area);
