// The commands that build quick reports without the editor: an offscreen report area (or one an
// editor shows), addressed by its reference, gets its kind, table, columns, sort levels, cells,
// text styles, lines, header and footer, destination and editor settings; it runs, and goes to
// and comes back from a BLOB.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/PrintCommandSupport.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/VDataSource_expression.h"
#include "design/VQzDatabaseDesignView.h"
#include "design/MethodText.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/ArrayCells.h"
#include "language/values/PointerToText.h"
#include "language/values/VLanguageParameterList.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellStream.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VPicture.h"
#include "platform/fundus/VJSONValue.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/CQR_FileOutput.h"
#include "reports/CQR_HTML_Output.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/CQR_TessaraOutput.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "runtime/QzFileDialog.h"
#include "resources/VLegacyConversions.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sWORD kQrErrNoArea = 9850, kQrErrHasWindow = 9851;
constexpr sLONG kQrMaxSortLevels = 30;

// Error 9850 + the parameter's position, the command's name as its text.
void QrRaise(const CommandCall& call, sWORD code) {
  VString name;
  GetCommandName(call.command, name);
  RaiseCallErrorWithText(code, call, name);
}
void QrBadParameter(const CommandCall& call, sLONG n) { QrRaise(call, sWORD(kQrErrNoArea + n)); }

VDBBaseContext* QrBaseContext(const CommandCall& call) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  return language ? language->GetBaseContext() : nullptr;
}

CQR_BuilderPlugin* QrArea(const CommandCall& call) {
  CQR_BuilderPlugin* area = CQR_BuilderPlugin::FindReportArea(GetLongParameter(call, 1));
  if (!area) {
    QrRaise(call, kQrErrNoArea);
    return nullptr;
  }
  // A run can wait for the print session and let other processes run: the report it runs is
  // not theirs to change or delete meanwhile.
  if (area->GetDocument().IsRunning()) {
    QrRaise(call, kQrErrHasWindow);
    return nullptr;
  }
  // An offscreen area outlives the process that made it: it reports on the caller's selection.
  if (!area->HasWindow()) area->GetDocument().UseBaseContext(QrBaseContext(call));
  return area;
}

CQR_Document& QrDocument(CQR_BuilderPlugin* area) { return area->GetDocument(); }
CQR_ReportLayout& QrLayout(CQR_BuilderPlugin* area) { return area->GetDocument().GetLayout(); }
sLONG QrColumns(CQR_BuilderPlugin* area) { return sLONG(QrDocument(area).GetColumns().size()); }
// A cross table always has its three columns.
bool QrIsCross(CQR_BuilderPlugin* area) { return QrLayout(area).kind == 1 && QrColumns(area) == 3; }
sLONG QrLevels(CQR_BuilderPlugin* area) { return sLONG(QrLayout(area).sortLevels.size()); }

// Data given as a text value unchanged, a field as "[Table]field", a variable given directly as
// its name whatever its type (the column shows its value on every row); empty when none of them.
VString QrDataParameter(const CommandCall& call, sLONG n) {
  VString data;
  VariableReference variable;
  if (IsFieldEntry(call, n)) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (ReadFieldReferenceParameter(call, n, &proxy, &field, true)) {
      data = FieldReferenceText(proxy, field);
    }
  } else if (IsVariableEntry(call, n) && ReadVariableEntry(call, n, &variable) && variable.isVariable) {
    // The variable as the language writes it ("$v", "<>v", "v"), without the pointer's arrow.
    VString text;
    PointerToText(variable, text, GetCallLanguageContext(call));
    data = VString(text.ToUTF8().substr(2).c_str());
  } else if (IsTextValueType(GetParameterType(call, n)) || IsTextParameter(call, n)) {
    GetTextParameter(call, n, data);
  }
  return data;
}

bool QrValidColumn(CQR_BuilderPlugin* area, sLONG column) { return column >= 1 && column <= QrColumns(area); }

// Rows of the cell commands: a list report's 1 to N + 1 or -3 (both the grand total); a cross
// table's 1 to 3. The grand total is kept as -3.
bool QrCellRow(CQR_BuilderPlugin* area, sLONG& row) {
  if (QrIsCross(area)) return row >= 1 && row <= 3;
  if (row == QrLevels(area) + 1) row = -3;
  return row == -3 || (row >= 1 && row <= QrLevels(area));
}
// Rows of styles: -5 to -1 and 1 to N (a cross table 1 to 3, -4 and -5).
bool QrStyleRow(CQR_BuilderPlugin* area, sLONG row) {
  if (QrIsCross(area)) return (row >= 1 && row <= 3) || row == -4 || row == -5;
  return (row >= -5 && row <= -1) || (row >= 1 && row <= QrLevels(area));
}
// Rows of lines and row flags: -3 to N without 0.
bool QrLineRow(CQR_BuilderPlugin* area, sLONG row) {
  if (QrIsCross(area)) return row >= 1 && row <= 3;
  return row != 0 && row >= -3 && row <= QrLevels(area);
}

