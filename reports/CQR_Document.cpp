#include "reports/CQR_Document.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VSortLines.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "reports/CQR_Output.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/ReportFields.h"
#include "resources/VLegacyConversions.h"
#include "runtime/DisplayFormats.h"

using namespace nexa;

namespace {

constexpr int kLoadTrigger = 3;
// Records read under one read lock before it is let go, so that a long report does not hold
// back the log's checkpoints for its whole run.
constexpr sLONG kRecordsPerReadRun = 1000;

// When the records' loads run no method (no formula column, no trigger on loading), a run of
// them is read in one read transaction: the file's read lock is taken once, not once a record.
class ReportReadRuns {
 public:
  explicit ReportReadRuns(CDBQzBaseContext* engine) : fEngine(engine) {}
  ~ReportReadRuns() { End(); }
  ReportReadRuns(const ReportReadRuns&) = delete;
  ReportReadRuns& operator=(const ReportReadRuns&) = delete;
  void End() {
    if (fEngine) fEngine->EndReadRun(fStarted);
    fStarted = false;
  }
  void BeforeRecord(sLONG record) {
    if (!fEngine || (record - 1) % kRecordsPerReadRun != 0) return;
    fEngine->EndReadRun(fStarted);
    fEngine->BeginReadRun(fStarted);
  }

 private:
  CDBQzBaseContext* fEngine;
  bool fStarted = false;
};

}  // namespace

CQR_Document::CQR_Document(VDBTableContext* table, CQR_BuilderPlugin* owner)
    : fTable(table), fOwner(owner), fOutput(std::make_unique<CQR_Printer_Output>(this)) {
  if (fTable && fTable->GetTableProxy()) fTableNumber = ::GetTableNumber(fTable->GetTableProxy());
}

CQR_Document::~CQR_Document() = default;

VString CQR_Document::GetTableName() const {
  VString name;
  if (fTable && fTable->GetTableProxy()) ::GetTableName(fTable->GetTableProxy(), name);
  return name;
}

bool CQR_Document::SetTableNumber(sLONG table) {
  VDBBaseContext* base = fBase ? fBase : (fTable ? fTable->GetBaseContext() : nullptr);
  VDBTableContext* context = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!context) return false;
  fBase = base;
  fTable = context;
  fTableNumber = table;
  ResolveColumnFields();
  return true;
}

void CQR_Document::UseBaseContext(VDBBaseContext* base) {
  fBase = base;
  fTable = base && fTableNumber > 0 ? base->GetTableContextByNumber(fTableNumber, true) : nullptr;
}

size_t CQR_Document::InsertColumn(sLONG index, const VString& data) {
  CQR_Column column;
  column.data = data;
  column.field = FieldOfData(data);
  column.title = column.field > 0 ? FieldName(fTable, column.field) : data;
  const size_t at = index >= 0 && index < sLONG(fColumns.size()) ? size_t(index) : fColumns.size();
  fColumns.insert(fColumns.begin() + std::ptrdiff_t(at), column);
  // The sorts, cells, styles and lines of the columns from there on move one place right with
  // their columns.
  const sLONG inserted = sLONG(at) + 1;
  for (sLONG& level : fLayout.sortLevels)
    if (std::abs(level) >= inserted) level += level > 0 ? 1 : -1;
  const auto shift = [inserted](auto& map) {
    std::remove_reference_t<decltype(map)> moved;
    for (auto& [key, value] : map) moved[{key.first >= inserted ? key.first + 1 : key.first, key.second}] = value;
    map = std::move(moved);
  };
  shift(fLayout.cells);
  shift(fLayout.styles);
  shift(fLayout.lines);
  return at;
}

