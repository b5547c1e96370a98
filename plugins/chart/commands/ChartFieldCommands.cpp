// Graphs from the host's data: the categories and the value fields of a table's current
// selection, read through the host's table, field and record services.
#include <cmath>
#include <cstdio>
#include <map>

#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

namespace {

// The host's value kinds.
enum HostKind : int32_t {
  kHostAlpha = 0, kHostReal = 1, kHostText = 2, kHostPicture = 3, kHostDate = 4, kHostBoolean = 6, kHostInteger = 8,
  kHostLongint = 9, kHostTime = 11, kHostInteger64 = 25, kHostBlob = 30, kHostUnicodeText = 33, kHostFloat = 35
};
constexpr int32_t kInvisible = 0x100;
constexpr int32_t kMaxRecords = 1000000;

int16_t HostCount(int16_t selector, int16_t table, int32_t& count) {
  QzHostCallBlock block{};
  block.param1 = table;
  if (int16_t e = CallHost(selector, block)) return e;
  count = block.long1;
  return kOk;
}

int16_t CheckTableNumber(int16_t table) {
  if (table <= 0) return kBadTable;
  int32_t tables = 0;
  if (int16_t e = HostCount(9, 0, tables)) return e;
  if (table > tables) return kBadTable;
  QzHostCallBlock block{};
  block.param1 = table;
  return CallHost(11, block) ? int16_t(kBadTable) : int16_t(kOk);
}

bool IsNumberOrDate(int32_t kind) {
  return kind == kHostReal || kind == kHostInteger || kind == kHostLongint || kind == kHostDate || kind == kHostTime ||
         kind == kHostInteger64 || kind == kHostFloat;
}

// A field of the table that can give categories (any value but pictures and BLOBs) or values
// (numbers and dates); its kind and name.
int16_t CheckChartField(int16_t table, int16_t field, int32_t fieldCount, bool asCategory, int32_t& kind,
                        std::string& name) {
  if (field < 1 || field > fieldCount) return kBadField;
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  if (CallHost(12, block)) return kBadField;
  if (block.long4 & kInvisible) return kBadField;
  kind = block.long1;
  name = TextOfMacRoman(block.name + 1, block.name[0]);
  if (asCategory) return kind == kHostPicture || kind == kHostBlob || kind < 0 ? int16_t(kNoCategoryField) : int16_t(kOk);
  return IsNumberOrDate(kind) ? int16_t(kOk) : int16_t(kNotNumberOrDate);
}

// The current record's field as a number (dates as the graphs' day numbers) or as text.
int16_t ReadField(int16_t table, int16_t field, double& number, std::string& text) {
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  if (int16_t e = CallHost(17, block)) return e;
  number = 0;
  text.clear();
  switch (block.long1) {
    case kHostAlpha: text = TextOfMacRoman(block.string + 1, block.string[0]); break;
    case kHostText:
    case kHostUnicodeText:
      if (const auto* b = static_cast<const QzBlock*>(block.textHandle); b && b->data && b->size > 0)
        text = TextOfMacRoman(static_cast<const uint8_t*>(b->data), size_t(std::min<int64_t>(b->size, 255)));
      break;
    case kHostReal:
    case kHostFloat: std::memcpy(&number, block.real, sizeof number); break;
    case kHostDate: {
      QzDate d{};
      std::memcpy(&d, block.date, sizeof d);
      number = double(d.year) * 372 + (d.month - 1) * 31 + (d.day - 1);
      break;
    }
    case kHostBoolean:
    case kHostInteger: number = block.shortValue; break;
    default: number = block.longValue; break;
  }
  return kOk;
}

std::string FormatLabel(double v) {
  char buf[64];
  if (!std::isfinite(v)) return "?";
  std::snprintf(buf, sizeof buf, v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
  return buf;
}

// Numbers as grouping keys, exact to the last bit: nearby values stay apart.
std::string NumberKey(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The table's current selection, its first record made current: 65 when it is empty.
int16_t StartSelection(int16_t table, int32_t& records) {
  if (int16_t e = HostCount(6, table, records)) return e;
  if (records <= 0) return kEmptySelection;
  if (records > kMaxRecords) return kTooManyCategories;
  QzHostCallBlock first{};
  first.param1 = table;
  return CallHost(8, first);
}

// Kept values cut or padded with zeros to the new number of categories.
DataArray FitValueCount(DataArray values, int32_t count) {
  const size_t n = size_t(std::max(count, 0));
  if (values.count == count) return values;
  if (values.kind == kTypeReal) {
    values.reals.resize(n, 0);
  } else if (values.kind != kTypeString && values.kind != kTypeText && values.elemSize > 0) {
    values.raw.resize(n * size_t(values.elemSize), 0);
  } else {
    std::vector<double> numbers(n);
    for (size_t i = 0; i < n; ++i) numbers[i] = values.Number(int32_t(i));
    return DataArray::Reals(std::move(numbers));
  }
  values.count = count;
  return values;
}

int16_t ArrayElementAsInteger(const QzArray& a, int32_t i) {
  const double v = ArrayNumber(a, i);
  if (a.type == QZ_ARRAY_REAL) {
    if (!(v >= -32768)) return -32768;
    if (v > 32767) return 32767;
    return int16_t(std::lround(v));
  }
  return int16_t(std::clamp(v, -32768.0, 32767.0));
}

// A table and a category field a graph can be made from: the table's field count and the
// category field's kind.
struct FieldSource {
  int16_t table = 0, categoryField = 0;
  int32_t fieldCount = 0, categoryKind = 0;
};

int16_t CheckFieldSource(int16_t table, int16_t categoryField, FieldSource& out) {
  if (int16_t e = CheckTableNumber(table)) return e;
  out.table = table;
  out.categoryField = categoryField;
  if (int16_t e = HostCount(10, table, out.fieldCount)) return e;
  std::string ignored;
  return CheckChartField(table, categoryField, out.fieldCount, true, out.categoryKind, ignored);
}

// Each value field checked; the series are named after the fields.
int16_t CheckValueFields(const FieldSource& source, const std::vector<int16_t>& fields, std::vector<std::string>& names) {
  names.clear();
  for (int16_t field : fields) {
    int32_t kind = 0;
    std::string name;
    if (int16_t e = CheckChartField(source.table, field, source.fieldCount, false, kind, name)) return e;
    names.push_back(name);
  }
  return kOk;
}

// The categories and one value column per field from the table's current selection, record by
// record; grouped, equal categories merge and their values add up.
int16_t GatherFieldSeries(const FieldSource& source, const std::vector<int16_t>& valueFields, bool group,
                          DataArray& outCategories, std::vector<DataArray>& outSeries) {
  const int16_t table = source.table;
  const KeepCurrentRecord keep(table);
  int32_t records = 0;
  if (int16_t e = StartSelection(table, records)) return e;
  std::vector<std::string> categoryTexts;
  std::vector<double> categoryNumbers;
  std::vector<std::vector<double>> values(valueFields.size());
  std::map<std::string, size_t> seen;
  const int32_t categoryKind = source.categoryKind;
  const bool textCategories = categoryKind == kHostAlpha || categoryKind == kHostText || categoryKind == kHostUnicodeText;
  for (int32_t r = 0; r < records; ++r) {
    double number = 0;
    std::string text;
    if (int16_t e = ReadField(table, source.categoryField, number, text)) return e;
    std::vector<double> row(valueFields.size());
    for (size_t f = 0; f < valueFields.size(); ++f) {
      std::string unused;
      if (int16_t e = ReadField(table, valueFields[f], row[f], unused)) return e;
    }
    const std::string key = textCategories ? text : NumberKey(number);
    auto it = group ? seen.find(key) : seen.end();
    if (it != seen.end()) {
      for (size_t f = 0; f < row.size(); ++f) values[f][it->second] += row[f];
    } else {
      if (group) seen[key] = categoryTexts.size();
      categoryTexts.push_back(text);
      categoryNumbers.push_back(number);
      for (size_t f = 0; f < row.size(); ++f) values[f].push_back(row[f]);
    }
    if (categoryTexts.size() > 32767) return kTooManyCategories;
    QzHostCallBlock next{};
    next.param1 = table;
    if (r + 1 < records)
      if (int16_t e = CallHost(3, next)) return e;
  }
  outCategories = textCategories ? DataArray::Strings(categoryTexts) : DataArray::Reals(categoryNumbers);
  outSeries.clear();
  for (auto& column : values) outSeries.push_back(DataArray::Reals(std::move(column)));
  return kOk;
}

// The three fields of a matrix: the category and the series field give categories, the value
// field numbers or dates.
int16_t CheckMatrixFields(const FieldSource& source, int16_t seriesField, int16_t valueField) {
  int32_t kind = 0;
  std::string name;
  if (int16_t e = CheckChartField(source.table, seriesField, source.fieldCount, true, kind, name)) return e;
  return CheckChartField(source.table, valueField, source.fieldCount, false, kind, name);
}

// A matrix from three fields: one category and one series per distinct value (per record when
// not grouped), the values of the records that meet in a cell added up.
int16_t GatherRecordMatrix(const FieldSource& source, int16_t seriesField, int16_t valueField, bool groupCategories,
                           bool groupSeries, DataArray& outCategories, DataArray& outNames,
                           std::vector<DataArray>& outColumns) {
  const int16_t table = source.table;
  const KeepCurrentRecord keep(table);
  int32_t records = 0;
  if (int16_t e = StartSelection(table, records)) return e;
  std::vector<std::string> categories, series;
  std::map<std::string, size_t> categoryIndex, seriesIndex;
  std::map<std::pair<size_t, size_t>, double> cells;
  auto keyOf = [](bool grouped, int32_t record, const std::string& text, double number) {
    return grouped ? (text.empty() ? NumberKey(number) : text) : "#" + std::to_string(record);
  };
  auto label = [](const std::string& text, double number) { return text.empty() ? FormatLabel(number) : text; };
  for (int32_t r = 0; r < records; ++r) {
    double c = 0, s = 0, v = 0;
    std::string ct, st, vt;
    if (int16_t e = ReadField(table, source.categoryField, c, ct)) return e;
    if (int16_t e = ReadField(table, seriesField, s, st)) return e;
    if (int16_t e = ReadField(table, valueField, v, vt)) return e;
    auto [ci, newCategory] = categoryIndex.try_emplace(keyOf(groupCategories, r, ct, c), categories.size());
    if (newCategory) categories.push_back(label(ct, c));
    auto [si, newSeries] = seriesIndex.try_emplace(keyOf(groupSeries, r, st, s), series.size());
    if (newSeries) series.push_back(label(st, s));
    if (categories.size() > 32767) return kTooManyCategories;
    if (series.size() > 32767) return kTooManySeries;
    cells[{ci->second, si->second}] += v;
    QzHostCallBlock next{};
    next.param1 = table;
    if (r + 1 < records)
      if (int16_t e = CallHost(3, next)) return e;
  }
  // Cells no record reaches hold 0; a matrix too large to hold is refused before it is made.
  if (int64_t(categories.size()) * int64_t(series.size()) > kMaxChartValues) return kTooManyCategories;
  outColumns.clear();
  for (size_t s = 0; s < series.size(); ++s) {
    std::vector<double> values(categories.size(), 0);
    for (size_t c = 0; c < categories.size(); ++c)
      if (auto it = cells.find({c, s}); it != cells.end()) values[c] = it->second;
    outColumns.push_back(DataArray::Reals(std::move(values)));
  }
  outCategories = DataArray::Strings(categories);
  outNames = DataArray::Strings(series);
  return kOk;
}

// A new graph from the source's records; it keeps the source, so that it can gather it again.
int16_t AddGraphFromSource(ChartArea& area, Params& p, const GraphSource& source) {
  DataArray categories, names;
  std::vector<DataArray> series;
  if (int16_t e = GatherSource(source, categories, names, series)) return e;
  if (int16_t e = AddNewGraph(area, p.I(2), p.I(3), std::move(categories), std::move(names), std::move(series), p))
    return e;
  GraphRecord* g = nullptr;
  if (const auto* result = static_cast<const int32_t*>(p.Result()); result && ResolveGraph(area, *result, g) == kOk)
    StoreSource(*g, source);
  return kOk;
}

int16_t GraphFromFields(ChartArea& area, Params& p) {
  if (int16_t e = CheckNewGraph(p)) return e;
  GraphSource source;
  source.table = p.I(5);
  source.fields[0] = p.I(6);
  source.groupCategories = p.I(4) != 0;
  // The table and the category field are checked before the list of value fields is read.
  FieldSource checked;
  if (int16_t e = CheckFieldSource(source.table, source.fields[0], checked)) return e;
  const QzArray* fields = p.Y(7);
  if (!fields || (fields->type != QZ_ARRAY_REAL && fields->type != QZ_ARRAY_INTEGER && fields->type != QZ_ARRAY_LONGINT))
    return kBadArray;
  if (fields->count >= 32768) return kTooManySeries;
  if (fields->count <= 0 || !fields->elements) return kBadValueCount;
  for (int32_t i = 0; i < fields->count; ++i) source.valueFields.push_back(ArrayElementAsInteger(*fields, i));
  return AddGraphFromSource(area, p, source);
}

int16_t GraphFromRecords(ChartArea& area, Params& p) {
  if (int16_t e = CheckNewGraph(p)) return e;
  GraphSource source;
  source.matrix = true;
  source.groupCategories = p.I(4) != 0;
  source.groupSeries = p.I(5) != 0;
  source.table = p.I(6);
  source.fields = {p.I(7), p.I(8), p.I(9)};
  return AddGraphFromSource(area, p, source);
}

}  // namespace

GraphSource LoadSource(const GraphRecord& g) {
  GraphSource s;
  s.matrix = g.rec[graph::kSourceKind] != 0;
  s.groupCategories = g.rec[graph::kMergeCategories] != 0;
  s.groupSeries = g.rec[graph::kMergeSeries] != 0;
  s.table = g.I16(graph::kSourceTable);
  for (size_t i = 0; i < s.fields.size(); ++i) s.fields[i] = g.I16(graph::kSourceFields + 2 * i);
  for (const SeriesEntry& e : g.series) {
    s.valueFields.push_back(e.source);
    s.formulas.push_back(e.formula);
  }
  return s;
}

void StoreSource(GraphRecord& g, const GraphSource& s) {
  g.rec[graph::kSourceKind] = s.matrix;
  g.rec[graph::kMergeCategories] = s.groupCategories;
  g.rec[graph::kMergeSeries] = s.groupSeries;
  g.SetI16(graph::kSourceTable, s.table);
  for (size_t i = 0; i < s.fields.size(); ++i) g.SetI16(graph::kSourceFields + 2 * i, s.fields[i]);
  for (size_t i = 0; i < g.series.size(); ++i) {
    g.series[i].source = i < s.valueFields.size() ? s.valueFields[i] : 0;
    if (i < s.formulas.size()) g.series[i].formula = s.formulas[i];
  }
}

int16_t GatherSource(const GraphSource& s, DataArray& categories, DataArray& names, std::vector<DataArray>& series) {
  FieldSource source;
  if (int16_t e = CheckFieldSource(s.table, s.fields[0], source)) return e;
  if (s.matrix) {
    if (int16_t e = CheckMatrixFields(source, s.fields[1], s.fields[2])) return e;
    return GatherRecordMatrix(source, s.fields[1], s.fields[2], s.groupCategories, s.groupSeries, categories, names,
                              series);
  }
  std::vector<std::string> fieldNames;
  if (int16_t e = CheckValueFields(source, s.valueFields, fieldNames)) return e;
  if (int16_t e = GatherFieldSeries(source, s.valueFields, s.groupCategories, categories, series)) return e;
  names = DataArray::Strings(fieldNames);
  return kOk;
}

int16_t RebuildGraphData(GraphRecord& g) {
  const GraphSource stored = LoadSource(g);
  if (stored.table <= 0) return kOk;
  if (HostFreeStackSize(kNeededStack) < kNeededStack) return kLowStack;
  GraphSource source = stored;
  // Rebuilt, a matrix groups both ways, whatever its creation chose; a series computed by a
  // formula (a document from elsewhere) keeps its values and name while the field series are
  // gathered again.
  if (source.matrix) source.groupCategories = source.groupSeries = true;
  std::erase_if(source.valueFields, [](int16_t field) { return field <= 0; });
  DataArray categories, names;
  std::vector<DataArray> series;
  if (int16_t e = GatherSource(source, categories, names, series)) return e;
  if (!source.matrix && source.valueFields.size() != stored.valueFields.size()) {
    std::vector<std::string> allNames;
    std::vector<DataArray> all;
    for (size_t i = 0, next = 0; i < g.series.size(); ++i) {
      if (stored.valueFields[i] > 0) {
        allNames.push_back(names.Text(int32_t(next)));
        all.push_back(std::move(series[next++]));
      } else {
        allNames.push_back(g.seriesNames.Text(int32_t(i)));
        all.push_back(FitValueCount(g.series[i].values, categories.count));
      }
    }
    names = DataArray::Strings(allNames);
    series = std::move(all);
  }
  if (int16_t e = CheckGraphData(DataCheckType(g), categories.count, int64_t(series.size()),
                                 !series.empty() && series[0].kind == kTypeDate))
    return e;
  ReplaceGraphData(g, std::move(categories), std::move(names), std::move(series));
  return kOk;
}

const std::vector<Command>& FieldCommands() {
  static const std::vector<Command> commands = {
      {26, "ChartGraphFromFields(&L;&I;&I;&I;&I;&I;&Y):L", GraphFromFields},
      {28, "ChartGraphFromRecords(&L;&I;&I;&I;&I;&I;&I;&I;&I):L", GraphFromRecords},
  };
  return commands;
}

}  // namespace qzchart