// The column and row of a style: the page header and footer need no column.
bool QrStyleCell(const CommandCall& call, CQR_BuilderPlugin* area, sLONG* column, sLONG* row) {
  *column = GetLongParameter(call, 2);
  *row = GetLongParameter(call, 3);
  const bool page = *row == -4 || *row == -5;
  if (page) {
    *column = 0;
  } else if (!QrValidColumn(area, *column)) {
    QrBadParameter(call, 2);
    return false;
  }
  if (!QrStyleRow(area, *row)) {
    QrBadParameter(call, 3);
    return false;
  }
  return true;
}

// Colours cross the language with their red and blue exchanged.
sLONG QrSwapColor(sLONG color) {
  const nexa::uLONG c = nexa::uLONG(color);
  return sLONG((c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu));
}

constexpr sWORD kQrAlignments[4] = {0, 10, 11, 9};

// The elements of an array parameter of that type; false (nothing read) for another type.
bool QrNumberArray(const CommandCall& call, sLONG n, uint8_t type, std::vector<sLONG>& values) {
  ValueCell cell{};
  CopyParameterValue(call, n, &cell);
  const bool typed = cell.type == type;
  if (typed)
    for (sLONG i = 1, count = GetArrayValueCount(&cell); i <= count; ++i) values.push_back(GetLongElement(&cell, i));
  ClearValueCell(&cell);
  return typed;
}

bool QrSetNumberArray(const CommandCall& call, sLONG n, const std::vector<sLONG>& values) {
  auto* array = new nexa::VJSONArray;
  for (sLONG value : values) array->Push(nexa::VJSONValue(value));
  const bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_LONGINT, array);
  array->Release();
  return done;
}

}  // namespace

// Create report area: an offscreen report on the process's default table.
void Command_735(CommandCall& call, sLONG) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContextByNumber(std::max<sLONG>(1, language->GetDefaultTable()), true) : nullptr;
  CQR_BuilderPlugin* area = CQR_BuilderPlugin::NewOffscreenArea(table);
  area->GetDocument().UseBaseContext(base);
  SetLongResult(call, area->GetAreaReference());
}

// Delete report area: offscreen areas only.
void Command_754(CommandCall& call, sLONG) {
  if (!QrArea(call)) return;
  if (!CQR_BuilderPlugin::DeleteOffscreenArea(GetLongParameter(call, 1))) QrRaise(call, kQrErrHasWindow);
}

// Set report kind (1 list, 2 cross table) and Report kind.
void Command_738(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG kind = GetLongParameter(call, 2);
  if (kind != 1 && kind != 2) return QrBadParameter(call, 2);
  // The kind it has already is no change: the columns stay.
  if (kind == 2 ? QrIsCross(area) : QrLayout(area).kind == 0) return;
  QrDocument(area).SetKind(kind - 1);
}
void Command_755(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  SetLongResult(call, area ? QrLayout(area).kind + 1 : 0);
}

// Set report table, Report table.
void Command_757(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (area && !QrDocument(area).SetTableNumber(GetLongParameter(call, 2))) QrBadParameter(call, 2);
}
void Command_758(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  SetLongResult(call, area ? QrDocument(area).GetTableNumber() : 0);
}

// Count report columns.
void Command_764(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  SetLongResult(call, area ? QrColumns(area) : 0);
}

// Insert report column: at a position (past the end appends), with its data; list reports only.
void Command_748(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area || QrIsCross(area)) return;
  const VString data = QrDataParameter(call, 3);
  if (data.IsEmpty()) return QrBadParameter(call, 3);
  const sLONG position = GetLongParameter(call, 2);
  QrDocument(area).InsertColumn(position >= 1 ? position - 1 : QrColumns(area), data);
}

// Delete report column: with its sort levels and cells; never one of a cross table's three.
void Command_749(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG column = GetLongParameter(call, 2);
  if (!QrValidColumn(area, column) || QrIsCross(area)) return QrBadParameter(call, 2);
  QrDocument(area).DeleteColumn(column - 1);
}