void CQR_Document::DeleteColumn(sLONG index) {
  if (index < 0 || index >= sLONG(fColumns.size())) return;
  const sLONG column = index + 1;
  fColumns.erase(fColumns.begin() + index);
  // Its sort levels go with their break rows; the others keep theirs.
  std::vector<sLONG> levels, fromOld;
  for (size_t i = 0; i < fLayout.sortLevels.size(); ++i) {
    const sLONG sorted = std::abs(fLayout.sortLevels[i]);
    if (sorted == column) continue;
    levels.push_back(sorted > column ? (fLayout.sortLevels[i] > 0 ? sorted - 1 : 1 - sorted) : fLayout.sortLevels[i]);
    fromOld.push_back(sLONG(i));
  }
  ReorderSortLevels(levels, fromOld);
  // The cells, styles and lines of the columns after it move one place left.
  const auto shift = [column](auto& map) {
    std::remove_reference_t<decltype(map)> moved;
    for (auto& [at, value] : map) {
      if (at.first == column) continue;
      moved[{at.first > column ? at.first - 1 : at.first, at.second}] = value;
    }
    map = std::move(moved);
  };
  shift(fLayout.cells);
  shift(fLayout.styles);
  shift(fLayout.lines);
}

void CQR_Document::SetKind(sLONG kind) {
  fColumns.clear();
  fLayout.kind = kind == 1 ? 1 : 0;
  fLayout.sortLevels.clear();
  fLayout.levelValues.clear();
  fLayout.cells.clear();
  fLayout.lines.clear();
  fLayout.rowFlags.clear();
  if (fLayout.kind == 1) fColumns.resize(3);
}

sLONG CQR_Document::FieldOfData(const VString& data) const {
  std::string text = data.ToUTF8();
  // "[Table]field": the field of the document's table only.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || VString(text.substr(1, close - 1).c_str()).ToUTF8() != GetTableName().ToUTF8()) return 0;
    text = text.substr(close + 1);
  }
  if (text.empty() || text.find(',') != std::string::npos || !fTable) return 0;
  const std::vector<sLONG> fields = ParseFieldList(fTable, VString(text.c_str()), nullptr);
  return fields.size() == 1 ? fields.front() : 0;
}

void CQR_Document::ResolveColumnFields() {
  for (CQR_Column& column : fColumns)
    if (!column.data.IsEmpty()) column.field = FieldOfData(column.data);
}

void CQR_Document::SetOutput(std::unique_ptr<CQR_Output> output) { fOutput = std::move(output); }

std::unique_ptr<CQR_Output> CQR_Document::TakeOutput() { return std::move(fOutput); }

void CQR_Document::Stop(const VString& reason) {
  fContinue = false;
  if (fError.IsEmpty()) fError = reason;
}

// --- statistics and values -------------------------------------------------------------------

namespace {

// The decimals a value is written with, up to 9 (a value of more counts 9).
int DecimalsOf(double value) {
  double scaled = std::fabs(value);
  if (!(scaled < 1e15)) return 0;
  for (int k = 0; k < 9; ++k, scaled *= 10)
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) return k;
  return 9;
}

}  // namespace

void CQR_Statistics::Add(double value) {
  ++count;
  if (std::isnan(value)) return;
  decimals = std::max(decimals, DecimalsOf(value));
  sum += value;
  squares += value * value;
  minimum = hasNumber ? std::min(minimum, value) : value;
  maximum = hasNumber ? std::max(maximum, value) : value;
  hasNumber = true;
}

void CQR_Statistics::Merge(const CQR_Statistics& other) {
  count += other.count;
  if (!other.hasNumber) return;
  sum += other.sum;
  decimals = std::max(decimals, other.decimals);
  squares += other.squares;
  minimum = hasNumber ? std::min(minimum, other.minimum) : other.minimum;
  maximum = hasNumber ? std::max(maximum, other.maximum) : other.maximum;
  hasNumber = true;
}

bool CQR_Statistics::Get(char letter, double* out) const {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'S': {
      const double scale = std::pow(10.0, decimals);
      *out = std::fabs(sum * scale) < 9e15 ? std::round(sum * scale) / scale : sum;
      return count != 0;
    }
    case 'A': *out = count ? sum / count : 0; return count != 0;
    case 'N': *out = minimum; return count != 0 && hasNumber;
    case 'X': *out = maximum; return count != 0 && hasNumber;
    case 'C': *out = count; return true;
    case 'D': {
      if (count <= 1) return false;
      const double average = sum / count;
      *out = std::sqrt(std::max(0.0, (squares - count * average * average) / (count - 1)));
      return true;
    }
    default: return false;
  }
}

