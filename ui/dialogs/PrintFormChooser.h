#pragma once
// Before records of a table are printed, the user picks the output form in "ChooseFormatPrint":
// the forms of the table, the table's current forms marked; the one chosen becomes the table's
// output form in the calling process.
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQzDatabase;
class VTree;

// The forms of the table (the project forms for none) that are not hidden, by name: reference the
// form's key; with marks, the table's input form, output form or both get a mark character before
// the name ("I ", "O ", "B " unless the program's texts say otherwise). With allTables, one item
// per table of the database instead (reference the table's number).
void FillFormList(VTree* list, VQzDatabase* database, bool allTables, VDBQzTableProxy* table, bool marks = true);
// True when a form was chosen (and made the output form).
bool RunPrintFormChooser(VQzDatabase* database, VDBQzTableProxy* table);