// Set report column and Get report column: title, data, hidden, width, repeated values, format.
void Command_765(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG n = GetLongParameter(call, 2);
  if (!QrValidColumn(area, n)) return QrBadParameter(call, 2);
  CQR_Column& column = QrDocument(area).GetColumns()[size_t(n - 1)];
  VString title, format;
  GetTextParameter(call, 3, title);
  const VString data = QrDataParameter(call, 4);
  column.title = title;
  if (!data.IsEmpty()) {
    column.data = data;
    column.field = QrDocument(area).FieldOfData(data);
  }
  column.hidden = GetLongParameter(call, 5) != 0;
  column.width = std::max<sLONG>(0, GetLongParameter(call, 6));
  column.repeated = GetLongParameter(call, 7) != 0;
  if (GetTextParameter(call, 8, format)) column.format = format;
}
void Command_766(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG n = GetLongParameter(call, 2);
  if (!QrValidColumn(area, n)) return QrBadParameter(call, 2);
  const CQR_Column& column = QrDocument(area).GetColumns()[size_t(n - 1)];
  SetTextParameter(call, 3, column.title) && SetTextParameter(call, 4, column.data) &&
      SetLongParameter(call, 5, column.hidden ? 1 : 0) && SetLongParameter(call, 6, column.width < 1 ? -1 : column.width) &&
      SetLongParameter(call, 7, column.repeated ? 1 : 0) && SetTextParameter(call, 8, column.format);
}

// Find report column: the last column whose data is that.
void Command_776(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const VString data = QrDataParameter(call, 2);
  sLONG found = -1;
  const std::vector<CQR_Column>& columns = QrDocument(area).GetColumns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (!data.IsEmpty() && columns[i].data.ToUTF8() == data.ToUTF8()) found = sLONG(i + 1);
  SetLongResult(call, found);
}

// The cross table's data (737, 740, 741: columns 1 to 3) and titles (736, 739).
static void QrSetCrossData(CommandCall& call) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area || !QrIsCross(area)) return;
  const sLONG column = call.command == 737 ? 1 : call.command == 740 ? 2 : 3;
  const VString data = QrDataParameter(call, 2);
  if (data.IsEmpty()) return;
  CQR_Column& target = QrDocument(area).GetColumns()[size_t(column - 1)];
  target.data = data;
  target.field = QrDocument(area).FieldOfData(data);
}
void Command_737(CommandCall& call, sLONG) { QrSetCrossData(call); }
void Command_740(CommandCall& call, sLONG) { QrSetCrossData(call); }
void Command_741(CommandCall& call, sLONG) { QrSetCrossData(call); }
static void QrSetCrossTitle(CommandCall& call) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area || !QrIsCross(area)) return;
  VString text;
  GetTextParameter(call, 2, text);
  if (call.command == 736)
    QrLayout(area).cells[{1, 2}].text = text;
  else
    QrLayout(area).cells[{2, 1}].text = text;
}
void Command_736(CommandCall& call, sLONG) { QrSetCrossTitle(call); }
void Command_739(CommandCall& call, sLONG) { QrSetCrossTitle(call); }
// The total bits of cross-table column 3 in rows 1 to 3 (742 to 744).
static void QrSetCrossTotals(CommandCall& call) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area || !QrIsCross(area)) return;
  const sLONG bits = GetLongParameter(call, 2);
  if (bits < 0 || bits > 63) return QrBadParameter(call, 2);
  CQR_Cell& cell = QrLayout(area).cells[{3, call.command - 741}];
  cell.text.Clear();
  cell.totals = bits;
}
void Command_742(CommandCall& call, sLONG) { QrSetCrossTotals(call); }
void Command_743(CommandCall& call, sLONG) { QrSetCrossTotals(call); }
void Command_744(CommandCall& call, sLONG) { QrSetCrossTotals(call); }

// Set report cell, Get report cell.
// The area and the cell of parameters 2 and 3; false with the error raised.
static bool QrCellParameters(const CommandCall& call, CQR_BuilderPlugin** area, sLONG* column, sLONG* row) {
  if (!(*area = QrArea(call))) return false;
  *column = GetLongParameter(call, 2);
  *row = GetLongParameter(call, 3);
  if (!QrValidColumn(*area, *column)) {
    QrBadParameter(call, 2);
    return false;
  }
  if (!QrCellRow(*area, *row)) {
    QrBadParameter(call, 3);
    return false;
  }
  return true;
}
void Command_767(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = nullptr;
  sLONG column = 0, row = 0;
  if (!QrCellParameters(call, &area, &column, &row)) return;
  CQR_Cell& cell = QrLayout(area).cells[{column, row}];
  if (IsTextParameter(call, 4)) {
    GetTextParameter(call, 4, cell.text);
  } else {
    cell.text.Clear();
    cell.totals = GetLongParameter(call, 4) & 63;
  }
}
void Command_768(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = nullptr;
  sLONG column = 0, row = 0;
  if (!QrCellParameters(call, &area, &column, &row)) return;
  const auto found = QrLayout(area).cells.find({column, row});
  const CQR_Cell cell = found == QrLayout(area).cells.end() ? CQR_Cell() : found->second;
  SetLongParameter(call, 4, cell.text.IsEmpty() ? cell.totals : 0) && SetTextParameter(call, 5, cell.text);
}

