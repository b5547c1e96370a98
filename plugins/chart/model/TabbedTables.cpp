#include "plugins/chart/model/TabbedTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qzchart {

namespace {

constexpr int32_t kMaxLines = 32767;

// The text without the returns and line feeds that end it.
std::string Trimmed(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  return text.substr(0, n);
}

// The lines' cells.
std::vector<std::vector<std::string>> Cells(const std::string& text) {
  std::vector<std::vector<std::string>> lines(1);
  std::string cell;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      lines.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r') {
      lines.back().push_back(std::move(cell));
      cell.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size()) lines.emplace_back();
    } else {
      cell.push_back(c);
    }
  }
  lines.back().push_back(std::move(cell));
  return lines;
}

bool ParseInteger(const std::string& s, size_t& at, int64_t& out, int& digits) {
  digits = 0;
  out = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
    if (out < 1000000000000000LL) out = out * 10 + (s[at] - '0');
    ++at;
    ++digits;
  }
  return digits > 0;
}

std::optional<CellValue> ParseDate(const std::string& s) {
  int64_t part[3] = {};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    int digits = 0;
    if (!ParseInteger(s, at, part[k], digits) || digits > 4) return std::nullopt;
    if (k < 2) {
      if (at >= s.size() || (s[at] != '/' && s[at] != '.' && s[at] != '-')) return std::nullopt;
      ++at;
    }
  }
  if (at != s.size() || part[0] < 1 || part[0] > 31 || part[1] < 1 || part[1] > 12) return std::nullopt;
  CellValue v;
  v.type = kTypeDate;
  v.day = int16_t(part[0]);
  v.month = int16_t(part[1]);
  v.year = int16_t(part[2] < 100 ? part[2] + 1900 : part[2]);
  return v;
}

