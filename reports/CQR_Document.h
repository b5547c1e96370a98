#pragma once
// The quick report as the report editor and the engine see it: the table whose current selection
// it lists, its columns in display order, and the output a run goes to. The run walks the
// selection and drives the output with pages, the title row and one line per record; the preview
// run does the same through a preview output swapped in for one run.
#include <array>
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "reports/CQR_ReportLayout.h"

class CQR_BuilderPlugin;
namespace nexa {
class VStream;
class CDBQzBaseContext;
}
class CQR_Output;
class IReportFormula;
class VDBBaseContext;
class VDBTableContext;

struct CQR_Column {
  CQR_Column() = default;
  CQR_Column(const nexa::VString& title_, nexa::sLONG field_, bool hidden_) : title(title_), field(field_), hidden(hidden_) {}
  nexa::VString title;
  nexa::sLONG field = 0;  // of the document's table; 0 when its data names none
  bool hidden = false;
  nexa::VString data;  // a field ("[Table]field" or its name), a variable or a formula, as text
  nexa::VString format;
  nexa::sLONG width = 0;  // below 1: automatic
  bool repeated = true;  // a sort column prints a value equal to the line before's
  nexa::sLONG number = 0;  // in a run: the report column it shows (1-based); 0 elsewhere
};

// The values of one group of a column: every value counts, only numbers add up.
struct CQR_Statistics {
  enum : nexa::sLONG { kSum = 1, kAverage = 2, kMinimum = 4, kMaximum = 8, kCount = 16, kDeviation = 32 };
  nexa::sLONG count = 0;
  double minimum = 1.6e308, maximum = 0, sum = 0, squares = 0;
  bool hasNumber = false;
  // The most decimals a value added has (up to 9): the sum is given to as many, without the
  // noise of adding binary fractions (498127.920000001).
  int decimals = 0;
  // A NaN is a value without a number: counted only.
  void Add(double value);
  void Merge(const CQR_Statistics& other);
  void Reset() { *this = CQR_Statistics(); }
  // One statistic by its letter (S sum, A average, N minimum, X maximum, C count, D deviation);
  // false when the group has none.
  bool Get(char letter, double* out) const;
  // The texts of the statistics of the set, in the order sum, average, minimum, maximum, count,
  // deviation, each when the group has it; numbers formatted with the format (the count plain).
  std::vector<nexa::VString> MakeValues(nexa::sLONG set, const nexa::VString& format, bool time = false) const;
};

// A value as every output shows it: the number formatted with the display format when there is
// one and the value is a number, else its text.
nexa::VString FormatReportValue(const nexa::VString& text, const double* number, const nexa::VString& format);

class CQR_Document {
 public:
  // A new document prints; its owner (the editor, may be null) is told when a run changed it.
  CQR_Document(VDBTableContext* table, CQR_BuilderPlugin* owner);
  virtual ~CQR_Document();
  CQR_Document(const CQR_Document&) = delete;
  CQR_Document& operator=(const CQR_Document&) = delete;

  VDBTableContext* GetTableContext() const { return fTable; }
  // The table by number, from the database the document was made in; false for none.
  bool SetTableNumber(nexa::sLONG table);
  nexa::sLONG GetTableNumber() const { return fTableNumber; }
  // The contexts of the process that uses the document now: its table context of the document's
  // table, and its selection. A document outlives the process that made it, so each caller
  // binds its own (null: none, the document then has no table to run on).
  void UseBaseContext(VDBBaseContext* base);
  // The kind, the sort levels, the cells and their styles and lines, the header and footer.
  CQR_ReportLayout& GetLayout() { return fLayout; }
  const CQR_ReportLayout& GetLayout() const { return fLayout; }
  // A new kind empties the columns; a cross table then has its three, with three rows.
  void SetKind(nexa::sLONG kind);
  // Each column's field from its data (0 when the data names no field of the table).
  void ResolveColumnFields();
  nexa::sLONG FieldOfData(const nexa::VString& data) const;
  nexa::VString GetTableName() const;
  CQR_BuilderPlugin* GetOwner() const { return fOwner; }

