#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/area/ChartPicture.h"

namespace {

// One table of the host: field 1 alpha (the region), 2 real, 3 picture, 4 long integer (hidden);
// its current selection and the record the services stand on.
struct FakeTable {
  struct Row {
    std::string region;
    double amount;
  };
  std::vector<Row> rows;
  size_t current = 0;

  void Answer(int16_t selector, QzHostCallBlock* b) {
    auto setName = [&](const char* name) {
      b->name[0] = uint8_t(std::strlen(name));
      std::memcpy(b->name + 1, name, b->name[0]);
    };
    const bool ours = b->param1 == 1;
    switch (selector) {
      case 9: b->long1 = 1; return;
      case 10: b->long1 = 4; return;
      case 11: setName("Sales"); return;
      case 12: {
        static const std::tuple<int32_t, int32_t, const char*> kFields[] = {
            {0, 0, "region"}, {1, 0, "amount"}, {3, 0, "photo"}, {9, 0x100, "secret"}};
        if (b->param2 < 1 || b->param2 > 4) {
          b->error = -1;
          return;
        }
        const auto& [kind, attributes, name] = kFields[b->param2 - 1];
        b->long1 = kind;
        b->long4 = attributes;
        setName(name);
        return;
      }
      case 6: b->long1 = ours ? int32_t(rows.size()) : 0; return;
      case 8: current = 0; return;
      case 3: ++current; return;
      case 51: b->long1 = ours && current < rows.size() ? int32_t(current) + 1 : 0; return;
      case 5:
        if (b->param3 < 0 || size_t(b->param3) >= rows.size()) b->error = 4002;
        else current = size_t(b->param3);
        return;
      case 17: {
        if (current >= rows.size()) {
          b->error = -1;
          return;
        }
        if (b->param2 == 1) {
          b->long1 = 0;
          b->string[0] = uint8_t(rows[current].region.size());
          std::memcpy(b->string + 1, rows[current].region.data(), b->string[0]);
        } else {
          b->long1 = 1;
          b->nativeReal = 1;
          std::memcpy(b->real, &rows[current].amount, 8);
        }
        return;
      }
      case 47: AnswerFormattedNumber(b); return;
      default: b->error = -1; return;
    }
  }
};

}  // namespace