// Set report sorts: at most 30 levels, columns of the report; those read before a bad one stay.
void Command_752(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  // The columns an integer array, the orders a longint array, at most thirty, and as many orders
  // as columns.
  std::vector<sLONG> columns, orders;
  if (!QrNumberArray(call, 2, VT_ARRAY_INTEGER, columns)) return RaiseCallError(kCmdErrNotANumberArray, call);
  const bool ordered = call.parameterCount >= 3;
  if (ordered && !QrNumberArray(call, 3, VT_ARRAY_LONGINT, orders)) return RaiseCallError(kCmdErrNotANumberArray, call);
  if (sLONG(columns.size()) > kQrMaxSortLevels) return QrBadParameter(call, 2);
  if (ordered && orders.size() != columns.size()) return;
  // A column sorted before keeps the break row of its level (each old level serves once).
  const std::vector<sLONG> old = QrLayout(area).sortLevels;
  std::vector<bool> taken(old.size(), false);
  std::vector<sLONG> levels, fromOld;
  bool bad = false;
  for (size_t i = 0; i < columns.size(); ++i) {
    const sLONG column = std::abs(columns[i]);
    if (!QrValidColumn(area, column)) {
      bad = true;
      break;
    }
    const bool descending = columns[i] < 0 || (!orders.empty() && orders[i] < 0);
    levels.push_back(descending ? -column : column);
    sLONG from = -1;
    for (size_t j = 0; j < old.size() && from < 0; ++j)
      if (!taken[j] && std::abs(old[j]) == column) {
        taken[j] = true;
        from = sLONG(j);
      }
    fromOld.push_back(from);
  }
  // The levels read before a bad column are applied.
  QrDocument(area).ReorderSortLevels(levels, fromOld);
  if (bad) QrBadParameter(call, 2);
}
void Command_753(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  std::vector<sLONG> columns, orders;
  for (sLONG level : QrLayout(area).sortLevels) {
    columns.push_back(std::abs(level));
    orders.push_back(level < 0 ? -1 : 1);
  }
  if (QrSetNumberArray(call, 2, columns) && call.parameterCount >= 3) QrSetNumberArray(call, 3, orders);
}

// Set report sort value, Get report sort value.
void Command_761(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG level = GetLongParameter(call, 2);
  if (level < 1 || level > QrLevels(area)) return QrBadParameter(call, 2);
  QrLayout(area).levelValues[size_t(level - 1)] = CQR_Document::BoundBreakSpacing(GetLongParameter(call, 3));
}
void Command_762(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG level = GetLongParameter(call, 2);
  if (level < 1 || level > QrLevels(area)) return QrBadParameter(call, 2);
  SetLongParameter(call, 3, QrLayout(area).levelValues[size_t(level - 1)]);
}

// Set report row visible, Report row visible.
void Command_763(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG row = GetLongParameter(call, 2);
  if (!QrLineRow(area, row)) return QrBadParameter(call, 2);
  QrLayout(area).rowFlags[row] = GetLongParameter(call, 3) != 0;
}
void Command_769(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return SetLongResult(call, 0);
  const sLONG row = GetLongParameter(call, 2);
  if (!QrLineRow(area, row)) {
    QrBadParameter(call, 2);
    return SetLongResult(call, 0);
  }
  const auto found = QrLayout(area).rowFlags.find(row);
  SetLongResult(call, found == QrLayout(area).rowFlags.end() || found->second ? 1 : 0);
}