namespace {

VString TimeText(double seconds) {
  const long long whole = std::llround(seconds);
  const long long magnitude = whole < 0 ? -whole : whole;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", whole < 0 ? "-" : "", magnitude / 3600,
                (magnitude / 60) % 60, magnitude % 60);
  return VString(buffer);
}

}  // namespace

VString FormatReportValue(const VString& text, const double* number, const VString& format) {
  if (!number) return text;
  VString out = ReportNumberText(*number);
  if (!format.IsEmpty()) ApplyDisplayFormatInContext(out, format, number);
  return out;
}

std::vector<VString> CQR_Statistics::MakeValues(sLONG set, const VString& format, bool time) const {
  std::vector<VString> values;
  static constexpr struct {
    sLONG bit;
    char letter;
  } kOrder[] = {{kSum, 'S'}, {kAverage, 'A'}, {kMinimum, 'N'}, {kMaximum, 'X'}, {kCount, 'C'}, {kDeviation, 'D'}};
  for (const auto& statistic : kOrder) {
    double value = 0;
    if (!(set & statistic.bit) || !Get(statistic.letter, &value)) continue;
    if (statistic.bit == kCount)
      values.push_back(ReportNumberText(value));
    else
      values.push_back(time ? TimeText(value) : FormatReportValue(VString(), &value, format));
  }
  return values;
}

// --- the layout as a run reads it -----------------------------------------------------------------

sLONG CQR_Document::RowOfBreakLevel(sLONG level) const {
  const sLONG n = sLONG(fLayout.sortLevels.size());
  return level >= n ? -3 : n - level;
}

sWORD CQR_Document::BoundBreakSpacing(sLONG8 value) {
  if (value > 32767) return sWORD(kStoredPageBreak);
  return sWORD(std::max<sLONG8>(value, -32768));
}

sLONG CQR_Document::GetBreakSpacing(sLONG level) const {
  const sLONG n = sLONG(fLayout.sortLevels.size());
  if (fLayout.kind != 0 || level < 0 || level >= n || size_t(n) != fLayout.levelValues.size()) return 0;
  return fLayout.levelValues[size_t(n - 1 - level)];
}

void CQR_Document::ReorderSortLevels(const std::vector<sLONG>& sortLevels, const std::vector<sLONG>& fromOld) {
  const sLONG oldCount = sLONG(fLayout.sortLevels.size());
  std::vector<sWORD> values(sortLevels.size(), 0);
  std::map<sLONG, sLONG> rowOfOld;  // old break row -> new one
  for (size_t i = 0; i < sortLevels.size() && i < fromOld.size(); ++i) {
    const sLONG old = fromOld[i];
    if (old < 0 || old >= oldCount) continue;
    rowOfOld[old + 1] = sLONG(i + 1);
    if (size_t(old) < fLayout.levelValues.size()) values[i] = fLayout.levelValues[size_t(old)];
  }
  fLayout.sortLevels = sortLevels;
  fLayout.levelValues = std::move(values);
  if (fLayout.kind != 0) return;
  // Rows 1 to n are the break rows; the others (titles, details, grand total, header, footer)
  // stay as they are.
  const auto moved = [&rowOfOld](sLONG row, sLONG* outRow) {
    if (row < 1) {
      *outRow = row;
      return true;
    }
    const auto found = rowOfOld.find(row);
    if (found == rowOfOld.end()) return false;
    *outRow = found->second;
    return true;
  };
  const auto remap = [&moved](auto& map) {
    std::remove_reference_t<decltype(map)> kept;
    for (auto& [at, value] : map) {
      sLONG row = 0;
      if (moved(at.second, &row)) kept[{at.first, row}] = value;
    }
    map = std::move(kept);
  };
  remap(fLayout.cells);
  remap(fLayout.styles);
  remap(fLayout.lines);
  std::map<sLONG, bool> flags;
  for (const auto& [row, on] : fLayout.rowFlags) {
    sLONG to = 0;
    if (moved(row, &to)) flags[to] = on;
  }
  fLayout.rowFlags = std::move(flags);
}

