#pragma once
// The auto-format dialog of the report editor (form "DAZ_Formatting"): the form's own methods
// format the report through the quick report commands on the area whose number the dialog
// gives them in "Lon_reportArea".
class CQR_BuilderPlugin;

// Whether the user accepted. Cancel gives the report back as it was when the dialog opened; a
// second formatting dialog on an area that shows one already is not opened (false).
bool ShowAutoFormatDialog(CQR_BuilderPlugin& area);