std::optional<double> ParseNumber(const std::string& s, char separator, bool& hasSeparator) {
  hasSeparator = false;
  std::string plain;
  size_t at = 0;
  if (at < s.size() && (s[at] == '-' || s[at] == '+')) plain.push_back(s[at++]);
  int digits = 0;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (c >= '0' && c <= '9') {
      plain.push_back(c);
      ++digits;
    } else if (c == separator && !hasSeparator) {
      hasSeparator = true;
      plain.push_back('.');
    } else if ((c == 'e' || c == 'E') && digits > 0) {
      plain.push_back('e');
      if (at + 1 < s.size() && (s[at + 1] == '-' || s[at + 1] == '+')) plain.push_back(s[++at]);
      const size_t before = plain.size();
      while (at + 1 < s.size() && s[at + 1] >= '0' && s[at + 1] <= '9') plain.push_back(s[++at]);
      if (plain.size() == before) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  const double v = std::strtod(plain.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The type a column's cells agree on (none when it has no cells), and its longest cell.
struct ColumnInfo {
  std::optional<int16_t> type;
  size_t longest = 0;
};

ColumnInfo ColumnType(const std::vector<std::optional<CellValue>>& cells, const std::vector<size_t>& lengths) {
  ColumnInfo info;
  bool sawDate = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    info.longest = std::max(info.longest, lengths[i]);
    if (!cells[i]) continue;
    const int16_t t = cells[i]->type;
    if (!info.type) {
      info.type = t;
      sawDate = t == kTypeDate;
      continue;
    }
    int16_t& type = *info.type;
    if (t == kTypeString) type = kTypeString;
    else if (type == kTypeString) continue;
    else if (t == kTypeReal) type = sawDate ? kTypeString : kTypeReal;
    else if (t == kTypeDate) type = type == kTypeDate ? kTypeDate : kTypeString;
    else if (t == kTypeInteger) {
      if (type == kTypeDate) type = kTypeString;
    } else if (t == kTypeLongint) {
      if (type == kTypeDate) type = kTypeString;
      else if (type != kTypeReal) type = kTypeLongint;
    }
    sawDate = sawDate || t == kTypeDate;
  }
  return info;
}

DataArray MakeArray(int16_t type, size_t longest, int32_t count) {
  DataArray a;
  a.kind = type;
  a.count = count;
  switch (type) {
    case kTypeReal:
      a.elemSize = 8;
      a.reals.assign(size_t(count), 0);
      break;
    case kTypeInteger: a.elemSize = 2; break;
    case kTypeLongint: a.elemSize = 4; break;
    case kTypeDate: a.elemSize = 6; break;
    default: a.elemSize = int16_t(std::max<size_t>(std::min<size_t>(longest, 255) + 1, 33)); break;
  }
  if (type != kTypeReal) a.raw.assign(size_t(a.elemSize) * size_t(count), 0);
  return a;
}

// The cell stored at element i (from 0) converted to the array's type, or the type's zero.
void Store(DataArray& a, int32_t i, const std::optional<CellValue>& cell, const std::string& rawText) {
  const size_t at = size_t(i) * size_t(a.elemSize);
  const double n = cell && cell->type != kTypeString && cell->type != kTypeDate ? cell->number : 0;
  switch (a.kind) {
    case kTypeReal: a.reals[size_t(i)] = n; break;
    case kTypeInteger: SetAt<int16_t>(a.raw.data(), at, int16_t(std::clamp(std::trunc(n), -32768.0, 32767.0))); break;
    case kTypeLongint:
      SetAt<int32_t>(a.raw.data(), at, int32_t(std::clamp(std::trunc(n), -2147483648.0, 2147483647.0)));
      break;
    case kTypeDate:
      if (cell && cell->type == kTypeDate) {
        SetAt<int16_t>(a.raw.data(), at, cell->day);
        SetAt<int16_t>(a.raw.data(), at + 2, cell->month);
        SetAt<int16_t>(a.raw.data(), at + 4, cell->year);
      }
      break;
    default: {
      const size_t len = std::min<size_t>({rawText.size(), 255, size_t(a.elemSize) - 1});
      a.raw[at] = uint8_t(len);
      std::memcpy(a.raw.data() + at + 1, rawText.data(), len);
      break;
    }
  }
}

bool IsSeriesType(int16_t t) { return t == kTypeReal || t == kTypeDate || t == kTypeInteger || t == kTypeLongint; }

struct ParsedTable {
  std::vector<std::vector<std::string>> text;
  std::vector<std::vector<std::optional<CellValue>>> cells;
};

// The table's cells parsed once the shape is known to be within limits.
int16_t ReadTable(const std::string& source, char separator, int32_t minColumns, int32_t maxColumns,
                  int32_t maxLines, ParsedTable& out) {
  const std::string text = Trimmed(source);
  const TableShape shape = CountTextTable(text);
  if (!shape.ok || shape.columns < minColumns || shape.columns > maxColumns || shape.rows < 2 || shape.rows > maxLines ||
      int64_t(shape.columns) * shape.rows > kMaxTableCells)
    return kNoUsableTable;
  out.text = Cells(text);
  out.cells.resize(out.text.size());
  for (size_t l = 0; l < out.text.size(); ++l)
    for (const std::string& c : out.text[l]) out.cells[l].push_back(ParseCell(c, separator));
  return 0;
}

// Column c (from 0) of the data lines as an array of its detected type (or `forced`).
DataArray ColumnArray(const ParsedTable& t, size_t c, std::optional<int16_t> forced = std::nullopt) {
  std::vector<std::optional<CellValue>> cells;
  std::vector<size_t> lengths;
  for (size_t l = 1; l < t.cells.size(); ++l) {
    cells.push_back(t.cells[l][c]);
    lengths.push_back(t.text[l][c].size());
  }
  const ColumnInfo info = ColumnType(cells, lengths);
  DataArray a = MakeArray(forced ? *forced : info.type.value_or(kTypeString), info.longest, int32_t(cells.size()));
  for (size_t i = 0; i < cells.size(); ++i) Store(a, int32_t(i), cells[i], t.text[i + 1][c]);
  return a;
}

}  // namespace

TableShape CountTextTable(const std::string& text) {
  TableShape shape;
  int32_t columns = 1;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] == '\t') {
      ++columns;
      continue;
    }
    if (!end && text[i] != '\r') continue;
    ++shape.rows;
    if (shape.rows == 1) shape.columns = columns;
    else if (columns != shape.columns) {
      shape.ok = false;
      shape.columns = columns;
      return shape;
    }
    columns = 1;
    if (!end && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (!end && i + 1 >= text.size()) break;  // a return that ends the text starts no line
  }
  return shape;
}

