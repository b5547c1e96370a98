#pragma once
// Labels of the records of a table's selection, printed to the print manager's back end: each
// record one label of its document, sheets of rows by columns labels inside the printable page.
#include <string>

#include "platform/fundus/VString.h"

class VDBTableContext;
struct LabelFieldSheet;
class LabelDocument;

// The name that asks for the label editor instead of a document file.
inline constexpr const char* kLabelEditorName = ":::";

// With documentGiven and the name ":::" the label editor runs first on the table's document (a
// cancelled editor prints nothing); with another name, the label document of that file prints
// (a name relative to the database's folder; the extension ".QLB" tried when the file is
// missing), and a file that is not there shows the editor as ":::" does. True when labels were
// printed; false with the reason otherwise (nothing is written then).
bool PrintLabels(VDBTableContext* table, bool noDialogs, bool documentGiven, const nexa::VString& name,
                 nexa::VString* outError);
// Without a document (and no name), the labels are the table's current output form printed
// side by side across the page (PrintFormLabels): false without an output form.
bool PrintLabelsWithOutputForm(VDBTableContext* table, bool noDialogs, nexa::VString* outError);
// The printing itself, for a document already made: one field list of the sheet's fields, one
// line each, in every label; the labels divide the printable page.
bool PrintLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, nexa::VString* outError);
// A label document's file: a relative name is in the database's folder; empty without one.
std::string LabelDocumentPath(const nexa::VString& name);
// What loading a document for printing gave: the editor is to be shown (":::", or a file that
// is not there), the document was read, or it could not be (the reason is given).
enum class LabelDocumentLoad { kShowEditor, kLoaded, kFailed };
LabelDocumentLoad LoadLabelDocumentForPrinting(const nexa::VString& name, LabelDocument& document,
                                               std::string* outPath, nexa::VString* outError);
// An older label record converted into the document: its print record becomes the application's
// when the record says so and the printer takes it unchanged.
struct LegacyLabelRecord;
void ImportLegacyRecordForPrinting(LabelDocument& document, const LegacyLabelRecord& record);
// The table's label document, kept for the run of the application.
LabelFieldSheet& GetTableLabelFieldSheet(VDBTableContext* table);
// The label document that prints a sheet of fields.
LabelDocument MakeLabelDocumentOfSheet(VDBTableContext* table, const LabelFieldSheet& sheet);
