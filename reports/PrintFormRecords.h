#pragma once
// The records of a table printed through a form of that table: the page header, then per
// record its break areas and detail, break areas with subtotals when the selection is sorted and
// break processing is on, the footer at the bottom of every page. Pages follow the print
// record's page setup (paper, orientation, scale) inside its printable rectangle and end at its
// last page; the document goes to the print manager's back end.
#include <memory>

#include "platform/fundus/VString.h"

class VCurrentForm;
class VObjectRecord;
class VPrintingFormContext;
class VDBLanguageContext;
class VDBTableContext;
class VPrintingAccumulateContext;
class VQzDatabase;

struct FormPrintOptions {
  bool noDialogs = true;            // no page setup or job dialog
  bool keepCurrentSettings = true;  // the form's own print settings are not applied
  bool currentRecordOnly = false;   // the current record alone, without break processing
};

// The selection of the table context from its first record (or its current record), through the
// form. False, with the reason, when the form does not load, printing fails, a dialog is
// refused, or printing was interrupted (an error, a cancel, the print record's last page
// reached: the pages printed are kept). The current record stays as it was.
bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, const FormPrintOptions& options,
                      VPrintingAccumulateContext* totals, nexa::VString* outError);
// The form a run prints the table's records with, loaded for printing; null, with the reason,
// when there is no table or the form does not load.
std::unique_ptr<VPrintingFormContext> LoadFormToPrint(VQzDatabase* database, VDBLanguageContext* context,
                                                      VDBTableContext* table, const VCurrentForm& form,
                                                      nexa::VString* outError);
// The user mode's print: no dialogs, the current settings, the process's totals.
bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, nexa::VString* outError);
// The print commands': the table's current output form, in the calling process.
bool PrintFormRecords(VDBLanguageContext* context, nexa::sLONG table, bool noDialogs, bool keepCurrentSettings,
                      bool currentRecordOnly, VPrintingAccumulateContext* totals, nexa::VString* outError = nullptr);

// Labels printed with a form: each record of the selection is the form's detail (header marker
// to detail marker), side by side across the page, as many a row as the form's label width takes
// of the printable width less the form's horizontal offsets (one a row without a label width);
// a new page begins when the next row and the room kept below the detail (break marker minus
// detail marker) would not fit. Each label's left is its column times the label width plus the
// left margin given. False with the reason as PrintFormRecords gives it.
bool PrintFormLabels(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                     const VCurrentForm& form, const FormPrintOptions& options, nexa::sLONG leftMargin,
                     const nexa::VString& documentName, nexa::VString* outError);

// Records on each page for a form's bands (header H, detail D, and the height below the detail)
// in a printable height: at least one.
nexa::sLONG RecordsPerPage(nexa::sLONG printableHeight, nexa::sLONG header, nexa::sLONG detail, nexa::sLONG below);

// The area of a form Print form prints: from one marker's position down to the next asked for
// (an area code: 0 detail, 100 footer, 200 header...), or between two form positions.
struct FormAreaRequest {
  bool byPositions = false;
  nexa::sLONG marker = 0;
  nexa::sLONG from = 0, to = 0;
};
// One area of the form at the session's position on its current page (a page is begun when none
// is open, and a new one when the area does not fit below the position); the form method hears
// event 23 first and may move the markers. The page stays open for the next area: a page break
// or the end of the print job ends it. Answers the height printed; *outDone is false when the
// form does not load or printing failed (the document is then dropped).
nexa::sLONG PrintFormArea(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                          const VCurrentForm& form, const FormAreaRequest& request, bool* outDone);

// Print object: the objects of a printing form the test accepts drawn on the job's current page
// (one is begun when none is open), at the places given. False without an open job, when nothing
// matched or printing failed.
bool PrintFormObjects(VPrintingFormContext& form, bool (*accepts)(const VObjectRecord& record, void* data), void* data,
                      const nexa::sLONG values[4], const bool given[4]);