sLONG CQR_Document::RowOfLineKind(sLONG kind) const {
  if (fLayout.kind == 1) return kind == 2 || kind == -1 ? 1 : kind == 4 ? 3 : 2;
  if (kind == -1) return -1;
  if (kind == 1) return -2;
  return RowOfBreakLevel(kind - 2);
}

bool CQR_Document::IsRowShown(sLONG row) const {
  const auto found = fLayout.rowFlags.find(row);
  return found == fLayout.rowFlags.end() || found->second;
}

bool CQR_Document::IsBreakLevelShown(sLONG level) const {
  const sLONG row = RowOfBreakLevel(level);
  if (!IsRowShown(row)) return false;
  for (size_t c = fColumns.size(); c-- > 0;) {
    const auto found = fLayout.cells.find({sLONG(c + 1), row});
    if (found != fLayout.cells.end() && (found->second.totals != 0 || !found->second.text.IsEmpty())) return true;
  }
  return false;
}

const CQR_FontInfo* CQR_Document::FindCellStyle(sLONG column, sLONG lineKind) const {
  const auto found = fLayout.styles.find({column, column == 0 ? lineKind : RowOfLineKind(lineKind)});
  return found == fLayout.styles.end() ? nullptr : &found->second;
}

CQR_FontInfo CQR_Document::GetCellFont(sLONG column, sLONG lineKind) const {
  const CQR_FontInfo* style = FindCellStyle(column, lineKind);
  CQR_FontInfo font = style ? *style : CQR_FontInfo();
  if (font.fontName.IsEmpty()) GetFontName(font.font, font.fontName);
  return font;
}

const std::array<CQR_Line, 6>* CQR_Document::FindCellLines(sLONG column, sLONG lineKind) const {
  const auto found = fLayout.lines.find({column, RowOfLineKind(lineKind)});
  return found == fLayout.lines.end() ? nullptr : &found->second;
}

// --- the run ----------------------------------------------------------------------------------

bool CQR_Document::IsReadyToRun() const {
  if (!fTable || !fOutput || fColumns.empty() || fTable->GetSelectionCount() <= 0) return false;
  if (fLayout.kind == 1) return fColumns.size() == 3;
  for (const CQR_Column& column : fColumns)
    if (!column.hidden) return true;
  return false;
}

void CQR_Document::Run() {
  fError.Clear();
  fContinue = true;
  fCancelled = false;
  if (fRunning) return Stop(VString("The report is already running."));
  if (!IsReadyToRun()) {
    // A preview whose output could not be made has nothing to say beyond that.
    if (!fOutput) return Stop(VString("The report has no output."));
    if (fTable && fTable->GetSelectionCount() <= 0) return Stop(VString("The selection has no records to report on."));
    if (fLayout.kind == 1) return Stop(VString("A cross table needs its three columns."));
    return Stop(VString("The report has no column to show."));
  }
  fRunning = true;
  SortSelection();
  const sLONG count = fTable->GetSelectionCount();
  const ReportKeptRecord kept = KeepSelectedRecord(fTable);
  if (kept.refused) {
    fRunning = false;
    return Stop(ReportEntryRefusalText());
  }
  fCurrentRecord = 0;
  PrepareRunColumns();
  if (fLayout.kind == 1) {
    OutputCrossBody(count);
  } else if (fOutput->BeginOutput()) {
    if (!fOutput->IsCancelled()) OutputListBody(count);
    if (fOutput->IsPageOpen()) fOutput->EndPage();
  }
  fOutput->EndOutput();
  RestoreSelectedRecord(fTable, kept);
  fRun.clear();
  fRunColumns.clear();
  ++fRunCount;
  fRunning = false;
}

