#include <gtest/gtest.h>

#include "plugins/chart/model/TabbedTables.h"

using namespace qzchart;

TEST(TabbedTables, CellsParseAsDatesNumbersOrText) {
  struct Case {
    const char* cell;
    char separator;
    int16_t type;
    double number;
  };
  for (const Case& c : {Case{"1,5", ',', kTypeReal, 1.5}, Case{"12", ',', kTypeInteger, 12},
                        Case{"70000", ',', kTypeLongint, 70000}, Case{"-32768", '.', kTypeInteger, -32768},
                        Case{"3000000000", '.', kTypeReal, 3e9}, Case{"2.0", '.', kTypeReal, 2},
                        Case{"1,5", '.', kTypeString, 0}, Case{"North", '.', kTypeString, 0},
                        Case{"1e3", '.', kTypeInteger, 1000}}) {
    const auto v = ParseCell(c.cell, c.separator);
    ASSERT_TRUE(v) << c.cell;
    EXPECT_EQ(v->type, c.type) << c.cell;
    EXPECT_EQ(v->number, c.number) << c.cell;
  }
  const auto date = ParseCell("24/12/2026");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->type, kTypeDate);
  EXPECT_EQ(date->month, 12);
  EXPECT_FALSE(ParseCell(""));
}

TEST(TabbedTables, LinesMustHaveTheFirstLinesColumns) {
  TableShape s = CountTextTable("a\tb\r1\t2\r\n3\t4\r");
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.columns, 2);
  EXPECT_EQ(s.rows, 3);
  s = CountTextTable("a\tb\r1\t2\t3\r");
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.rows, 2);
  DataArray c, n;
  std::vector<DataArray> series;
  EXPECT_EQ(ImportSeriesTable("x\ta\r1\t2\t3", '.', c, n, series), kNoUsableTable);
  EXPECT_TRUE(series.empty());
}

TEST(TabbedTables, ASeriesTableGivesTypedColumns) {
  DataArray categories, names;
  std::vector<DataArray> series;
  // Trailing returns and line feeds are not lines.
  ASSERT_EQ(ImportSeriesTable("\tNorth\tSouth\rQ1\t1,5\t7\rQ2\t2\t\rQ3\t3\t70000\r\r\n", ',', categories, names, series), 0);
  EXPECT_EQ(categories.kind, kTypeString);
  EXPECT_EQ(categories.count, 3);
  EXPECT_EQ(categories.Text(1), "Q2");
  EXPECT_EQ(names.Text(0), "North");
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].kind, kTypeReal);
  EXPECT_EQ(series[1].kind, kTypeLongint);
  EXPECT_EQ(series[1].Number(1), 0);  // the empty cell
  EXPECT_EQ(series[1].Number(2), 70000);
  // A text among the numbers.
  EXPECT_EQ(ImportSeriesTable("\tA\rQ1\t1\rQ2\tx", '.', categories, names, series), kNotNumericColumn);
}

TEST(TabbedTables, SeriesMustBeNumbersOrDates) {
  DataArray categories, names;
  std::vector<DataArray> series;
  EXPECT_EQ(ImportSeriesTable("\tA\rQ1\tyes\rQ2\tno", '.', categories, names, series), kNotNumericColumn);
  ASSERT_EQ(ImportSeriesTable("\tA\tB\rQ1\t1,5\t\rQ2\t12\t", ',', categories, names, series), 0);
  EXPECT_EQ(series[0].kind, kTypeReal);
  EXPECT_EQ(series[0].Number(1), 12);
  EXPECT_EQ(series[1].kind, kTypeInteger);  // an empty column
  EXPECT_EQ(ImportSeriesTable("only one line\tx", '.', categories, names, series), kNoUsableTable);
}

TEST(TabbedTables, TablesBeyondTheCellLimitAreRefusedFirst) {
  std::string line(2000, '\t');
  line += '\r';
  std::string text;
  text.reserve(line.size() * 2001);
  for (int i = 0; i < 2001; ++i) text += line;  // 2001 x 2001 cells
  DataArray categories, names;
  std::vector<DataArray> series;
  EXPECT_EQ(ImportSeriesTable(text, '.', categories, names, series), kNoUsableTable);
  EXPECT_TRUE(series.empty());
}

TEST(TabbedTables, ThreeColumnsOfTheDataLines) {
  DataArray a, b, c;
  ASSERT_EQ(ImportThreeColumns("k\tx\ty\ra\t1\t2\rb\t3\t4", '.', 1, 3, 2, a, b, c), 0);
  EXPECT_EQ(a.Text(1), "b");
  EXPECT_EQ(b.Number(1), 4);
  EXPECT_EQ(c.kind, kTypeInteger);
  EXPECT_EQ(ImportThreeColumns("k\tx\ra\tb", '.', 1, 2, 1, a, b, c), kNotNumericColumn);
  EXPECT_EQ(ImportThreeColumns("k\tx\ra\t1", '.', 1, 2, 3, a, b, c), kNoUsableTable);
}
