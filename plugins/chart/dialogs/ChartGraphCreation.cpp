#include "plugins/chart/dialogs/ChartGraphCreation.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/chart/dialogs/ChartDialogHost.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/model/TabbedTables.h"

namespace qzchart {

namespace {

constexpr int kShortTextList = 14512;
constexpr ChartChoice kChoices[] = {{2, 8, 3},   {4, 3, 3},   {6, 1, 2},   {1, 1, 3},   {8, 2, 5},   {3, 1, 3},
                                    {100, 2, 4}, {101, 1, 4}, {102, 1, 4}, {103, 2, 4}, {104, 2, 4}, {105, 2, 4}};

// Host field types: listed never (3 picture, 6 boolean, 30 BLOB, 7 subtable); values take 1, 9,
// 8 (numbers) and, off the pie's value slot, 4 (dates).
bool Listed(int32_t type) { return type != 3 && type != 6 && type != 30 && type != 7; }
bool TakesValue(int32_t type, bool dates) { return type == 1 || type == 9 || type == 8 || (dates && type == 4); }

// The slot lists: names and their references side by side.
struct SlotList {
  const char* names;
  const char* refs;
  const char* remove;
};
constexpr SlotList kSeriesList{"vListYAxis", "vListYRefs", "vDelList"}, kXList{"vXAxisLst", "vXAxisRefs", "vDelListX"},
                   kYList{"vYAxisLst", "vYAxisRefs", "vDelListY"};

// The dialog while it runs.
class GraphCreation {
 public:
  GraphCreation(int32_t dialog, const GraphCreationSource& source, GraphCreationChoice& choice)
      : d(dialog), fSource(source), fChoice(choice) {}

  void Start() {
    FillTables();
    SetDialogText(d, "vListTitle", ChartString(kShortTextList, 17));
    SetDialogText(d, "vMessage", ChartString(kShortTextList, 19));
    ClearSlots();
    FillFields();
  }
  void Loaded() {
    BeginDialogUpdate(d);
    SetDialogButtonEnabled(d, "vOK", false);
    SetDialogButtonEnabled(d, "vClip", !fSource.clipboard.empty());
    SetDialogLong(d, "typeA", 1);
    SetDialogLong(d, "stylA", 1);
    SetDialogLong(d, "vGCat", 1);
    SetDialogLong(d, "vGSer", 1);
    EndDialogUpdate(d);
  }

  void Acted(const std::string& name) {
    if (name == "vCancel") return;
    BeginDialogUpdate(d);
    if (name.size() == 5 && name.compare(0, 4, "type") == 0 && name[4] >= 'A' && name[4] <= 'L') ChooseType(name[4] - 'A' + 1);
    if (MatchObjectName(name, "styl@") && name.size() == 5 && name[4] >= 'A' && name[4] <= 'H') fChoice.style = name[4] - 'A' + 1;
    if (name == "vClip") {
      fChoice.fromClipboard = GetDialogLong(d, "vClip") != 0;
      SetDialogText(d, "vListTitle", ChartString(kShortTextList, 17));
      SetDialogButtonEnabled(d, "vListT", !fChoice.fromClipboard);
      ClearSlots();
      FillFields();
    }
    if (name == "vListT") {
      const int32_t k = GetDialogLong(d, "vListT");
      if (k >= 1 && size_t(k) <= fSource.tables.size() && fSource.tables[size_t(k - 1)].first != fChoice.table) {
        fChoice.table = fSource.tables[size_t(k - 1)].first;
        ClearSlots();
        FillFields();
      }
    }
    if (name == "vGCat") fChoice.groupCategories = GetDialogLong(d, "vGCat") != 0;
    if (name == "vGSer") fChoice.groupSeries = GetDialogLong(d, "vGSer") != 0;
    for (const SlotList& list : {kSeriesList, kXList, kYList}) {
      if (name == list.remove) {
        const int32_t k = GetDialogLong(d, list.names);
        if (k > 0 && k <= GetDialogArraySize(d, list.names)) {
          DeleteArrayElement(list.names, k);
          DeleteArrayElement(list.refs, k);
        }
        CheckComplete();
      }
      if (name == list.names) {
        const int32_t k = GetDialogLong(d, list.names);
        SetDialogButtonEnabled(d, list.remove, k > 0 && k <= GetDialogArraySize(d, list.names));
      }
    }
    EndDialogUpdate(d);
  }