std::optional<CellValue> ParseCell(const std::string& cell, char decimalSeparator) {
  if (cell.empty()) return std::nullopt;
  if (auto date = ParseDate(cell)) return date;
  bool hasSeparator = false;
  if (auto n = ParseNumber(cell, decimalSeparator, hasSeparator)) {
    CellValue v;
    v.number = *n;
    v.type = kTypeReal;
    if (!hasSeparator && *n == std::trunc(*n)) {
      if (*n >= -32768 && *n <= 32767) v.type = kTypeInteger;
      else if (*n >= -2147483648.0 && *n <= 2147483647.0) v.type = kTypeLongint;
    }
    return v;
  }
  CellValue v;
  v.type = kTypeString;
  v.text = cell.substr(0, 255);
  return v;
}

int16_t ImportSeriesTable(const std::string& text, char decimalSeparator, DataArray& categories, DataArray& names,
                          std::vector<DataArray>& series) {
  ParsedTable t;
  if (int16_t e = ReadTable(text, decimalSeparator, 2, kMaxLines, kMaxLines, t)) return e;
  const size_t columns = t.text[0].size();
  std::vector<DataArray> made;
  for (size_t c = 1; c < columns; ++c) {
    DataArray a = ColumnArray(t, c);
    bool empty = true;
    for (size_t l = 1; l < t.cells.size(); ++l) empty = empty && !t.cells[l][c];
    if (empty) a = ColumnArray(t, c, kTypeInteger);
    else if (!IsSeriesType(a.kind)) return kNotNumericColumn;
    made.push_back(std::move(a));
  }
  DataArray cats = ColumnArray(t, 0);
  // The names take the type of line 1's cells 2..n.
  std::vector<std::optional<CellValue>> head(t.cells[0].begin() + 1, t.cells[0].end());
  std::vector<size_t> lengths;
  for (size_t c = 1; c < columns; ++c) lengths.push_back(t.text[0][c].size());
  const ColumnInfo info = ColumnType(head, lengths);
  DataArray heads = MakeArray(info.type.value_or(kTypeString), info.longest, int32_t(head.size()));
  for (size_t i = 0; i < head.size(); ++i) Store(heads, int32_t(i), head[i], t.text[0][i + 1]);
  categories = std::move(cats);
  names = std::move(heads);
  series = std::move(made);
  return 0;
}

int16_t ImportThreeColumns(const std::string& text, char decimalSeparator, int32_t col1, int32_t col2, int32_t col3,
                           DataArray& a1, DataArray& a2, DataArray& a3) {
  ParsedTable t;
  if (int16_t e = ReadTable(text, decimalSeparator, 1, kMaxLines - 1, kMaxLines - 1, t)) return e;
  const int32_t columns = int32_t(t.text[0].size());
  for (int32_t c : {col1, col2, col3})
    if (c < 1 || c > columns) return kNoUsableTable;
  DataArray third = ColumnArray(t, size_t(col3 - 1));
  bool empty = true;
  for (size_t l = 1; l < t.cells.size(); ++l) empty = empty && !t.cells[l][size_t(col3 - 1)];
  if (empty) third = ColumnArray(t, size_t(col3 - 1), kTypeInteger);
  else if (!IsSeriesType(third.kind)) return kNotNumericColumn;
  a1 = ColumnArray(t, size_t(col1 - 1));
  a2 = ColumnArray(t, size_t(col2 - 1));
  a3 = std::move(third);
  return 0;
}

}  // namespace qzchart