void CQR_Document::RunPreview() {
  std::unique_ptr<CQR_Output> kept = std::move(fOutput);
  const uBYTE keptFlag = fShowPrintDialog;
  fShowPrintDialog = 0;
  fOutput.reset(NewPreviewOutput());
  Run();
  fShowPrintDialog = keptFlag;
  fOutput = std::move(kept);
}


CQR_Output* CQR_Document::NewPreviewOutput() { return new (std::nothrow) CQR_PrinterPreviewOutput(this); }

// The sort entries' fields order the selection, each in its direction; columns without a field
// do not sort. A cross table with two entries or more sorts by its rows' column only (column 1's
// direction orders the cross columns instead).
void CQR_Document::SortSelection() {
  VSortLines lines;
  const bool crossRows = fLayout.kind == 1 && fLayout.sortLevels.size() >= 2;
  for (sLONG entry : fLayout.sortLevels) {
    const sLONG column = std::abs(entry);
    if (crossRows && column != 2) continue;
    if (column < 1 || column > sLONG(fColumns.size())) continue;
    const sLONG field = fColumns[size_t(column - 1)].field;
    if (field > 0 && fTable->GetTableProxy())
      lines.AddField(fTable->GetTableProxy(), sWORD(field), entry > 0 ? 1 : 0, lines.CountLines() + 1);
  }
  if (lines.CountLines() > 0) fTable->OrderSelection(&lines);
}

void CQR_Document::PrepareRunColumns() {
  fRun.assign(fColumns.size(), ColumnRun());
  for (size_t c = 0; c < fRun.size(); ++c) {
    fRun[c].levels.assign(size_t(CountBreakLevels()), CQR_Statistics());
    if (fColumns[c].field <= 0) fRun[c].formula = MakeReportFormula(fTable, fColumns[c].data);
  }
  for (sLONG entry : fLayout.sortLevels) {
    const sLONG column = std::abs(entry);
    if (column >= 1 && column <= sLONG(fRun.size())) fRun[size_t(column - 1)].sorted = true;
  }
  fRunColumns.clear();
  if (fLayout.kind == 1) return;  // the cross body lays its columns out once it has gathered
  for (size_t c = 0; c < fColumns.size(); ++c) {
    if (fColumns[c].hidden) continue;
    fRunColumns.push_back(fColumns[c]);
    fRunColumns.back().number = sLONG(c + 1);
  }
}

// Each column's value of the current record; the old one becomes the previous. A break in an
// outer sort column is a break in every inner one.
void CQR_Document::LoadColumnValues(bool first) {
  for (size_t c = 0; c < fColumns.size(); ++c) {
    ColumnRun& run = fRun[c];
    run.previous = run.current;
    const ReportFieldValue value = run.formula ? run.formula->Evaluate() : ReadFieldValue(fTable, fColumns[c].field);
    run.current = RunValue{value.present, value.text, value.numeric, value.number, value.time};
    run.changed = !(run.current == run.previous);
  }
  bool broken = false;
  for (sLONG entry : fLayout.sortLevels) {
    const sLONG column = std::abs(entry);
    if (column < 1 || column > sLONG(fRun.size())) continue;
    ColumnRun& run = fRun[size_t(column - 1)];
    if (first)
      run.changed = false;
    else if (broken)
      run.changed = true;
    else
      broken = run.changed;
  }
}

VString CQR_Document::ValueText(const RunValue& value, const CQR_Column& column) const {
  if (!value.present) return VString();
  if (value.time && value.numeric) return TimeText(value.number);
  return FormatReportValue(value.text, value.numeric ? &value.number : nullptr, column.format);
}

bool CQR_Document::BeginPageWithTitles() {
  if (!fOutput->BeginPage()) return false;
  if (!IsRowShown(-1)) return true;
  fOutput->BeginTitleLine();
  for (size_t i = 0; i < fRunColumns.size(); ++i)
    fOutput->PutTitleCell(&fRunColumns[i].title, fRunColumns[i], -1, i == 0, i + 1 == fRunColumns.size());
  fOutput->EndTitleLine();
  return true;
}

