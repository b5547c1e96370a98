#pragma once
// Labels of the records of a table's selection, printed to the print manager's back end: each
// record one label of its document, sheets of rows by columns labels inside the printable page.
#include "platform/fundus/VString.h"

class VDBTableContext;
struct LabelFieldSheet;
class LabelDocument;

// The name that asks for the label editor instead of a document file.
inline constexpr const char* kLabelEditorName = ":::";

// With documentGiven and the name ":::" the label editor runs first on the table's document (a
// cancelled editor prints nothing). True when labels were printed; false with the reason
// otherwise (nothing is written then).
bool PrintLabels(VDBTableContext* table, bool noDialogs, bool documentGiven, const nexa::VString& name,
                 nexa::VString* outError);
// The printing itself, for a document already made: one field list of the sheet's fields, one
// line each, in every label; the labels divide the printable page.
bool PrintLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, nexa::VString* outError);
// The table's label document, kept for the run of the application.
LabelFieldSheet& GetTableLabelFieldSheet(VDBTableContext* table);
// The label document that prints a sheet of fields.
LabelDocument MakeLabelDocumentOfSheet(VDBTableContext* table, const LabelFieldSheet& sheet);