  // The field taken by a double click or a drop on a slot ("" places it where it goes next); a
  // click only selects it, and a drop elsewhere places nothing.
  void PlaceSelectedField(const std::string& slot = "") {
    const int32_t k = GetDialogLong(d, "vListF");
    if (k < 1 || size_t(k) > fListed.size()) return;
    const GraphCreationSource::Field& f = fListed[size_t(k - 1)];
    if (!slot.empty()) {
      static constexpr const char* kSlots[] = {"vXAxis", "vYAxis", "vZAxis", kSeriesList.names, kXList.names, kYList.names};
      if (std::find(std::begin(kSlots), std::end(kSlots), slot) != std::end(kSlots)) PlaceIn(slot, f);
      return;
    }
    if (GetDialogText(d, "vXAxis").empty()) return PlaceIn("vXAxis", f);
    const int page = Page();
    if (page == 3) return PlaceIn(kSeriesList.names, f);
    if (page == 5) {
      const bool yShorter = GetDialogArraySize(d, kYList.names) < GetDialogArraySize(d, kXList.names);
      return PlaceIn(yShorter ? kYList.names : kXList.names, f);
    }
    PlaceIn(page != 2 && !GetDialogText(d, "vYAxis").empty() ? "vZAxis" : "vYAxis", f);
  }

  // On validation: the series references and their formulas.
  void Finish() {
    fChoice.series.clear();
    fChoice.formulas.clear();
    if (fChoice.type >= 100) return;
    if (fChoice.type == 6) {
      fChoice.series.push_back(fChoice.yField);
      fChoice.formulas.push_back(fChoice.yField == -1 ? GetDialogText(d, "vYAxis") : std::string());
      return;
    }
    if (fChoice.type == 8) {
      const int32_t pairs = std::min(GetDialogArraySize(d, kXList.names), GetDialogArraySize(d, kYList.names));
      for (int32_t i = 1; i <= pairs; ++i)
        for (const SlotList& list : {kXList, kYList}) {
          SetDialogArrayText(d, kSeriesList.names, 1000, GetDialogArrayText(d, list.names, i));
          SetDialogArrayLong(d, kSeriesList.refs, 1000, GetDialogArrayLong(d, list.refs, i));
        }
    }
    for (int32_t i = 1; i <= GetDialogArraySize(d, kSeriesList.refs); ++i) {
      const int32_t ref = GetDialogArrayLong(d, kSeriesList.refs, i);
      fChoice.series.push_back(int16_t(ref));
      fChoice.formulas.push_back(ref == -1 ? GetDialogArrayText(d, kSeriesList.names, i) : std::string());
    }
  }

 private:
  int Page() const { return ChartChoiceOf(fLetter).page; }

  void ChooseType(int letter) {
    const ChartChoice& was = ChartChoiceOf(fLetter);
    const ChartChoice& now = ChartChoiceOf(letter);
    fLetter = letter;
    if (now.type == fChoice.type) return;
    fChoice.type = now.type;
    if (now.styles < fChoice.style) {
      SetDialogLong(d, "styl" + std::string(1, char('A' + fChoice.style - 1)), 0);
      fChoice.style = 1;
      SetDialogLong(d, "stylA", 1);
    }
    if (now.page != was.page) {
      ClearSlots();
      CheckComplete();
      FillFields();
    }
  }

  void FillTables() {
    ClearDialogTextArray(d, "vListT");
    for (const auto& [number, name] : fSource.tables) SetDialogArrayText(d, "vListT", 1000, name);
    if (fChoice.table <= 0 && !fSource.tables.empty()) fChoice.table = fSource.tables.front().first;
    int32_t position = 0;
    for (size_t i = 0; i < fSource.tables.size(); ++i)
      if (fSource.tables[i].first == fChoice.table) position = int32_t(i + 1);
    SetDialogLong(d, "vListT", position);
  }