bool CQR_Document::BeginCrossPage() {
  if (!fOutput->BeginPage()) return false;
  fOutput->BeginTitleLine();
  for (size_t i = 0; i < fRunColumns.size(); ++i)
    fOutput->PutTitleCell(&fRunColumns[i].title, fRunColumns[i], i == 0 ? -1 : 2, i == 0, i + 1 == fRunColumns.size());
  fOutput->EndTitleLine();
  return true;
}

bool CQR_Document::ContinueOnNextPage() {
  if (!fRunning) return false;
  fOutput->EndPage();
  return fLayout.kind == 1 ? BeginCrossPage() : BeginPageWithTitles();
}

bool CQR_Document::PageFull() {
  return fOutput->IsPageFull(fOutput->GetLineHeight() + std::max<sLONG>(0, fLayout.footer.height));
}

CDBQzBaseContext* CQR_Document::ReadRunEngine() const {
  const VDBQzTableProxy* proxy = fTable ? fTable->GetTableProxy() : nullptr;
  if (!proxy || proxy->HasTrigger(kLoadTrigger)) return nullptr;
  for (const ColumnRun& run : fRun)
    if (run.formula) return nullptr;
  VDBBaseContext* base = fTable->GetBaseContext();
  return base ? base->GetEngineContext() : nullptr;
}

void CQR_Document::OutputListBody(sLONG count) {
  if (!BeginPageWithTitles()) return;
  const bool details = IsRowShown(-2);
  ReportReadRuns reads(ReadRunEngine());
  for (sLONG record = 1; record <= count && fContinue; ++record) {
    fCurrentRecord = record;
    reads.BeforeRecord(record);
    if (!LoadSelectedRecord(fTable, record - 1)) continue;
    LoadColumnValues(record == 1);
    OutputBreaks(false);
    if (!fOutput->IsPageOpen()) return;
    // A cancelled output takes no more detail lines; the groups still close.
    if (!details || fOutput->IsCancelled()) continue;
    fOutput->BeginLine(1);
    for (CQR_Column& shown : fRunColumns) {
      ColumnRun& run = fRun[size_t(shown.number - 1)];
      const bool repeated =
          record > 1 && run.sorted && !shown.repeated && run.printed && !run.changed && run.current == run.lastPrinted;
      if (!repeated) {
        run.lastPrinted = run.current;
        run.printed = true;
      }
      fOutput->PutCell({ValueText(run.current, shown)}, shown, 1, repeated);
    }
    // The first record's line goes on the first page whatever its height.
    if (record > 1 && PageFull()) {
      fOutput->EndPage();
      if (!BeginPageWithTitles()) break;
    }
    fOutput->EndLine();
  }
  if (fOutput->IsPageOpen() && fContinue) {
    LoadColumnValues(false);
    OutputBreaks(true);
  }
}

// The groups the current record closes (all of them at the end), innermost first, each with its
// break line when it shows one; then the record's values join every group.
void CQR_Document::OutputBreaks(bool final) {
  const sLONG n = sLONG(fLayout.sortLevels.size());
  sLONG closed = final ? n : -1;  // levels 0 to closed
  if (!final)
    for (sLONG i = 0; i < n; ++i) {
      const sLONG column = std::abs(fLayout.sortLevels[size_t(i)]);
      if (column >= 1 && column <= sLONG(fRun.size()) && fRun[size_t(column - 1)].changed) {
        closed = n - 1 - i;
        break;
      }
    }
  const sLONG keptRecord = fCurrentRecord;
  fCurrentRecord = 0;
  for (sLONG level = 0; level <= n; ++level) {
    if (level <= closed) {
      if (IsBreakLevelShown(level) && fOutput->IsPageOpen()) {
        VString breakValue;
        if (level < n) {
          const sLONG column = std::abs(fLayout.sortLevels[size_t(n - 1 - level)]);
          if (column >= 1 && column <= sLONG(fRun.size()))
            breakValue = ValueText(fRun[size_t(column - 1)].previous, fColumns[size_t(column - 1)]);
        }
        const sLONG kind = level + 2;
        fOutput->BeginLine(kind);
        const sLONG row = RowOfBreakLevel(level);
        for (CQR_Column& shown : fRunColumns) {
          const auto found = fLayout.cells.find({shown.number, row});
          const CQR_Cell cell = found == fLayout.cells.end() ? CQR_Cell() : found->second;
          std::vector<VString> values;
          if (cell.text.IsEmpty())
            values = fRun[size_t(shown.number - 1)].levels[size_t(level)].MakeValues(
                cell.totals, shown.format, fRun[size_t(shown.number - 1)].previous.time);
          else
            values = ExpandBreakText(cell, size_t(shown.number - 1), level, breakValue);
          fOutput->PutCell(values, shown, kind, false);
        }
        if (PageFull()) {
          fOutput->EndPage();
          if (!BeginPageWithTitles()) break;
        }
        fOutput->EndLine();
      } else if (fOutput->IsPageOpen() && GetBreakSpacing(level) > 0) {
        // A level without a line still moves what follows down.
        fOutput->AddSpace(GetBreakSpacing(level));
      }
      for (ColumnRun& run : fRun) run.levels[size_t(level)].Reset();
    }
    if (!final)
      for (ColumnRun& run : fRun)
        run.levels[size_t(level)].Add(run.current.present && run.current.numeric ? run.current.number : NAN);
  }
  fCurrentRecord = keptRecord;
}

