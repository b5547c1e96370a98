#pragma once
// The quick report editor on a table, least form: a dialog ("QuickReport": vColumns, the
// fields as a list separated by commas; vDestination 1 the PDF printer, 2 a text file; vPath the
// text file) picks the columns and the output of its document; Preview shows the report as it
// would print, Run runs it. The document (CQR_Document) does the runs.
#include <memory>
#include <string>

#include "platform/fundus/VString.h"
#include "reports/CQR_Document.h"

class VDBTableContext;

class CQR_BuilderPlugin {
 public:
  enum Destination : nexa::sLONG { kToPrinter = 1, kToTextFile = 2 };
  // The editor's commands.
  static constexpr nexa::sLONG kPreviewCommand = 2007;
  static constexpr nexa::sLONG kRunCommand = 2008;
  // The options of the editor as its callers give them; kept, not used by this form.
  struct Options {
    nexa::sLONG values[9] = {0, 0, 1, 1, 1, 1, 0, 0, 0};
  };
  CQR_BuilderPlugin(VDBTableContext* table, const Options& options);
  ~CQR_BuilderPlugin();
  CQR_BuilderPlugin(const CQR_BuilderPlugin&) = delete;
  CQR_BuilderPlugin& operator=(const CQR_BuilderPlugin&) = delete;

  // --- areas: every editor and offscreen report has a reference methods address it by ---
  static constexpr nexa::sLONG kFirstAreaReference = 0x70000001, kAreaReferenceCount = 0xFFF;
  nexa::sLONG GetAreaReference() const { return fReference; }
  // The editor's while its window shows; offscreen areas have none.
  bool HasWindow() const { return fWindow; }
  // Null when no area has the reference.
  static CQR_BuilderPlugin* FindReportArea(nexa::sLONG reference);
  // A report of the table without window, kept until deleted or the process that made it ends.
  static CQR_BuilderPlugin* NewOffscreenArea(VDBTableContext* table);
  // False for an area with a window (and for none).
  static bool DeleteOffscreenArea(nexa::sLONG reference);
  // The method the editor's menu commands go to, with the database that holds it (its reference
  // name: empty for the host, a component's name); 0 the default of every area.
  void SetCommandMethod(const nexa::VString& method, const nexa::VString& database) {
    fCommandMethod = method;
    fCommandDatabase = database;
  }
  const nexa::VString& GetCommandMethod() const { return fCommandMethod; }
  static void SetDefaultCommandMethod(const nexa::VString& method, const nexa::VString& database);

  // The dialog, then the report when accepted. False when cancelled or failed (the reason in
  // GetError).
  bool Run();
  // The columns and the output of the document, as the dialog gives them; false when they do
  // not name fields of the table.
  bool SetUpDocument(const nexa::VString& columns, Destination destination, const std::string& textPath);
  // A stored report run for the table with the output it names (printing without the print
  // dialog when asked), its command method kept for the run. False, with the reason, when the
  // bytes are no report or the run failed.
  static bool RunStoredReport(VDBTableContext* table, const std::string& bytes, bool noDialog,
                              const nexa::VString& method, const nexa::VString& database, nexa::VString* outError);
  // The report with these columns to that destination, without dialog.
  bool RunReport(const nexa::VString& columns, Destination destination, const std::string& textPath);
  // The editor's parts shown or hidden (editor options 1 to 5).
  static constexpr nexa::sLONG kFirstPartCommand = 2050, kLastPartCommand = 2054;
  // An editor command on the document: the preview, the run, a part of the window shown or
  // hidden, or the output that runs take (2500 the printer, 2501 a text file, 2504 an HTML
  // file; the report viewer, 2503, is not installed). False when refused or failed.
  bool DoCommand(nexa::sLONG command);
  // Whether the editor's menu offers the command now, and its title (empty for none).
  bool IsCommandEnabled(nexa::sLONG command) const;
  static nexa::VString GetCommandTitle(nexa::sLONG command);
  // The command method set for the area, else the default of all areas; empty for none.
  const nexa::VString& GetEffectiveCommandMethod() const;
  // The database of that method, as it was set with it.
  const nexa::VString& GetEffectiveCommandDatabase() const;
  // Set while the command method runs, so that a command it sends back is executed.
  bool IsInCommandMethod() const { return fInCommandMethod; }
  void SetInCommandMethod(bool in) { fInCommandMethod = in; }

  CQR_Document& GetDocument() { return *fDocument; }
  const nexa::VString& GetError() const { return fError; }
  const std::string& GetOutputPath() const { return fOutputPath; }

 private:
  bool Fail(const nexa::VString& text);
  bool ApplyDialog(const nexa::VString& columns, const nexa::VString& destination, const nexa::VString& path);

  nexa::sLONG fReference = 0;
  bool fWindow = false;
  nexa::VString fCommandMethod, fCommandDatabase;
  bool fInCommandMethod = false;
  Options fOptions;
  std::unique_ptr<CQR_Document> fDocument;
  nexa::VString fError;
  std::string fOutputPath;
};
