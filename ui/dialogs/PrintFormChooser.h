#pragma once
// Before records of a table are printed, the user picks the output form in "ChooseFormatPrint":
// the forms of the table, its current ones marked, a preview of the one selected; the one chosen
// becomes the table's current output form in the calling process.
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VDBTableContext;
class VQzDatabase;
class VTree;

// The forms of the table (the project forms for none) that are not hidden, by name: reference the
// form's key, icon 501; with marks, the table's input form, output form or both get a mark
// character before the name ("I ", "O ", "B " unless the program's texts say otherwise). The
// current ones are those the process chose (the context), else the table's default forms. With
// allTables, one item per visible table instead (reference the table's number, icon 500) whose
// sub-list holds its forms.
void FillFormList(VTree* list, VQzDatabase* database, bool allTables, VDBQzTableProxy* table, bool marks = true,
                  VDBTableContext* context = nullptr);
// A new list of the table's forms, unmarked, reference 0, expanded.
VTree* NewTableFormList(VQzDatabase* database, VDBQzTableProxy* table);
// True when a form was chosen (and made the output form).
bool RunPrintFormChooser(VQzDatabase* database, VDBQzTableProxy* table);