  std::vector<CQR_Column>& GetColumns() { return fColumns; }
  // A new column of that data (a field's name, a variable, a formula) before the 0-based index
  // (past the end appends), titled with its field's name; its index.
  size_t InsertColumn(nexa::sLONG index, const nexa::VString& data);
  // The 0-based column with its sort levels and cells; the columns after it keep theirs.
  void DeleteColumn(nexa::sLONG index);
  const std::vector<CQR_Column>& GetColumns() const { return fColumns; }

  // The columns a run puts out, in order: a list report's shown columns; a cross table's row
  // labels, one column per cross value and the row totals. Empty outside a run.
  const std::vector<CQR_Column>& GetRunColumns() const { return fRunColumns; }
  // The style of a cell (column 0 for the page header and footer) on a line of that kind (-1
  // titles, 1 detail, k + 2 the break level k; in a cross table 2 the header, 3 rows, 4 totals);
  // null when the report keeps none for it.
  const CQR_FontInfo* FindCellStyle(nexa::sLONG column, nexa::sLONG lineKind) const;
  // The font a cell is shown in: its style, else the default font; named when the style gives
  // only its number.
  CQR_FontInfo GetCellFont(nexa::sLONG column, nexa::sLONG lineKind) const;
  // The lines around a cell on a line of that kind; null for none.
  const std::array<CQR_Line, 6>* FindCellLines(nexa::sLONG column, nexa::sLONG lineKind) const;
  // The layout's row of a line kind.
  nexa::sLONG RowOfLineKind(nexa::sLONG lineKind) const;
  // The break level a sort entry closes, and the row of a break level (-3 the grand total).
  nexa::sLONG CountBreakLevels() const { return nexa::sLONG(fLayout.sortLevels.size()) + 1; }
  nexa::sLONG RowOfBreakLevel(nexa::sLONG level) const;
  bool IsRowShown(nexa::sLONG row) const;
  bool IsBreakLevelShown(nexa::sLONG level) const;
  // What follows the break line of a level of a list report, the value of its sort level: 0
  // nothing, 30000 and more a new page, other positive values points, negative values that
  // percentage of the break line's height. 0 for the grand total and in a cross table.
  nexa::sLONG GetBreakSpacing(nexa::sLONG level) const;
  static constexpr nexa::sLONG kPageBreakSpacing = 30000, kStoredPageBreak = 32000;
  // A spacing as a break line keeps it, in 16 bits: from 30000 on a page break (kept as is up to
  // 32767, beyond as 32000), and no percentage beyond 32768.
  static nexa::sWORD BoundBreakSpacing(nexa::sLONG8 value);
  // A new sort list; fromOld gives for each new level the index of the old level it was
  // (-1 for a new one). In a list report the break rows follow their levels: cells, styles,
  // lines, hidden flags and spacings of a level kept stay with it, a new level starts empty and
  // those of the levels gone go.
  void ReorderSortLevels(const std::vector<nexa::sLONG>& sortLevels, const std::vector<nexa::sLONG>& fromOld);

  // The document as a ".qqr" file: the prefix 80 1A 00 02, then an IFF FORM "REPT" in this
  // machine's byte order. 0 or the IFF engine's code (-3 when the stream cannot be written).
  nexa::sLONG WriteToStream(nexa::VStream* stream) const;
  // Either byte order. The document is emptied first and keeps what was read up to a failure:
  // 0, or -1 (the file's table is none of the database's: nothing is kept), -7 (a break line
  // before any column), -9 (an output that is not installed or not readable), -4 (not this
  // layout: the older flat one is not read), or the IFF engine's code.
  nexa::sLONG ReadFromStream(nexa::VStream* stream);
  // A document on a database takes the table when the database has it; one without a database
  // keeps the number as it is.
  bool AcceptsTableNumber(nexa::sLONG table);