  void FillFields() {
    fListed.clear();
    ClearDialogTextArray(d, "vListF");
    if (fChoice.fromClipboard) {
      // The names in the clipboard table's first line, the columns numbered from 1.
      const std::string first = fSource.clipboard.substr(0, fSource.clipboard.find_first_of("\r\n"));
      size_t from = 0;
      for (int16_t column = 1;; ++column) {
        const size_t tab = first.find('\t', from);
        fListed.push_back({column, -1, first.substr(from, tab == std::string::npos ? std::string::npos : tab - from)});
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
    } else if (fSource.fields) {
      for (const auto& f : fSource.fields(fChoice.table))
        if (Listed(f.type)) fListed.push_back(f);
    }
    for (const auto& f : fListed) SetDialogArrayText(d, "vListF", 1000, f.name);
    SetDialogLong(d, "vListF", 0);
  }

  void ClearSlots() {
    for (const char* slot : {"vXAxis", "vYAxis", "vZAxis"}) SetDialogText(d, slot, "");
    for (const SlotList& list : {kSeriesList, kXList, kYList}) {
      ClearDialogTextArray(d, list.names);
      ClearDialogLongArray(d, list.refs);
      SetDialogButtonEnabled(d, list.remove, false);
    }
    fChoice.xField = fChoice.yField = fChoice.zField = 0;
  }

  std::string DisplayName(const GraphCreationSource::Field& f) const {
    if (fChoice.fromClipboard) return f.name;
    std::string table;
    for (const auto& [number, name] : fSource.tables)
      if (number == fChoice.table) table = name;
    return "[" + table + "]" + f.name;
  }

  void PlaceIn(const std::string& slot, const GraphCreationSource::Field& f) {
    const bool valueSlot = slot != "vXAxis";
    // Clipboard columns are not checked; fields must suit their slot.
    if (!fChoice.fromClipboard && valueSlot && !TakesValue(f.type, !(slot == "vYAxis" && Page() == 2))) return;
    const std::string name = DisplayName(f);
    if (slot == "vXAxis" || slot == "vYAxis" || slot == "vZAxis") {
      SetDialogText(d, slot, name);
      (slot == "vXAxis" ? fChoice.xField : slot == "vYAxis" ? fChoice.yField : fChoice.zField) = f.number;
    } else {
      const SlotList& list = slot == kSeriesList.names ? kSeriesList : slot == kXList.names ? kXList : kYList;
      SetDialogArrayText(d, list.names, 1000, name);
      SetDialogArrayLong(d, list.refs, 1000, f.number);
    }
    CheckComplete();
  }

  void DeleteArrayElement(const char* name, int32_t k) { DeleteDialogArrayElements(d, name, k, 1); }

  void CheckComplete() {
    const int32_t series = GetDialogArraySize(d, kSeriesList.names);
    const int32_t k = GetDialogLong(d, kSeriesList.names);
    SetDialogButtonEnabled(d, kSeriesList.remove, k > 0 && k <= series);
    const bool x = !GetDialogText(d, "vXAxis").empty(), y = !GetDialogText(d, "vYAxis").empty(),
               z = !GetDialogText(d, "vZAxis").empty();
    const int32_t xs = GetDialogArraySize(d, kXList.names), ys = GetDialogArraySize(d, kYList.names);
    const bool xy = fChoice.type == 8;
    bool complete = x;
    switch (Page()) {
      case 2: complete = x && y; break;
      case 3: complete = x && series >= (xy ? 2 : 1); break;
      case 4: complete = x && y && z; break;
      case 5: complete = x && xs > 0 && ys > 0 && xs == ys; break;
      default: break;
    }
    SetDialogButtonEnabled(d, "vOK", complete);
    if (complete) {
      SetDialogText(d, "vMessage", "");
      return;
    }
    const bool singleXY = xy && (Page() == 5 ? xs > 0 && xs != ys : series == 1);
    SetDialogText(d, "vMessage", ChartString(kShortTextList, singleXY ? 21 : 19));
  }

  int32_t d;
  const GraphCreationSource& fSource;
  GraphCreationChoice& fChoice;
  int fLetter = 1;
  std::vector<GraphCreationSource::Field> fListed;
};

GraphCreation* gCreation = nullptr;

// Double clicks on the field list and drops from it onto a slot.
void GraphCreationEvents(int32_t dialog, int32_t, const uint8_t* object, int16_t code, int32_t) {
  if (!gCreation) return;
  const std::string name(reinterpret_cast<const char*>(object + 1), object[0]);
  if (code == 13 && name == "vListF") {
    BeginDialogUpdate(dialog);
    gCreation->PlaceSelectedField();
    EndDialogUpdate(dialog);
  } else if (code == 16) {
    bool same = false;
    std::string target, from;
    if (GetDropInfo(dialog, same, target, from) && same && from == "vListF") {
      BeginDialogUpdate(dialog);
      gCreation->PlaceSelectedField(target);
      EndDialogUpdate(dialog);
    }
  }
}

}  // namespace

const ChartChoice& ChartChoiceOf(int letter) { return kChoices[std::clamp(letter, 1, 12) - 1]; }

bool RunGraphCreationDialog(const GraphCreationSource& source, GraphCreationChoice& choice) {
  const int16_t table = choice.table;
  choice = GraphCreationChoice{};
  choice.table = table;
  const int32_t record = NewDialogRecord();
  if (!record) return false;
  GraphCreation creation(record, source, choice);
  gCreation = &creation;
  creation.Start();
  std::vector<int> types;
  for (int letter = 1; letter <= 12; ++letter) types.push_back(ChartChoiceOf(letter).type);
  ShowChartTypePictures(record, types);
  const int32_t d = OpenFormDialog("ct_GraphCreation", ChartString(14507, 24), 5, record);
  bool validated = false;
  if (d) {
    creation.Loaded();
    for (;;) {
      std::string name;
      bool cancelled = false;
      if (RunDialogStep(d, name, cancelled, GraphCreationEvents)) {
        validated = !cancelled;
        break;
      }
      creation.Acted(name);
    }
    if (validated) creation.Finish();
  }
  gCreation = nullptr;
  CloseFormDialog(d ? d : record);
  return validated;
}

bool RunChooseFieldDialog(const GraphCreationSource& source, bool picturesAccepted, int16_t& table, int16_t& field) {
  const int32_t d0 = NewDialogRecord();
  if (!d0) return false;
  std::vector<GraphCreationSource::Field> listed;
  int16_t current = source.tables.empty() ? int16_t(0) : source.tables.front().first;
  int16_t chosen = 0;
  auto fillFields = [&](int32_t d) {
    listed.clear();
    ClearDialogTextArray(d, "vListFields");
    if (source.fields)
      for (const auto& f : source.fields(current))
        if (f.type != 7 && f.type != 30 && (picturesAccepted || f.type != 3)) listed.push_back(f);
    for (const auto& f : listed) SetDialogArrayText(d, "vListFields", 1000, f.name);
    SetDialogLong(d, "vListFields", 0);
    chosen = 0;
  };
  ClearDialogTextArray(d0, "vListTables");
  for (const auto& [number, name] : source.tables) SetDialogArrayText(d0, "vListTables", 1000, name);
  SetDialogLong(d0, "vListTables", source.tables.empty() ? 0 : 1);
  fillFields(d0);
  const int32_t d = OpenFormDialog("ct_ChooseField", ChartString(14507, 36), 5, d0);
  bool validated = false;
  if (d) {
    SetDialogButtonEnabled(d, "vOK", false);
    for (;;) {
      std::string name;
      bool cancelled = false;
      if (RunDialogStep(d, name, cancelled)) {
        validated = !cancelled && chosen > 0;
        break;
      }
      BeginDialogUpdate(d);
      if (name == "vListTables") {
        const int32_t k = GetDialogLong(d, "vListTables");
        if (k >= 1 && size_t(k) <= source.tables.size()) current = source.tables[size_t(k - 1)].first;
        fillFields(d);
      }
      if (name == "vListFields") {
        const int32_t k = GetDialogLong(d, "vListFields");
        chosen = k >= 1 && size_t(k) <= listed.size() ? listed[size_t(k - 1)].number : int16_t(0);
      }
      // It cannot be validated before a field is chosen.
      SetDialogButtonEnabled(d, "vOK", chosen > 0);
      EndDialogUpdate(d);
    }
  }
  CloseFormDialog(d ? d : d0);
  if (!validated) return false;
  table = current;
  field = chosen;
  return true;
}

bool RunMergeSelectionDialog(const GraphCreationSource& source, const MergeHost& host, int16_t& table) {
  const int32_t record = NewDialogRecord();
  if (!record) return false;
  ClearDialogTextArray(record, "vList");
  for (const auto& [number, name] : source.tables) SetDialogArrayText(record, "vList", 1000, name);
  // The element at the table's number is selected (the same table when none is invisible).
  SetDialogLong(record, "vList", table);
  auto counted = [](int32_t n) { return WithMarks(ChartString(kShortTextList, 13), {std::to_string(n)}); };
  SetDialogText(record, "vMessage", counted(0));
  const int32_t d = OpenFormDialog("ct_MergeSelection", ChartString(14507, 29), 5, record);
  bool validated = false;
  int16_t t = 0;
  if (d) {
    BeginDialogUpdate(d);
    for (const char* name : {"vOK", "vSearch", "vSort"}) SetDialogButtonEnabled(d, name, false);
    EndDialogUpdate(d);
    for (;;) {
      std::string name;
      bool cancelled = false;
      if (RunDialogStep(d, name, cancelled)) {
        validated = !cancelled && t > 0;
        break;
      }
      if (name == "vList") {
        const int32_t k = GetDialogLong(d, "vList");
        t = k >= 1 && size_t(k) <= source.tables.size() ? source.tables[size_t(k - 1)].first : int16_t(0);
      }
      if (name == "vSort" && t > 0 && host.sort) host.sort(t);
      if (name == "vSearch" && t > 0 && host.query) host.query(t);
      const int32_t n = t > 0 && host.count ? host.count(t) : 0;
      BeginDialogUpdate(d);
      SetDialogButtonEnabled(d, "vOK", t > 0);
      SetDialogButtonEnabled(d, "vSearch", t > 0);
      SetDialogText(d, "vMessage", counted(n));
      SetDialogButtonEnabled(d, "vSort", n > 0);
      EndDialogUpdate(d);
    }
  }
  CloseFormDialog(d ? d : record);
  if (validated) table = t;
  return validated;
}

}  // namespace qzchart