TEST_F(ChartCommands, GraphsFromTheRecordsOfATable) {
  FakeTable table;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) { table.Answer(selector, b); };
  const int32_t area = NewArea();
  Array amount(std::vector<double>{2}, QZ_ARRAY_INTEGER);
  Array none(std::vector<double>{}, QZ_ARRAY_INTEGER);
  Array zero(std::vector<double>{0}, QZ_ARRAY_INTEGER);
  Array region(std::vector<double>{1}, QZ_ARRAY_LONGINT);
  Array hidden(std::vector<double>{4}, QZ_ARRAY_LONGINT);
  Array texts(std::vector<std::string>{"2"});
  auto run = [&](int16_t tableNumber, int16_t categoryField, QzArray* fields, int16_t group = 0) {
    Call c;
    c.L(area).I(2).I(2).I(group).I(tableNumber).I(categoryField).Y(fields).ResultL();
    const int32_t code = Code(26, c);
    return std::pair{code, c.Long(7)};
  };
  // An empty selection, then the checks of the table and the fields.
  EXPECT_EQ(run(1, 1, &amount.a).first, 65);
  table.rows = {{"East", 10}, {"West", 20}, {"East", 5}};
  for (auto [what, tableNumber, categoryField, fields, code] :
       {std::tuple{"table 0", 0, 1, &amount.a, 6}, {"table 2", 2, 1, &amount.a, 6}, {"field 0", 1, 0, &amount.a, 7},
        {"a picture for categories", 1, 3, &amount.a, 33}, {"no value fields", 1, 1, &none.a, 29},
        {"a value field 0", 1, 1, &zero.a, 7}, {"an alpha value field", 1, 1, &region.a, 34},
        {"a hidden field", 1, 1, &hidden.a, 7}, {"texts", 1, 1, &texts.a, 35}}) {
    const auto [error, id] = run(int16_t(tableNumber), int16_t(categoryField), fields);
    EXPECT_EQ(error, code) << what;
    EXPECT_EQ(id, -32000) << what;
  }
  // Every record a category; grouped, equal categories add up.
  const auto [error, id] = run(1, 1, &amount.a);
  ASSERT_EQ(error, 0);
  GraphRecord* g = Graph(area, id);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CategoryCount(), 3);
  EXPECT_EQ(g->seriesNames.Text(0), "amount");
  const auto [groupedError, grouped] = run(1, 1, &amount.a, 1);
  ASSERT_EQ(groupedError, 0);
  g = Graph(area, grouped);
  ASSERT_EQ(g->CategoryCount(), 2);
  EXPECT_EQ(g->categories.Text(0), "East");
  EXPECT_EQ(g->series[0].values.Number(0), 15);
  EXPECT_EQ(g->series[0].values.Number(1), 20);
  // A matrix: regions as categories, the amount's value as series when grouped.
  Call matrix;
  matrix.L(area).I(2).I(2).I(1).I(0).I(1).I(1).I(1).I(2).ResultL();
  ASSERT_EQ(Code(28, matrix), 0);
  g = Graph(area, matrix.Long(9));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CategoryCount(), 2);
  EXPECT_EQ(g->SeriesCount(), 3);  // one series per record
  EXPECT_EQ(g->series[2].values.Number(0), 5);
  EXPECT_EQ(g->series[1].values.Number(0), 0);
  // Numbers that differ only far after the decimal point are categories and series of their own.
  table.rows = {{"East", 1e-7}, {"East", 2e-7}, {"East", 1e-7}};
  Array byAmount(std::vector<double>{2}, QZ_ARRAY_INTEGER);
  Call numbers;
  numbers.L(area).I(2).I(2).I(1).I(1).I(2).Y(&byAmount.a).ResultL();
  ASSERT_EQ(Code(26, numbers), 0);
  g = Graph(area, numbers.Long(7));
  ASSERT_EQ(g->CategoryCount(), 2);
  EXPECT_EQ(g->series[0].values.Number(0), 2e-7);
  Call amounts;  // the amount as series, grouped
  amounts.L(area).I(2).I(2).I(1).I(1).I(1).I(1).I(2).I(2).ResultL();
  ASSERT_EQ(Code(28, amounts), 0);
  g = Graph(area, amounts.Long(9));
  ASSERT_EQ(g->SeriesCount(), 2);
  EXPECT_EQ(g->seriesNames.Text(0), "1e-07");
  EXPECT_EQ(g->seriesNames.Text(1), "2e-07");
  Call badValue;
  badValue.L(area).I(2).I(2).I(1).I(1).I(1).I(1).I(1).I(1).ResultL();
  EXPECT_EQ(Code(28, badValue), 34);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, AGraphOfATableGathersItsRecordsAgain) {
  FakeTable table;
  table.rows = {{"East", 10}, {"West", 20}};
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) { table.Answer(selector, b); };
  const int32_t area = NewArea();
  Array amount(std::vector<double>{2}, QZ_ARRAY_INTEGER);
  Call fields;
  fields.L(area).I(2).I(2).I(1).I(1).I(1).Y(&amount.a).ResultL();
  ASSERT_EQ(Code(26, fields), 0);
  const int32_t id = fields.Long(7);
  Call records;  // regions as categories, one series per record
  records.L(area).I(2).I(2).I(1).I(0).I(1).I(1).I(1).I(2).ResultL();
  ASSERT_EQ(Code(28, records), 0);
  const int32_t matrix = records.Long(9);
  const int32_t arrays = ColumnChart(area);
  auto update = [&](int32_t graph, int16_t askFirst) {
    Call c;
    c.L(area).L(graph).I(askFirst);
    return Code(29, c);
  };
  GraphRecord* g = Graph(area, id);
  ASSERT_NE(g, nullptr);
  const auto defaultFills = Graph(area, arrays)->fills;
  // Series 1 of both graphs gets a fill of its own, which the rebuild must keep.
  for (int32_t graph : {id, matrix}) {
    Call fill;
    fill.L(area).L(graph).I(8).L(100).I(3).L(0x0000FF);
    ASSERT_EQ(Code(36, fill), 0);
  }
  const auto firstFill = g->fills[0];
  ASSERT_NE(firstFill, defaultFills[0]);
  const auto matrixFills = Graph(area, matrix)->fills;
  ASSERT_EQ(matrixFills.size(), 2u);
  const GraphRecord arraysBefore = *Graph(area, arrays);
  table.rows = {{"East", 1}, {"North", 2}, {"East", 4}, {"South", 8}};
  table.current = 1;
  // Asking first takes an alert: without a window the answer is no, and nothing changes.
  EXPECT_EQ(update(id, 1), 20);
  EXPECT_EQ(g->CategoryCount(), 2);
  // Grouped as it was made: East, North, South; the series keeps its field, name and fill.
  ASSERT_EQ(update(id, 0), 0);
  ASSERT_EQ(g->CategoryCount(), 3);
  EXPECT_EQ(g->categories.Text(1), "North");
  EXPECT_EQ(g->series[0].values.Number(0), 5);
  EXPECT_EQ(g->series[0].values.Number(2), 8);
  EXPECT_EQ(g->series[0].source, 2);
  EXPECT_EQ(g->seriesNames.Text(0), "amount");
  EXPECT_EQ(g->fills[0], firstFill);
  EXPECT_EQ(table.current, 1u);  // the record the host stood on is current again
  // The matrix, rebuilt, groups both ways: East, North, South as categories and as series; the
  // fills it had are kept, the new series take the defaults of their place.
  ASSERT_EQ(update(matrix, 0), 0);
  EXPECT_EQ(table.current, 1u);
  GraphRecord* m = Graph(area, matrix);
  EXPECT_EQ(m->CategoryCount(), 3);
  ASSERT_EQ(m->SeriesCount(), 3);
  EXPECT_EQ(m->seriesNames.Text(0), "East");
  EXPECT_EQ(m->seriesNames.Text(2), "South");
  EXPECT_EQ(m->series[0].values.Number(0), 5);
  EXPECT_EQ(m->series[2].values.Number(2), 8);
  EXPECT_EQ(m->series[1].values.Number(0), 0);
  ASSERT_EQ(m->fills.size(), 3u);
  EXPECT_EQ(m->legendItems.size(), 3u);
  EXPECT_EQ(m->fills[0], matrixFills[0]);
  EXPECT_EQ(m->fills[1], matrixFills[1]);
  EXPECT_EQ(m->fills[2], defaultFills[2]);
  // A graph of arrays has no table to read: it stays as it is, with no error.
  EXPECT_EQ(update(arrays, 0), 0);
  EXPECT_EQ(Graph(area, arrays)->categories, arraysBefore.categories);
  EXPECT_EQ(Graph(area, arrays)->series, arraysBefore.series);
  // Another type keeps the source: the line graph still gathers its records.
  Call toLine;
  toLine.L(area).L(id).I(4);
  ASSERT_EQ(Code(93, toLine), 0);
  table.rows.push_back({"West", 16});
  ASSERT_EQ(update(id, 0), 0);
  g = Graph(area, id);
  EXPECT_EQ(g->Type(), 4);
  EXPECT_EQ(g->CategoryCount(), 4);
  EXPECT_EQ(g->series[0].source, 2);
  table.rows.pop_back();
  ASSERT_EQ(update(id, 0), 0);
  // What cannot be read leaves the graph as it was, with its code.
  table.rows.clear();
  EXPECT_EQ(update(id, 0), 65);
  EXPECT_EQ(g->CategoryCount(), 3);
  // Saved and read again, the graph still knows its source.
  ChartDocument reopened;
  const Bytes stream = WriteChartStream(Document(area));
  ASSERT_EQ(ReadChartStream(stream.data(), stream.size(), reopened), 0);
  ASSERT_FALSE(reopened.objects.empty());
  GraphRecord* back = nullptr;
  for (const auto& o : reopened.objects)
    if (o->graph && o->graph->CategoryCount() == 3 && o->graph->SeriesCount() == 1) back = o->graph.get();
  ASSERT_NE(back, nullptr);
  table.rows = {{"West", 7}};
  ASSERT_EQ(RebuildGraphData(*back), 0);
  EXPECT_EQ(back->CategoryCount(), 1);
  EXPECT_EQ(back->series[0].values.Number(0), 7);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, ARebuildChecksWhatItsTypeCanShow) {
  FakeTable table;
  table.rows = {{"East", 10}, {"West", 20}};
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) { table.Answer(selector, b); };
  const int32_t area = NewArea();
  Array amounts(std::vector<double>{2, 2}, QZ_ARRAY_INTEGER);
  auto fromFields = [&](int16_t type) {
    Call c;
    c.L(area).I(type).I(2).I(1).I(1).I(1).Y(&amounts.a).ResultL();
    EXPECT_EQ(Code(26, c), 0) << type;
    return c.Long(7);
  };
  auto update = [&](int32_t graph) {
    Call c;
    c.L(area).L(graph).I(0);
    return Code(29, c);
  };
  const int32_t areaGraph = fromFields(1), pie = fromFields(6), column = fromFields(2);
  // A selection narrowed to one record cannot make an area: the graph stays as it was.
  table.rows = {{"East", 3}};
  EXPECT_EQ(update(areaGraph), 27);
  GraphRecord* g = Graph(area, areaGraph);
  ASSERT_EQ(g->CategoryCount(), 2);
  EXPECT_EQ(g->series[0].values.Number(1), 20);
  // A pie's styles follow its slices: three categories, three fills and legend entries.
  table.rows = {{"East", 1}, {"North", 2}, {"South", 4}};
  ASSERT_EQ(update(pie), 0);
  g = Graph(area, pie);
  EXPECT_EQ(g->CategoryCount(), 3);
  EXPECT_EQ(g->fills.size(), 3u);
  EXPECT_EQ(g->legendItems.size(), 3u);
  // A series computed by a formula keeps its values (cut or padded to the new categories) and
  // its name; the field series are gathered again.
  g = Graph(area, column);
  g->series[1].source = 0;
  const DataArray kept = g->series[1].values;
  const std::string keptName = g->seriesNames.Text(1);
  ASSERT_EQ(update(column), 0);
  ASSERT_EQ(g->CategoryCount(), 3);
  ASSERT_EQ(g->SeriesCount(), 2);
  EXPECT_EQ(g->series[0].values.Number(2), 4);
  EXPECT_EQ(g->series[0].source, 2);
  EXPECT_EQ(g->series[1].source, 0);
  EXPECT_EQ(g->series[1].values.count, 3);
  EXPECT_EQ(g->series[1].values.Number(0), kept.Number(0));
  EXPECT_EQ(g->series[1].values.Number(1), kept.Number(1));
  EXPECT_EQ(g->series[1].values.Number(2), 0);
  EXPECT_EQ(g->seriesNames.Text(1), keptName);
  // A matrix rebuilt to fewer series drops the styles of those that went, keeping the others.
  Call records;
  records.L(area).I(2).I(2).I(1).I(1).I(1).I(1).I(1).I(2).ResultL();
  ASSERT_EQ(Code(28, records), 0);
  const int32_t matrix = records.Long(9);
  Call fill;
  fill.L(area).L(matrix).I(8).L(100).I(3).L(0x0000FF);
  ASSERT_EQ(Code(36, fill), 0);
  GraphRecord* m = Graph(area, matrix);
  ASSERT_EQ(m->SeriesCount(), 3);
  const auto firstFill = m->fills[0];
  table.rows = {{"East", 5}, {"East", 6}};
  ASSERT_EQ(update(matrix), 0);
  ASSERT_EQ(m->SeriesCount(), 1);
  EXPECT_EQ(m->series[0].values.Number(0), 11);
  EXPECT_EQ(m->fills.size(), 1u);
  EXPECT_EQ(m->pens.size(), 1u);
  EXPECT_EQ(m->legendItems.size(), 1u);
  EXPECT_EQ(m->fills[0], firstFill);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, PrintingOncePerRecord) {
  FakeTable table;
  table.rows = {{"East", 10}, {"West", 20}, {"North", 5}};
  FakePrinter printer;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    if (!printer.Answer(selector, b)) table.Answer(selector, b);
  };
  const int32_t area = NewArea();
  ColumnChart(area);
  // A text that shows the region of the record printed.
  Call text;
  text.L(area).R(10).R(400).R(300).R(430).S("Region: ").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  Call insert;
  insert.L(area).L(text.Long(6)).I(8).I(8).I(1).I(1).S("");
  ASSERT_EQ(Code(102, insert), 0);
  Call values;
  values.L(area).L(6006);
  ASSERT_EQ(Code(19, values), 0);
  table.current = 1;
  for (auto [tableNumber, dialog, code] : {std::tuple{0, 0, 20}, {-1, 0, 6}, {1, 1, 20}, {1, 0, 0}}) {
    Call merge;
    merge.L(area).I(int16_t(tableNumber)).I(0).I(int16_t(dialog));
    EXPECT_EQ(Code(57, merge), code) << tableNumber << " " << dialog;
  }
  EXPECT_EQ(table.current, 1u);  // the record the host stood on is current again
  // One page a record, each showing its record's region.
  ASSERT_EQ(printer.pages.size(), 3u);
  for (size_t r = 0; r < 3; ++r)
    EXPECT_NE(FakePrinter::Texts(printer.pages[r]).find(table.rows[r].region), std::string::npos) << r;
  EXPECT_EQ(printer.opened, 1);
  EXPECT_EQ(printer.closed, 1);
  // An empty selection prints nothing.
  table.rows.clear();
  Call merge;
  merge.L(area).I(1).I(0).I(0);
  EXPECT_EQ(Code(57, merge), 0);
  EXPECT_EQ(printer.pages.size(), 3u);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, ReferencesToFieldsAndNamesInTexts) {
  FakeTable table;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) { table.Answer(selector, b); };
  const int32_t area = NewArea();
  Call text;
  text.L(area).R(10).R(10).R(300).R(40).S("Total: ").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  const int32_t id = text.Long(6);
  for (auto [object, start, end, tableNumber, field, code] :
       {std::tuple{-3, 0, 0, 1, 2, 46}, {id, 3, 1, 1, 2, 58}, {id, 0, 0, 0, 2, 6}, {id, 0, 0, 1, 0, 7},
        {id, 0, 0, 1, 3, 54}, {id, 7, 7, 1, 2, 0}}) {
    Call insert;
    insert.L(area).L(object).I(int16_t(start)).I(int16_t(end)).I(int16_t(tableNumber)).I(int16_t(field)).S("###");
    EXPECT_EQ(Code(102, insert), code) << object << " " << start << " " << field;
  }
  ChartObject* o = Document(area).FindObject(id, false);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::string(o->text.chars.bytes.begin(), o->text.chars.bytes.end()), "Total: \xC7[Sales]amount\xC8");
  ASSERT_EQ(o->text.fieldRefs.size(), 1u);
  EXPECT_EQ(GetAt<int16_t>(o->text.fieldRefs[0].data(), 0), 1);  // table
  EXPECT_EQ(GetAt<int16_t>(o->text.fieldRefs[0].data(), 2), 2);  // field
  EXPECT_EQ(GetAt<int16_t>(o->text.fieldRefs[0].data(), 4), 7);  // where it starts
  // A name the host does not know as a field is kept as an expression, replacing "Total".
  Call reference;
  reference.L(area).L(id).I(0).I(5).S("vLabel").S("");
  ASSERT_EQ(Code(103, reference), 0);
  EXPECT_EQ(std::string(o->text.chars.bytes.begin(), o->text.chars.bytes.begin() + 8), "\xC7vLabel\xC8");
  ASSERT_EQ(o->text.fieldRefs.size(), 2u);
  EXPECT_EQ(GetAt<int16_t>(o->text.fieldRefs[1].data(), 0), -3);
  EXPECT_EQ(GetAt<int16_t>(o->text.fieldRefs[0].data(), 4), 10);  // the field's reference moved along
  // The View menu's values item: the field's reference shows the current record's value, the
  // name's reference what the host computes of it (nothing here: a space); again, and the names
  // come back.
  table.rows = {{"East", 12.5}};
  Call values;
  values.L(area).L(6006);
  ASSERT_EQ(Code(19, values), 0);
  const auto shown = [&] { return std::string(o->text.chars.bytes.begin(), o->text.chars.bytes.end()); };
  EXPECT_EQ(shown(), " : [### 12.5]");  // in the reference's format
  table.rows[0].amount = 7;
  Call picture;
  picture.L(area).L(-3).ResultP();
  ASSERT_EQ(Code(9, picture), 0);  // a picture shows the values of the moment
  EXPECT_EQ(shown(), " : [### 7]");
  ASSERT_EQ(Code(19, values), 0);
  EXPECT_EQ(shown(), "\xC7vLabel\xC8: \xC7[Sales]amount\xC8");
  fHost.services = nullptr;
}

