#pragma once
// Two steps of the form and label printing path around one document: asking for the print
// settings once, and reporting a print error once.
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VDBTableContext;

// What the steps read and set of one document printed through a form.
struct FormPrintJob {
  bool asksForSettings = false;  // the page setup and print dialogs are wanted
  // The page setup and the print dialog were confirmed for this document: not asked again.
  bool settingsDone[2] = {false, false};
  bool withPreview = true;       // the print dialog offers the preview
  bool errorReported = false;    // a print error was reported during this document
  nexa::sLONG pageInProgress = 0;  // the page being drawn (1 on), 0 between pages
};

// The current process's context of the table, made when it has none; null without a table or a
// process.
VDBTableContext* GetTableContextOfTable(VDBQzTableProxy* table);

// Whether printing may go on. A job that asks for its settings and has not had them: the page
// setup and then the print dialog run on the application's print record (the print session
// opened for them when it is not); both confirmed marks them done, a refusal answers false and
// leaves them to be asked again. Without a context of the table, or without a print record,
// false. A job that asks for none goes on with the current settings.
bool PreparePrintJob(FormPrintJob& job, VDBQzTableProxy* table);

// Reads the print error into the last print error; the first error of the document that no
// cancel or earlier error interrupted already is reported to the language (error 45 with the
// code), the printing is interrupted and the page in progress is given up.
void ReportPrintErrorOnce(FormPrintJob& job);
