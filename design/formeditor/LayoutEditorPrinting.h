#pragma once
// Printing the form as it is laid out: page 0 and the current page at full size, cut into sheets
// of the printer's printable area, row by row; the editor's own view (zoom, scroll) is left as it
// was.
#include "design/formeditor/LayoutEditor.h"

// The sheets a form extent takes on bodies of that size: across, then down (at least 1 each).
void CountPrintSheets(nexa::sLONG extentWidth, nexa::sLONG extentHeight, nexa::sLONG bodyWidth, nexa::sLONG bodyHeight,
                      nexa::sLONG& across, nexa::sLONG& down);
// Prints the editor's form as a job named after the window title; the number of sheets printed
// (0 when the print dialog was cancelled, -1 when printing failed).
nexa::sLONG PrintEditorForm(LayoutEditor& editor, const nexa::VString& jobName);