// A text object keeps the characters Mac Roman has no place for: drawn as they are, kept around
// a field inserted into it, and read back after a save and a reopen.
TEST_F(ChartCommands, TextObjectsKeepTheirUnicodeCharacters) {
  const std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93";  // Серия ✓
  FakeTable table;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) { table.Answer(selector, b); };
  const int32_t area = NewArea();
  Call text;
  text.L(area).R(10).R(10).R(300).R(40).S(name + ": ").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  const int32_t id = text.Long(6);
  ChartObject* o = Document(area).FindObject(id, false);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(BlockText(o->text.chars), name + ": ");
  Call insert;
  insert.L(area).L(id).I(9).I(9).I(1).I(2).S("");
  ASSERT_EQ(Code(102, insert), 0);
  const std::string shown = name + ": \xC2\xAB[Sales]amount\xC2\xBB";  // the reference between « and »
  EXPECT_EQ(BlockText(o->text.chars), shown);
  auto drawn = [&](int32_t in) {
    const auto picture = FramePicture(Document(in), {Document(in).FindObject(id, false)}, vuzorere::QDRect{0, 0, 100, 400});
    std::string texts;
    for (const auto& op : picture->ops) texts += op.text;
    return texts;
  };
  EXPECT_EQ(drawn(area), shown);
  const auto folder = std::filesystem::temp_directory_path() / ("qzchart-text-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "text.QCT").string();
  const int32_t opened = SavedAndReopened(area, path);
  ASSERT_NE(opened, 0);
  ChartObject* back = Document(opened).FindObject(id, false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(BlockText(back->text.chars), shown);
  EXPECT_EQ(drawn(opened), shown);
  // An older reader finds the Mac Roman text with the missing characters as question marks.
  EXPECT_EQ(std::string(back->text.chars.bytes.begin(), back->text.chars.bytes.begin() + 8), "????? ?:");
  std::filesystem::remove_all(folder);
  fHost.services = nullptr;
}