// Set report text property: 1 font, 2 size, 3 to 5 bold, italic, underline, 6, 8 and 9 colours,
// 7 alignment (0 to 3; another value is stored as 0 and refused).
void Command_759(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  sLONG column = 0, row = 0;
  if (!area || !QrStyleCell(call, area, &column, &row)) return;
  const sLONG property = GetLongParameter(call, 4);
  if (property < 1 || property > 9) return QrBadParameter(call, 4);
  const sLONG value = GetLongParameter(call, 5);
  CQR_FontInfo& style = QrLayout(area).styles[{column, row}];
  switch (property) {
    case 1:
      style.font = sWORD(value);
      GetFontName(style.font, style.fontName);
      break;
    case 2: style.size = sWORD(value); break;
    case 3: case 4: case 5: {
      const nexa::uBYTE bit = nexa::uBYTE(1 << (property - 3));
      style.style = value != 0 ? nexa::uBYTE(style.style | bit) : nexa::uBYTE(style.style & ~bit);
      break;
    }
    case 6: style.colors[0] = QrSwapColor(value); break;
    case 8: style.colors[1] = QrSwapColor(value); break;
    case 9: style.colors[2] = QrSwapColor(value); break;
    case 7:
      if (value < 0 || value > 3) {
        style.alignment = 0;
        return QrBadParameter(call, 5);
      }
      style.alignment = kQrAlignments[value];
      break;
  }
}
void Command_760(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  sLONG column = 0, row = 0;
  if (!area || !QrStyleCell(call, area, &column, &row)) return SetLongResult(call, -1);
  const sLONG property = GetLongParameter(call, 4);
  if (property < 1 || property > 9) {
    QrBadParameter(call, 4);
    return SetLongResult(call, -1);
  }
  const auto found = QrLayout(area).styles.find({column, row});
  const CQR_FontInfo style = found == QrLayout(area).styles.end() ? CQR_FontInfo() : found->second;
  sLONG value = 0;
  switch (property) {
    case 1: value = style.font; break;
    case 2: value = style.size; break;
    case 3: case 4: case 5: value = (style.style >> (property - 3)) & 1; break;
    case 6: value = QrSwapColor(style.colors[0]); break;
    case 8: value = QrSwapColor(style.colors[1]); break;
    case 9: value = QrSwapColor(style.colors[2]); break;
    case 7:
      for (sLONG i = 0; i < 4; ++i)
        if (kQrAlignments[i] == style.alignment) value = i;
      break;
  }
  SetLongResult(call, value);
}

// The sides the border commands name by bit (1 left, 2 top, 4 right, 8 bottom, 16 vertical
// inner, 32 horizontal inner) among the lines as a report keeps them (left, top, horizontal
// inner, vertical inner, right, bottom).
constexpr size_t kQrLineOfSide[6] = {0, 1, 4, 5, 3, 2};

// Set report borders: the lines of the bits given, their thickness and colour (-1 keeps it).
void Command_797(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG column = GetLongParameter(call, 2), row = GetLongParameter(call, 3);
  if (!QrValidColumn(area, column)) return QrBadParameter(call, 2);
  if (!QrLineRow(area, row)) return QrBadParameter(call, 3);
  const sLONG bits = GetLongParameter(call, 4), thickness = GetLongParameter(call, 5);
  if (bits < 1 || bits > 63) return QrBadParameter(call, 4);
  if (thickness < 0 || thickness > 4) return QrBadParameter(call, 5);
  const sLONG color = call.parameterCount >= 6 ? GetLongParameter(call, 6) : -1;
  auto& lines = QrLayout(area).lines[{column, row}];
  for (size_t side = 0; side < lines.size(); ++side) {
    if (!(bits & (1 << side))) continue;
    CQR_Line& line = lines[kQrLineOfSide[side]];
    line.thickness = thickness;
    if (color != -1) line.color = QrSwapColor(color);
  }
}
void Command_798(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG column = GetLongParameter(call, 2), row = GetLongParameter(call, 3);
  if (!QrValidColumn(area, column)) return QrBadParameter(call, 2);
  if (!QrLineRow(area, row)) return QrBadParameter(call, 3);
  const sLONG bit = GetLongParameter(call, 4);
  sLONG side = -1;
  for (sLONG i = 0; i < 6; ++i)
    if (bit == (1 << i)) side = i;
  if (side < 0) return QrBadParameter(call, 4);
  const auto found = QrLayout(area).lines.find({column, row});
  const CQR_Line value = found == QrLayout(area).lines.end() ? CQR_Line() : found->second[kQrLineOfSide[side]];
  if (SetLongParameter(call, 5, value.thickness) && call.parameterCount >= 6) SetLongParameter(call, 6, QrSwapColor(value.color));
}