  CQR_Output* GetOutput() const { return fOutput.get(); }
  // The old output is deleted.
  void SetOutput(std::unique_ptr<CQR_Output> output);
  // The output handed to the caller; the document has none then.
  std::unique_ptr<CQR_Output> TakeOutput();

  // Whether printing first shows the print dialogs; a preview clears it for its run.
  bool GetShowPrintDialog() const { return fShowPrintDialog != 0; }
  void SetShowPrintDialog(bool show) { fShowPrintDialog = show ? 1 : 0; }

  // Outputs stop a run by clearing the continue flag, with the reason when it is an error.
  bool GetContinue() const { return fContinue; }
  void Stop(const nexa::VString& reason);
  // The user's cancel stops the run as a failure that is no error.
  void Cancel() {
    fContinue = false;
    fCancelled = true;
  }
  bool WasCancelled() const { return fCancelled; }
  // Why the last run failed; empty when it did not.
  const nexa::VString& GetError() const { return fError; }
  // For an output whose line goes on past the page: the page ends and the next begins with its
  // titles; false when no page follows.
  bool ContinueOnNextPage();

  // Columns, an output, records in the selection, and at least one column shown.
  bool IsReadyToRun() const;
  bool IsRunning() const { return fRunning; }
  nexa::sLONG GetRunCount() const { return fRunCount; }
  nexa::sLONG GetCurrentRecord() const { return fCurrentRecord; }

  // The report over the table's current selection through the current output. A document not
  // ready to run, or already running, outputs nothing (GetError says why).
  void Run();
  // The report shown in a preview: the output and the print-dialog flag are the same afterwards.
  void RunPreview();

 protected:
  // The output of one preview run; null when it cannot be made.
  virtual CQR_Output* NewPreviewOutput();

 private:
  // The run's values of a column.
  struct RunValue {
    bool present = false;
    nexa::VString text;
    bool numeric = false;
    double number = 0;
    bool time = false;
    // Values are the same when both are missing or both show the same text.
    bool operator==(const RunValue& other) const {
      return present == other.present && (!present || text.ToUTF8() == other.text.ToUTF8());
    }
  };
  struct ColumnRun {
    RunValue current, previous, lastPrinted;
    bool changed = false;
    bool sorted = false;
    bool printed = false;
    std::vector<CQR_Statistics> levels;  // one per break level
    std::shared_ptr<IReportFormula> formula;  // data that names no field of the table
  };

  bool BeginPageWithTitles();
  bool BeginCrossPage();
  void SortSelection();
  void PrepareRunColumns();
  void LoadColumnValues(bool first);
  // The engine context whose reads the body may run under one read lock; null when a load can
  // run a method.
  nexa::CDBQzBaseContext* ReadRunEngine() const;
  void OutputListBody(nexa::sLONG count);
  void OutputBreaks(bool final);
  std::vector<nexa::VString> ExpandBreakText(const CQR_Cell& cell, size_t column, nexa::sLONG level,
                                             const nexa::VString& breakValue) const;
  nexa::VString ValueText(const RunValue& value, const CQR_Column& column) const;
  void OutputCrossBody(nexa::sLONG count);
  bool PageFull();

  VDBTableContext* fTable;
  VDBBaseContext* fBase = nullptr;
  nexa::sLONG fTableNumber = 0;
  CQR_ReportLayout fLayout;
  CQR_BuilderPlugin* fOwner;
  std::vector<CQR_Column> fColumns;
  std::vector<CQR_Column> fRunColumns;
  std::vector<ColumnRun> fRun;  // one per column during a run
  std::unique_ptr<CQR_Output> fOutput;
  nexa::uBYTE fShowPrintDialog = 1;
  bool fContinue = true;
  bool fCancelled = false;
  bool fRunning = false;
  nexa::sLONG fRunCount = 0;
  nexa::sLONG fCurrentRecord = 0;
  nexa::VString fError;
};
