#pragma once
// The quick report editor on a table, least form: a dialog ("QuickReport": vColumns, the
// fields as a list separated by commas; vDestination 1 the PDF printer, 2 a text file; vPath the
// text file) picks the columns, and the report lists the selection's records, one line each
// under a line of column titles: printed on pages to the PDF printer, or written as a text file
// of tab-separated lines (a temporary file renamed over the target).
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VDBTableContext;

class CQR_BuilderPlugin {
 public:
  enum Destination : nexa::sLONG { kToPrinter = 1, kToTextFile = 2 };
  // The options of the editor as its callers give them; kept, not used by this form.
  struct Options {
    nexa::sLONG values[9] = {0, 0, 1, 1, 1, 1, 0, 0, 0};
  };
  CQR_BuilderPlugin(VDBTableContext* table, const Options& options);

  // The dialog, then the report when accepted. False when cancelled or failed (the reason in
  // GetError).
  bool Run();
  // The report with these columns to that destination, without dialog.
  bool RunReport(const nexa::VString& columns, Destination destination, const std::string& textPath);
  // The report's lines as the text file holds them (titles first).
  std::string BuildText(const std::vector<nexa::sLONG>& fields);
  const nexa::VString& GetError() const { return fError; }
  const std::string& GetOutputPath() const { return fOutputPath; }

 private:
  bool Fail(const std::string& text);
  bool PrintReport(const std::vector<nexa::sLONG>& fields);

  VDBTableContext* fTable;
  Options fOptions;
  nexa::VString fError;
  std::string fOutputPath;
};