// A break line's text: "#" the group's value, "##n" column n's value in the group, "##S" (A, N,
// X, C, D) one statistic of the column.
std::vector<VString> CQR_Document::ExpandBreakText(const CQR_Cell& cell, size_t column, sLONG level,
                                                   const VString& breakValue) const {
  const std::u16string text = cell.text.ToU16();
  std::u16string out;
  const auto append = [&out](const VString& value) { out += value.View(); };
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u'#') {
      out += text[i++];
      continue;
    }
    if (i + 2 >= text.size() || text[i + 1] != u'#') {
      append(breakValue);
      ++i;
      continue;
    }
    const char16_t next = text[i + 2];
    if (next >= u'1' && next <= u'9') {
      size_t end = i + 2;
      sLONG number = 0;
      while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
        if (number < 100000) number = number * 10 + (text[end] - u'0');
        ++end;
      }
      if (number >= 1 && number <= sLONG(fColumns.size()))
        append(ValueText(fRun[size_t(number - 1)].previous, fColumns[size_t(number - 1)]));
      else
        out += text.substr(i, end - i);
      i = end;
      continue;
    }
    if ((next >= u'A' && next <= u'Z') || (next >= u'a' && next <= u'z')) {
      const CQR_Statistics& statistics = fRun[column].levels[size_t(level)];
      double value = 0;
      const char letter = char(std::toupper(int(next)));
      if (statistics.Get(letter, &value))
        append(letter == 'C' ? ReportNumberText(value) : FormatReportValue(VString(), &value, fColumns[column].format));
      i += 3;
      continue;
    }
    out += text.substr(i, 2);
    i += 2;
  }
  return {VString(std::u16string_view(out))};
}