// Set report header (1) or footer (2): three texts and a height; Get report header.
void Command_774(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG which = GetLongParameter(call, 2);
  if (which != 1 && which != 2) return QrBadParameter(call, 2);
  CQR_HeaderFooter& band = which == 1 ? QrLayout(area).header : QrLayout(area).footer;
  for (sLONG i = 0; i < 3; ++i) GetTextParameter(call, 3 + i, band.texts[i]);
  band.height = GetLongParameter(call, 6);
  if (call.parameterCount >= 7) {
    ValueCell cell{};
    CopyParameterValue(call, 7, &cell);
    band.picture = ReportPictureBytes(&cell);
    ClearValueCell(&cell);
  }
  if (call.parameterCount >= 8) band.picturePosition = GetLongParameter(call, 8);
}
void Command_775(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG which = GetLongParameter(call, 2);
  if (which != 1 && which != 2) return QrBadParameter(call, 2);
  const CQR_HeaderFooter& band = which == 1 ? QrLayout(area).header : QrLayout(area).footer;
  for (sLONG i = 0; i < 3; ++i)
    if (!SetTextParameter(call, 3 + i, band.texts[i])) return;
  if (!SetLongParameter(call, 6, band.height) || call.parameterCount < 7) return;
  if (!SetPictureParameter(call, 7, ReportPicture(band.picture))) return;
  if (call.parameterCount >= 8) SetLongParameter(call, 8, band.picturePosition);
}

namespace {

// Column data that names no field (a variable, a formula) is evaluated for each record of a run,
// in the process running the report: parsed once for the run, for the report's table.
class QrColumnFormula : public IReportFormula {
 public:
  explicit QrColumnFormula(VQzTokens* tokens) : fTokens(tokens) {}
  ~QrColumnFormula() override { fTokens->Release(); }
  ReportFieldValue Evaluate() override {
    ReportFieldValue value;
    VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
    VDBLanguageContext* context = database ? database->GetCurrentLanguageContext() : nullptr;
    if (!context) return value;
    ValueCell cell{};
    if (EvaluateFormulaInContext(context, nullptr, fTokens, &cell) == 0) value = ReportValueOfCell(&cell);
    ClearValueCell(&cell);
    return value;
  }

 private:
  VQzTokens* fTokens;
};

std::unique_ptr<IReportFormula> QrMakeColumnFormula(VDBTableContext* table, const VString& text) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || text.IsEmpty()) return nullptr;
  VQzDatabaseDesignView structure(database);
  const sLONG number = table && table->GetTableProxy() ? GetTableNumber(table->GetTableProxy()) : 0;
  Handle line = ParseFormulaText(number, text, &structure);
  if (!line) return nullptr;
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens || !tokens->AppendLine(line)) {
    if (tokens) tokens->Release();
    return nullptr;
  }
  return std::make_unique<QrColumnFormula>(tokens);
}

const bool kQrFormulasMade = (SetReportFormulaMaker(QrMakeColumnFormula), true);

}  // namespace

// Set report destination: 1 the printer ("*" without the print dialog), 2 a text file, 5 an
// HTML file with its template, 3 the report viewer when its plug-in is loaded.
void Command_745(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG destination = GetLongParameter(call, 2);
  VString text;
  if (call.parameterCount >= 3) GetTextParameter(call, 3, text);
  CQR_Document& document = QrDocument(area);
  switch (destination) {
    case 1:
      document.SetOutput(NewReportOutput(&document, kQRPrinterOutputCommand));
      document.SetShowPrintDialog(text.ToUTF8() != "*");
      break;
    case 2: document.SetOutput(NewReportOutput(&document, kQRFileOutputCommand, PrintDocumentPath(text.ToUTF8()))); break;
    case 3:
      if (!IsReportViewerAvailable()) return QrBadParameter(call, 2);
      document.SetOutput(NewReportOutput(&document, kQRTessaraOutputCommand));
      break;
    case 5: {
      VString name = document.GetTableName();
      name += VString(".html");
      document.SetOutput(NewReportOutput(&document, kQRHTMLOutputCommand, PrintDocumentPath(name.ToUTF8()), text));
      break;
    }
    default: return QrBadParameter(call, 2);
  }
}
void Command_756(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const CQR_Output* output = QrDocument(area).GetOutput();
  const sLONG kind = output ? output->GetCommandNumber() : 0;
  const sLONG destination = kind == 2500 ? 1 : kind == 2501 ? 2 : kind == 2503 ? 3 : kind == 2504 ? 5 : 0;
  if (!SetLongParameter(call, 2, destination) || call.parameterCount < 3) return;
  VString name;
  if (output && (destination == 2 || destination == 5)) output->GetDestinationName(name);
  SetTextParameter(call, 3, name);
}

