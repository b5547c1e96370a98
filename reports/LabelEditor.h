#pragma once
// The label document of a table and its editor. A label holds lines of text, one per field, the
// current record's values; labels fill a sheet of rows by columns inside the printable page,
// row after row.
#include "platform/fundus/VString.h"

class VDBTableContext;

struct LabelFieldSheet {
  nexa::VString fields;  // field names separated by commas, one line of the label each
  nexa::sLONG rows = 7;
  nexa::sLONG columns = 3;
};

// The largest sheet the editor accepts on either side.
constexpr nexa::sLONG kMaxLabelCells = 50;

// The editor ("Labels_Editor": vFields, vRows, vColumns) on the document; an empty document
// starts with the table's fields. Confirmed: the document holds what was entered, and true.
// Entries that are not valid (unknown fields, rows or columns outside 1..50) leave the document
// unchanged and give false with the reason.
bool RunLabelEditor(VDBTableContext* table, LabelFieldSheet& document, nexa::VString* outError);

// The document's values checked against the table.
bool ValidateLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, nexa::VString* outError);