// A cross table: column 1's values make the cross columns, column 2's the rows, and column 3's
// values add up in the cell of their row and cross column. Row totals and a total row when the
// layout asks for them.
void CQR_Document::OutputCrossBody(sLONG count) {
  std::vector<RunValue> headers, rows;
  std::map<std::pair<size_t, size_t>, CQR_Statistics> gathered;  // (row, cross column)
  const auto indexOf = [](std::vector<RunValue>& values, const RunValue& value) {
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == value) return i;
    values.push_back(value);
    return values.size() - 1;
  };
  ReportReadRuns reads(ReadRunEngine());
  for (sLONG record = 1; record <= count; ++record) {
    fCurrentRecord = record;
    reads.BeforeRecord(record);
    if (!LoadSelectedRecord(fTable, record - 1)) continue;
    LoadColumnValues(record == 1);
    const size_t column = indexOf(headers, fRun[0].current);
    const size_t row = indexOf(rows, fRun[1].current);
    const RunValue& value = fRun[2].current;
    gathered[{row, column}].Add(value.present && value.numeric ? value.number : NAN);
  }
  reads.End();
  // With two sort entries or more, column 1's direction orders the cross columns by their values.
  std::vector<size_t> order(headers.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (fLayout.sortLevels.size() >= 2)
    for (sLONG entry : fLayout.sortLevels) {
      if (std::abs(entry) != 1) continue;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const RunValue& x = headers[entry > 0 ? a : b];
        const RunValue& y = headers[entry > 0 ? b : a];
        if (x.numeric && y.numeric) return x.number < y.number;
        return x.text.ToUTF8() < y.text.ToUTF8();
      });
      break;
    }
  const auto cellAt = [this](sLONG column, sLONG row) {
    const auto found = fLayout.cells.find({column, row});
    return found == fLayout.cells.end() ? CQR_Cell() : found->second;
  };
  const auto wanted = [](const CQR_Cell& cell) { return cell.totals != 0 || !cell.text.IsEmpty(); };
  const sLONG dataSet = cellAt(2, 2).totals;
  const CQR_Cell rowTotal = cellAt(3, 2), totalRow = cellAt(2, 3);
  const bool rowTotals = wanted(rowTotal), totals = wanted(totalRow);
  const VString label = CountBreakLevels() > 2 ? cellAt(1, 3).text : VString();
  const bool time = fRun[2].current.time;
  // The columns on the page: the row labels, a column per cross value, the row totals.
  fRunColumns.push_back(fColumns[0]);
  fRunColumns.back().title.Clear();
  fRunColumns.back().number = 1;
  fRunColumns.back().format = fColumns[1].format;
  for (size_t i : order) {
    fRunColumns.push_back(fColumns[1]);
    fRunColumns.back().title = ValueText(headers[i], fColumns[0]);
    fRunColumns.back().number = 2;
    fRunColumns.back().format = fColumns[2].format;
  }
  if (rowTotals) {
    fRunColumns.push_back(fColumns[2]);
    fRunColumns.back().title = cellAt(3, 1).text;
    fRunColumns.back().number = 3;
  }
  if (!fOutput->BeginOutput()) return;
  const VString& format = fColumns[2].format;
  std::vector<CQR_Statistics> columnTotals(order.size());
  CQR_Statistics grand;
  bool paged = !fOutput->IsCancelled() && BeginCrossPage();
  for (size_t row = 0; paged && row < rows.size(); ++row) {
    fOutput->BeginLine(1);
    fOutput->PutCell({ValueText(rows[row], fColumns[1])}, fRunColumns[0], 3, false);
    CQR_Statistics total;
    for (size_t i = 0; i < order.size(); ++i) {
      const auto found = gathered.find({row, order[i]});
      const CQR_Statistics cell = found == gathered.end() ? CQR_Statistics() : found->second;
      fOutput->PutCell(cell.MakeValues(dataSet, format, time), fRunColumns[1 + i], 3, false);
      total.Merge(cell);
      columnTotals[i].Merge(cell);
    }
    if (rowTotals) {
      fOutput->PutCell(total.MakeValues(rowTotal.totals, format, time), fRunColumns.back(), 3, false);
      grand.Merge(total);
    }
    if (row > 0 && PageFull()) {
      fOutput->EndPage();
      paged = BeginCrossPage();
      if (!paged) break;
    }
    fOutput->EndLine();
  }
  if (paged && totals) {
    fOutput->BeginLine(0);
    fOutput->PutCell({label}, fRunColumns[0], 4, false);
    for (size_t i = 0; i < order.size(); ++i)
      fOutput->PutCell(columnTotals[i].MakeValues(totalRow.totals, format, time), fRunColumns[1 + i], 4, false);
    if (rowTotals) fOutput->PutCell(grand.MakeValues(totalRow.totals, format, time), fRunColumns.back(), 4, false);
    bool fits = true;
    if (PageFull()) {
      fOutput->EndPage();
      fits = BeginCrossPage();
    }
    if (fits) fOutput->EndLine();
  }
  if (fOutput->IsPageOpen()) fOutput->EndPage();
}