// Set HTML template, HTML template: the HTML output's own.
void Command_750(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  VString text;
  GetTextParameter(call, 2, text);
  if (auto* html = dynamic_cast<CQR_HTML_Output*>(QrDocument(area).GetOutput())) html->SetTemplate(text);
}
void Command_751(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  auto* html = area ? dynamic_cast<CQR_HTML_Output*>(QrDocument(area).GetOutput()) : nullptr;
  SetTextResult(call, html ? html->GetTemplate() : VString());
}

// A report run whose failure is an error of the command; a selection without records has
// nothing to report, and that is none.
static bool QrRunReportingFailure(CommandCall& call, VDBTableContext* table,
                                  const std::function<bool(VString& reason)>& run) {
  return RunReportingPrintFailure(call, [&](VString& reason) {
    const bool done = run(reason);
    if (!done && table && table->GetSelectionCount() <= 0) reason.Clear();
    return done;
  });
}

// Run report.
void Command_746(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  SetOKVariable(call, QrRunReportingFailure(call, QrDocument(area).GetTableContext(), [area](VString& reason) {
                  const bool done = area->DoCommand(CQR_BuilderPlugin::kRunCommand);
                  if (!done) reason = area->GetError();
                  return done;
                }));
}

// Report to BLOB, BLOB to report.
void Command_770(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (area) SetBlobParameter(call, 2, WriteReportDocument(QrDocument(area)));
}
void Command_771(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  ValueCell cell{};
  CopyParameterValue(call, 2, &cell);
  std::string bytes;
  if (cell.type == VT_BLOB && cell.u.blob.block && *cell.u.blob.block)
    bytes.assign(reinterpret_cast<const char*>(*cell.u.blob.block), size_t(cell.u.blob.size));
  const bool blob = cell.type == VT_BLOB;
  ClearValueCell(&cell);
  VString reason;
  // A document's bytes as a ".qqr" file holds them are a report too.
  if (!blob || !ReadStoredReport(QrDocument(area), bytes, &reason)) QrBadParameter(call, 2);
}

// Report selected row: the row of the editor's selection (0 without one).
void Command_747(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  SetLongResult(call, area ? QrLayout(area).selection[1] : 0);
}

// Set report document setting, Report document setting (1 ask for the destination, 2 a mode).
void Command_772(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG setting = GetLongParameter(call, 2);
  if (setting != 1 && setting != 2) return QrBadParameter(call, 2);
  const sLONG value = GetLongParameter(call, 3);
  // The mode is 0, 1 or 2; another value leaves it.
  if (setting == 2 && (value < 0 || value > 2)) return;
  QrLayout(area).settings[setting - 1] = setting == 1 ? (value != 0) : value;
}
void Command_773(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return SetLongResult(call, -1);
  const sLONG setting = GetLongParameter(call, 2);
  if (setting != 1 && setting != 2) {
    QrBadParameter(call, 2);
    return SetLongResult(call, -1);
  }
  SetLongResult(call, QrLayout(area).settings[setting - 1]);
}

// Report editor option, Set report editor option (items 1 to 7).
void Command_795(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return SetLongResult(call, -1);
  const sLONG item = GetLongParameter(call, 2);
  if (item < 1 || item > 7) {
    QrBadParameter(call, 2);
    return SetLongResult(call, -1);
  }
  SetLongResult(call, QrLayout(area).editorOptions[item - 1]);
}
void Command_796(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG item = GetLongParameter(call, 2);
  if (item < 1 || item > 7) return QrBadParameter(call, 2);
  QrLayout(area).editorOptions[item - 1] = GetLongParameter(call, 3);
}

// Get report selection, Set report selection.
void Command_793(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG* selection = QrLayout(area).selection;
  const sLONG count = call.parameterCount == 5 ? 4 : 2;
  for (sLONG i = 0; i < count; ++i)
    if (!SetLongParameter(call, 2 + i, selection[i])) return;
}
void Command_794(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  sLONG* selection = QrLayout(area).selection;
  selection[0] = selection[2] = GetLongParameter(call, 2);
  selection[1] = selection[3] = GetLongParameter(call, 3);
  if (call.parameterCount == 5) {
    selection[2] = GetLongParameter(call, 4);
    selection[3] = GetLongParameter(call, 5);
  }
}

// The calling database as a command method keeps it: empty for the host, else the component's
// name (GetDatabaseByName finds it again).
static VString QrDatabaseReference(CommandCall& call) {
  VString name;
  if (VQzDatabase* database = GetCallDatabase(call)) database->GetReferenceName(name);
  return name;
}

