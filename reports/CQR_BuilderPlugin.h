#pragma once
// The quick report editor on a table, least form: a dialog ("QuickReport": vColumns, the
// fields as a list separated by commas; vDestination 1 the PDF printer, 2 a text file; vPath the
// text file) picks the columns and the output of its document; Preview shows the report as it
// would print, Run runs it. The document (CQR_Document) does the runs.
#include <array>
#include <memory>
#include <map>
#include <string>

#include "platform/fundus/VString.h"
#include "reports/CQR_Document.h"

class VDBLanguageContext;
class VDBTableContext;
namespace nexa {
class VDrawSurface;
}
class CQR_BuilderView;
class CQR_BuilderListView;
class CQR_BuilderXView;
class CQR_ColResizeDragger;
struct QzAreaEventBlock;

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
  // The editor of a form's report area, made at the area's creation event: its table is the
  // event's (1 for none), in the current process; it shows its list or cross-table view.
  explicit CQR_BuilderPlugin(const QzAreaEventBlock& area);
  ~CQR_BuilderPlugin();
  CQR_BuilderPlugin(const CQR_BuilderPlugin&) = delete;
  CQR_BuilderPlugin& operator=(const CQR_BuilderPlugin&) = delete;

  // --- areas: every editor and offscreen report has a reference methods address it by ---
  static constexpr nexa::sLONG kFirstAreaReference = 0x70000001, kAreaReferenceCount = 0xFFF;
  nexa::sLONG GetAreaReference() const { return fReference; }
  // The editor's while its window shows; offscreen areas have none.
  bool HasWindow() const { return fWindow; }
  // Cells are edited in place in a form's area only: the editor dialog types texts into a field
  // of its own, and offscreen areas are not shown.
  bool EditsTextInPlace() const { return fWindow; }
  // Null when no area has the reference.
  static CQR_BuilderPlugin* FindReportArea(nexa::sLONG reference);
  // A report of the table without window, kept until deleted or the process that made it ends.
  static CQR_BuilderPlugin* NewOffscreenArea(VDBTableContext* table);
  // The language context of the plug-in call running, else of the process running.
  static VDBLanguageContext* GetCallingLanguageContext();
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

  // ---- The editor's own commands: every number from 0 to 3006 has an enabled flag (all set at
  // first); 3007 and above have none and are disabled.
  static constexpr nexa::sLONG kCommandFlagCount = 3007;
  void SetCommandEnabled(nexa::sLONG command, bool enabled);
  // The value a command holds (its mark, a chosen colour or size) and its text (a font name, a
  // format, the size field).
  void SetCommandValue(nexa::sLONG command, nexa::sLONG value) { fCommandValues[command] = value; }
  nexa::sLONG GetCommandValue(nexa::sLONG command) const;
  void SetCommandText(nexa::sLONG command, const nexa::VString& text) { fCommandTexts[command] = text; }
  nexa::VString GetCommandText(nexa::sLONG command) const;

  // ---- The area as methods reach it by its number.
  bool IsStandalone() const { return !fListView; }
  nexa::sLONG GetReportKind() const;
  // The document's kind, and the view that shows it.
  void SetReportKind(nexa::sLONG kind);
  // 0-based columns; 0 out of range; negative (minus the width it takes) for an automatic width.
  nexa::sLONG GetColumnWidth(nexa::sLONG column) const;
  // Below 1: automatic.
  void SetColumnWidth(nexa::sLONG column, nexa::sLONG width);
  // Option 1 whether printing shows the print dialog, 2 the ruler's unit (0 to 2); -1 for others.
  nexa::sLONG GetOption(nexa::sLONG option) const;
  void SetOption(nexa::sLONG option, nexa::sLONG value);
  // Options 1 to 6 whether a bar of the editor is shown, 7 whether the views show their context
  // menus; -1 for others. Setting does nothing in a standalone frame.
  nexa::sLONG GetAreaOption(nexa::sLONG option) const;
  void SetAreaOption(nexa::sLONG option, nexa::sLONG value);
  bool GetContextMenuOption() const { return fContextMenu != 0; }
  // The document's table; a number that names no table of the database is ignored.
  nexa::sLONG GetMainTable() const { return fDocument->GetTableNumber(); }
  void SetMainTable(nexa::sLONG table);
  // A column of that data before the 0-based position of a list report (a cross table keeps its
  // three), chosen in the editor.
  void InsertColumn(nexa::sLONG position, const nexa::VString& data);
  // The editor drawn again (nothing for a standalone frame).
  void Redraw();

  // ---- The views of an area's editor (null for a standalone frame until they are opened).
  void OpenViews() { MakeViews(); }
  CQR_BuilderListView* GetListView() const { return fListView.get(); }
  CQR_BuilderXView* GetXView() const { return fXView.get(); }
  // The view of the report's kind.
  CQR_BuilderView* GetCurrentView() const;
  void ShowViewForKind(nexa::sLONG kind);
  // Ends cell editing in the current view.
  void EndTextEdit();
  bool IsEditingText() const;
  // The drop position noted by the last drag of a field over the current view (0 for none).
  nexa::sLONG TakeDropTarget();
  // A field dropped on the current view where the last drag noted: a new column or the
  // column's data replaced in a list report, a reference of a cross table. False when the drag
  // noted nothing or the field is none of the table's.
  bool DropField(nexa::sLONG field);
  // The area's events as the package forwards them: the update draws the view into the area's
  // pixels, a click goes to the view (on a list column's edge it resizes the column until the
  // button is released), a ".qqr" file dropped on the area becomes its report; keys other than
  // tab and enter are left to the form.
  void HandleAreaEvent(QzAreaEventBlock& block);
  // Whether a drag over the area carries what it takes: a report file (".qqr", by its absolute
  // path). Never for a standalone frame.
  bool AcceptsDrag(const QzAreaEventBlock& block) const;
  // The current view drawn on a new surface of that size (transparent where the view draws
  // nothing); null when it cannot be made. The caller releases it.
  nexa::VDrawSurface* DrawCurrentView(nexa::sLONG width, nexa::sLONG height);

  CQR_Document& GetDocument() { return *fDocument; }
  const nexa::VString& GetError() const { return fError; }
  const std::string& GetOutputPath() const { return fOutputPath; }

 private:
  bool Fail(const nexa::VString& text);
  // The report file a drag carries (absolute, ending in ".qqr"); empty for none.
  static std::string DraggedReportFile(const QzAreaEventBlock& block);
  void DrawInto(const QzAreaEventBlock& block);
  void TakeDroppedReport(const QzAreaEventBlock& block);
  // A press at that point of the view on a list column's edge starts resizing the column.
  bool StartAreaResize(nexa::sLONG x, nexa::sLONG y);
  bool ApplyDialog(const nexa::VString& columns, const nexa::VString& destination, const nexa::VString& path);

  void MakeViews();

  nexa::sLONG fReference = 0;
  bool fWindow = false;
  std::array<nexa::uBYTE, kCommandFlagCount> fEnabled;
  std::map<nexa::sLONG, nexa::sLONG> fCommandValues;
  std::map<nexa::sLONG, nexa::VString> fCommandTexts;
  // The status view, then the dock views 14903, 14905, 14901, 14902 and 14904.
  std::array<nexa::uBYTE, 6> fBarShown{1, 1, 1, 1, 1, 1};
  nexa::uBYTE fContextMenu = 1;
  std::unique_ptr<CQR_BuilderListView> fListView;
  std::unique_ptr<CQR_BuilderXView> fXView;
  // The column being resized by the mouse in the area, and where the mouse was last.
  std::unique_ptr<CQR_ColResizeDragger> fAreaResize;
  nexa::sLONG fResizeX = 0, fResizeY = 0;
  nexa::VString fCommandMethod, fCommandDatabase;
  bool fInCommandMethod = false;
  Options fOptions;
  std::unique_ptr<CQR_Document> fDocument;
  nexa::VString fError;
  std::string fOutputPath;
};
