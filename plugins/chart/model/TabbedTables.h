#pragma once
// Tables of tab-delimited text (lines ended by a carriage return, an optional line feed after
// it) read into the typed arrays of graphs: the categories in the first column, the series in
// the others, the series' names in the first line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

constexpr int16_t kNotNumericColumn = 56, kNoUsableTable = 57;
// The most cells a table may give (as many values as a graph of records takes).
constexpr int64_t kMaxTableCells = 4000000;

struct TableShape {
  int32_t columns = 0, rows = 0;
  bool ok = true;  // every line had the first line's columns
};
// Columns (tabs + 1) and lines (a line counts when text follows its return); on the first line
// whose columns differ, ok is false with the line reached.
TableShape CountTextTable(const std::string& text);

// What a cell's text is: a date in the host's order (day, month, year), a number with the
// decimal separator given (an integer, a long integer, or a real when it has the separator or
// lies beyond 32 bits), or text of at most 255 characters; an empty cell is nothing.
struct CellValue {
  int16_t type = kTypeString;
  double number = 0;
  int16_t day = 0, month = 0, year = 0;
  std::string text;  // Mac Roman
};
std::optional<CellValue> ParseCell(const std::string& cell, char decimalSeparator = '.');

// Reads a series table: 57 for fewer than 2 or more than 32767 columns or lines, or more cells
// than kMaxTableCells, before any array is made; 56 for a series column that is not numbers or
// dates. On an error nothing is given.
int16_t ImportSeriesTable(const std::string& text, char decimalSeparator, DataArray& categories, DataArray& names,
                          std::vector<DataArray>& series);
// Three named columns (from 1) of the data lines (line 1 is a header); the third must hold
// numbers or dates.
int16_t ImportThreeColumns(const std::string& text, char decimalSeparator, int32_t col1, int32_t col2, int32_t col3,
                           DataArray& a1, DataArray& a2, DataArray& a3);

}  // namespace qzchart