// Set report command method: one area's, or with area 0 the default of all.
void Command_790(CommandCall& call, sLONG) {
  const sLONG reference = GetLongParameter(call, 1);
  VString method;
  GetTextParameter(call, 2, method);
  const VString owner = QrDatabaseReference(call);
  if (reference == 0) {
    CQR_BuilderPlugin::SetDefaultCommandMethod(method, owner);
    return;
  }
  if (CQR_BuilderPlugin* area = QrArea(call)) area->SetCommandMethod(method, owner);
}

// Run report menu command: with a command method set, the method gets the area and the command
// instead (a command it sends back is executed); else the editor executes it.
void Command_791(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return;
  const sLONG reference = area->GetAreaReference();
  const sLONG command = GetLongParameter(call, 2);
  if (command < 1 || command > 9999) return QrBadParameter(call, 2);
  const VString method = area->GetEffectiveCommandMethod();
  if (!method.IsEmpty() && !area->IsInCommandMethod()) {
    // The method runs in the database that set it; when that one is gone the command is still
    // taken, and nothing runs.
    VQzDatabase* database = GetDatabaseByName(area->GetEffectiveCommandDatabase());
    if (!database) return;
    VLanguageParameterList arguments(3, VT_UNDEFINED);
    arguments.SetLong(1, reference);
    arguments.SetLong(2, command);
    area->SetInCommandMethod(true);
    database->RunProjectMethodByName(GetCallLanguageContext(call), method, 2, arguments.GetCells());
    // The method may have deleted the area.
    if (CQR_BuilderPlugin* still = CQR_BuilderPlugin::FindReportArea(reference)) still->SetInCommandMethod(false);
    return;
  }
  if (!area->DoCommand(command)) QrBadParameter(call, 2);
}
void Command_792(CommandCall& call, sLONG) {
  CQR_BuilderPlugin* area = QrArea(call);
  if (!area) return SetLongResult(call, 0);
  const sLONG command = GetLongParameter(call, 2);
  if (command < 0 || command > 3006) {
    QrBadParameter(call, 2);
    return SetLongResult(call, 0);
  }
  if (call.parameterCount >= 3) SetTextParameter(call, 3, CQR_BuilderPlugin::GetCommandTitle(command));
  SetLongResult(call, area->IsCommandEnabled(command) ? 1 : 0);
}

// Print quick report: a stored report run for the table; the editor when no document was chosen
// but a name was given, or "*".
void Command_197(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, false);
  if (table <= 0) return RaiseCallError(kCmdErrNoTable, call);
  VString name;
  bool named = false;
  if (n <= call.parameterCount && !IsOperatorParameter(call, n, 3)) {
    named = GetTextParameter(call, n, name);
    ++n;
  }
  // Up to three booleans for the run, a method for its commands, "*" for no print dialog.
  VString method;
  bool star = false;
  for (sLONG booleans = 0; n <= call.parameterCount; ++n) {
    if (IsOperatorParameter(call, n, 3))
      star = true;
    else if (booleans < 3 && !IsTextValueType(GetParameterType(call, n)))
      ++booleans;
    else
      GetTextParameter(call, n, method);
  }
  VDBTableContext* context = TableContextForNumber(call, table);
  if (!context) return SetOKVariable(call, false);
  nexa::VFilePath path;
  bool chosen = false;
  if (named && !name.IsEmpty()) {
    if (ResolvePath(call, NormalizePathText(name), path)) {
      nexa::VFilePath withExtension = path;
      VString extension;
      path.GetExtension(extension);
      if (extension.IsEmpty()) withExtension.SetExtension(VString("qqr"));
      if (nexa::VFile(path).Exists())
        chosen = true;
      else if (nexa::VFile(withExtension).Exists())
        chosen = true, path = withExtension;
    }
  } else if (!star) {
    std::vector<nexa::VFilePath> paths;
    chosen = ShowFileDialog(GetDatabaseFolderPath(call), VString(), VString("qqr"), VString(), 0, paths, 0) &&
             !paths.empty();
    if (chosen) path = paths.front();
  }
  if (chosen) {
    SetDocumentVariable(call, path.GetPath());
    std::ifstream in(path.GetPath().ToUTF8(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const VString owner = QrDatabaseReference(call);
    const bool read = in.good() || in.eof();
    return SetOKVariable(call, QrRunReportingFailure(call, context, [&](VString& reason) {
                           if (!read) reason = VString("The report document could not be read.");
                           return read && CQR_BuilderPlugin::RunStoredReport(context, bytes, star, method, owner, &reason);
                         }));
  }
  if (named || star) {
    CQR_BuilderPlugin editor(context, CQR_BuilderPlugin::Options());
    return SetOKVariable(call, editor.Run());
  }
  SetDocumentVariable(call, VString());
  SetOKVariable(call, false);
}
