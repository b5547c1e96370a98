#pragma once
// The records of a table printed through a form of that table, as its layout gives: on every
// page the header band at the top, then the detail band once per record for as many records as
// the page holds, then the break and footer bands. Pages follow the print record's page setup
// (paper, orientation, scale) inside its printable rectangle; the document goes to the print
// manager's back end (a PDF file).
#include "platform/fundus/VString.h"

class VCurrentForm;
class VDBLanguageContext;
class VDBTableContext;
class VQzDatabase;

// The selection of the table context, from its first record; the current record stays as it was.
// False, with the reason, when the form does not load or printing fails or is interrupted (the
// document is then not written). An empty selection prints one page without records.
bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, nexa::VString* outError);

// Records on each page for a form's bands (header H, detail D, and the height below the detail)
// in a printable height: at least one.
nexa::sLONG RecordsPerPage(nexa::sLONG printableHeight, nexa::sLONG header, nexa::sLONG detail, nexa::sLONG below);
