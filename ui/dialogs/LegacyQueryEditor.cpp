#include "ui/dialogs/LegacyQueryEditor.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/winsys/WindowServerKeys.h"
#include "language/values/ValueCell.h"
#include "database/StructureProperties.h"
#include "database/VQzDatabase.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzValue.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr char kSearchForm[] = "Search Form";
constexpr size_t kPayload = kQueryCellPayload;

// String list 37 from item 2: the comparisons by code; an empty item keeps its code unused.
const char* const kComparisonWords[] = {"is equal to",   "is not equal to", "is greater than",
                                        "is greater than or equal to", "is less than",
                                        "is less than or equal to",    "contains", "does not contain", "",
                                        "contains the keyword"};
// String list 38 from item 2: the conjunctions 1 to 3.
const char* const kConjunctionWords[] = {"And", "Or", "Except"};

VString ListText(sLONG list, sLONG item, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, list, item) || text.IsEmpty()) text = VString(fallback);
  return text;
}

VDBQzTableProxy* RootOf(VDBQzTableProxy* table) {
  while (table && table->GetParent()) table = table->GetParent();
  return table;
}

void SetTextCell(QueryLine& line, const VString& text) {
  std::memset(line.cell, 0, sizeof line.cell);
  line.cell[0] = VT_STRING;
  std::vector<char> mac;
  nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_MAC_ROMAN, mac);
  const size_t length = std::min<size_t>(mac.size(), 255);
  line.cell[kPayload] = uint8_t(length);
  std::memcpy(line.cell + kPayload + 1, mac.data(), length);
}

void SetBooleanCell(QueryLine& line, bool value) {
  std::memset(line.cell, 0, sizeof line.cell);
  line.cell[0] = VT_BOOLEAN;
  const uint16_t word = value ? 1 : 0;
  std::memcpy(line.cell + kPayload, &word, sizeof word);
}

bool CellBoolean(const QueryLine& line) {
  uint16_t word = 0;
  std::memcpy(&word, line.cell + kPayload, sizeof word);
  return word != 0;
}

}  // namespace

std::vector<VString> QueryComparisonTexts() {
  std::vector<VString> texts;
  for (size_t i = 0; i < std::size(kComparisonWords); ++i) texts.push_back(ListText(37, sLONG(i + 2), kComparisonWords[i]));
  return texts;
}

QueryLinesEditor::QueryLinesEditor(VDBQzTableProxy* table, const VQueryLines& lines) : fTable(RootOf(table)) {
  for (sLONG n = 1; n <= lines.CountLines(); ++n) {
    VDBQzTableProxy* lineTable = nullptr;
    sWORD field = 0;
    sLONG comparison = 0, conjunction = 0;
    nexa::DBQzValue value;
    if (!lines.GetLine(n, &lineTable, &field, &comparison, &conjunction, &value)) continue;
    QueryLine line = EmptyQueryLine(uint8_t(n == 1 ? 0 : conjunction));
    line.field = field;
    line.table = sWORD(lineTable && lineTable != fTable ? lineTable->GetTableNumber() : 0);
    line.comparison = uint8_t(comparison);
    if (value.GetKind() == nexa::DBQzValue::kBoolean) {
      SetBooleanCell(line, value.GetBoolean());
    } else if (!value.IsNull()) {
      SetTextCell(line, value.GetText());
    }
    fLines.push_back(line);
    fPaths.push_back(QueryLinePath{});
  }
  if (fLines.empty()) {
    fLines.push_back(EmptyQueryLine(0));
    fPaths.push_back(QueryLinePath{});
  }
  fCurrent = 1;
}

void QueryLinesEditor::SelectLine(sLONG line) { fCurrent = line >= 1 && line <= CountLines() ? line : 0; }

void QueryLinesEditor::AddLine() {
  fLines.push_back(EmptyQueryLine(fLines.empty() ? 0 : 1));
  fPaths.push_back(QueryLinePath{});
  fCurrent = CountLines();
}

void QueryLinesEditor::InsertLine(sLONG line) {
  if (line < 1 || line > CountLines()) return AddLine();
  fLines.insert(fLines.begin() + (line - 1), EmptyQueryLine(line == 1 ? 0 : 1));
  fPaths.insert(fPaths.begin() + (line - 1), QueryLinePath{});
  // The line moved down keeps its conjunction unless it became the second after a new first.
  if (line == 1 && fLines.size() > 1 && fLines[1].conjunction == 0) fLines[1].conjunction = 1;
  fCurrent = line;
}

void QueryLinesEditor::DeleteLine(sLONG line) {
  if (line < 1 || line > CountLines()) return;
  fLines.erase(fLines.begin() + (line - 1));
  fPaths.erase(fPaths.begin() + (line - 1));
  if (!fLines.empty()) fLines[0].conjunction = 0;
  fCurrent = std::min<sLONG>(CountLines(), line);
}

void QueryLinesEditor::ClearAll() {
  fLines.clear();
  fPaths.clear();
  AddLine();
}

VDBQzTableProxy* QueryLinesEditor::TableOf(sWORD table) const {
  if (!fTable || table < 0) return nullptr;
  if (table == 0 || table == fTable->GetTableNumber()) return fTable;
  return table <= CountTables() ? GetTableProxy(table) : nullptr;
}

bool QueryLinesEditor::FieldKnown(sWORD table, sWORD field) const {
  VDBQzTableProxy* proxy = TableOf(table);
  return proxy && field > 0 && GetFieldValueType(proxy, field, nullptr, 0) != kQzType_Undefined;
}

uint8_t QueryLinesEditor::FieldValueType(const QueryLine& line) const {
  VDBQzTableProxy* table = LineTable(line);
  if (!table || line.field <= 0) return VT_UNDEFINED;
  const QzValueType kind = GetFieldValueType(table, line.field, nullptr, 0);
  if (kind == kQzType_Picture || kind == kQzType_PictureCell) return VT_STRING;
  return uint8_t(kind);
}

void QueryLinesEditor::GoToNextLine() {
  if (fCurrent >= CountLines()) {
    AddLine();
  } else {
    ++fCurrent;
  }
}

std::vector<VString> QueryLinesEditor::ChoiceTexts(sLONG line) const {
  std::vector<VString> texts;
  if (line < 1 || line > CountLines()) return texts;
  VDBQzTableProxy* table = LineTable(GetLine(line));
  sLONG id = 0;
  VEnumManager_resource* lists = GetDatabaseEnumManager(VQzDatabase::GetCurrentDatabase());
  if (!table || GetLine(line).field <= 0 || !GetFieldEnumeration(table, GetLine(line).field, &id) || !lists) return texts;
  nexa::VRefPtr<VTree> list = nexa::VRefPtr<VTree>::Adopt(lists->LoadList(id));
  for (sLONG i = 1; list && i <= list->GetItemCount(); ++i) texts.push_back(list->GetItemAt(i)->GetTextRef());
  return texts;
}

bool QueryLinesEditor::SetField(sWORD field, sWORD tableNumber) {
  VDBQzTableProxy* table = TableOf(tableNumber);
  if (fCurrent == 0 || !table || field <= 0) return false;
  const QzValueType kind = GetFieldValueType(table, field, nullptr, 0);
  if (kind == kQzType_Subtable || kind == kQzType_Undefined) return false;
  QueryLine& line = fLines[size_t(fCurrent - 1)];
  const VString text = ValueText(fCurrent);
  const bool wasBoolean = line.cell[0] == VT_BOOLEAN;
  line.field = field;
  line.table = sWORD(table == fTable ? 0 : table->GetTableNumber());
  fPaths[size_t(fCurrent - 1)] = QueryLinePath{};
  // The value follows the field's kind: a boolean's from then on is true or false.
  if (kind == kQzType_Boolean && !wasBoolean) {
    SetBooleanCell(line, true);
  } else if (kind != kQzType_Boolean && wasBoolean) {
    line.cell[0] = VT_UNDEFINED;
  } else if (!text.IsEmpty()) {
    SetValueText(text);
  }
  return true;
}

void QueryLinesEditor::SetComparison(uint8_t comparison) {
  if (fCurrent > 0) fLines[size_t(fCurrent - 1)].comparison = comparison;
}

void QueryLinesEditor::SetConjunction(uint8_t conjunction) {
  if (fCurrent > 1) fLines[size_t(fCurrent - 1)].conjunction = conjunction;
}

void QueryLinesEditor::SetValueText(const VString& text) {
  if (fCurrent == 0) return;
  QueryLine& line = fLines[size_t(fCurrent - 1)];
  if (IsBooleanLine(fCurrent)) return;
  if (text.IsEmpty()) {
    std::memset(line.cell, 0, sizeof line.cell);
    line.cell[0] = VT_UNDEFINED;
    return;
  }
  SetTextCell(line, text);
}

void QueryLinesEditor::SetBooleanValue(bool value) {
  if (fCurrent > 0 && IsBooleanLine(fCurrent)) SetBooleanCell(fLines[size_t(fCurrent - 1)], value);
}

bool QueryLinesEditor::IsBooleanLine(sLONG line) const {
  return line >= 1 && line <= CountLines() && FieldValueType(GetLine(line)) == VT_BOOLEAN;
}

VString QueryLinesEditor::FieldText(sLONG line) const {
  const QueryLine& record = GetLine(line);
  VString text;
  VDBQzTableProxy* proxy = LineTable(record);
  if (!proxy || record.field <= 0) return text;
  VString table, field;
  GetTableName(proxy, table);
  GetFieldName(proxy, record.field, field);
  text.AppendCString("[").AppendString(table).AppendCString("]").AppendString(field);
  return text;
}

VString QueryLinesEditor::ConjunctionText(sLONG line) const {
  const uint8_t conjunction = GetLine(line).conjunction;
  if (conjunction < 1 || conjunction > std::size(kConjunctionWords)) return VString();
  return ListText(38, conjunction + 1, kConjunctionWords[conjunction - 1]);
}

VString QueryLinesEditor::ComparisonText(sLONG line) const {
  const uint8_t comparison = GetLine(line).comparison;
  if (comparison < 1 || comparison > std::size(kComparisonWords)) return VString();
  return ListText(37, comparison + 1, kComparisonWords[comparison - 1]);
}

VString QueryLinesEditor::ValueText(sLONG line) const {
  const QueryLine& record = GetLine(line);
  if (record.cell[0] == VT_BOOLEAN) return ListText(1060, CellBoolean(record) ? 15 : 16, CellBoolean(record) ? "True" : "False");
  return QueryLineValueText(record);
}

bool QueryLinesEditor::CanAccept() const {
  return CountLines() > 0 && !FieldText(1).IsEmpty() && !ComparisonText(1).IsEmpty();
}

void QueryLinesEditor::HandOver(VQueryLines& out) const {
  out.Clear();
  for (sLONG n = 1; n <= CountLines(); ++n) {
    const QueryLine& line = GetLine(n);
    // A line's table is known: the caller's lines name real tables and a file naming another is
    // refused.
    VDBQzTableProxy* table = LineTable(line);
    if (line.field <= 0 || line.comparison == 0 || !table) continue;
    nexa::DBQzValue value;
    if (line.cell[0] == VT_BOOLEAN) {
      value = nexa::DBQzValue::Boolean(CellBoolean(line));
    } else {
      // Typed as the field's values, or kept as text when it does not read as one.
      const VString text = QueryLineValueText(line);
      nexa::VRefPtr<nexa::CDBQzField> field = table->RetainField(line.field);
      if (!field || !nexa::DBQzValue::String(text).ConvertTo(field->GetKind(), value))
        value = nexa::DBQzValue::String(text);
    }
    out.AddLine(table, line.field, line.comparison, out.CountLines() == 0 ? 0 : line.conjunction, value);
  }
}

bool QueryLinesEditor::Save(const std::string& path) const {
  const sWORD main = fTable ? fTable->GetTableNumber() : 0;
  const std::string bytes =
      WriteQueryFile(fLines, fPaths, main, [this](sWORD table, sWORD field) { return FieldKnown(table, field); });
  return WriteFileReplacing(path, bytes);
}

bool QueryLinesEditor::Load(const std::string& path, VString* outError) {
  auto fail = [&](const char* why) {
    if (outError) *outError = VString(why);
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("The query file could not be opened.");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::vector<QueryLine> lines;
  std::vector<QueryLinePath> paths;
  const sWORD main = fTable ? fTable->GetTableNumber() : 0;
  if (!ReadQueryFile(bytes.str(), main, [this](sWORD table, sWORD field) { return FieldKnown(table, field); }, lines,
                     paths, nullptr))
    return fail("The file is not a query file, or it is damaged.");
  for (const QueryLine& line : lines)
    if (!LineTable(line)) return fail("A line of the query file is on a table this database does not have.");
  fLines = std::move(lines);
  fPaths = std::move(paths);
  fPaths.resize(fLines.size());
  fCurrent = fLines.empty() ? 0 : 1;
  return true;
}

void FillSearchFieldList(VTree* list, VDBQzTableProxy* main, sLONG kind) {
  list->RemoveAllItems(true, false, true, false, 1);
  const auto fillFields = [main](VTree* into, VDBQzTableProxy* table, bool comparable) {
    const sLONG high = table == main ? 0 : sLONG(table->GetTableNumber()) << 16;
    for (sWORD field = table->GetFirstFieldNumber(); field > 0; field = table->GetNextFieldNumber(field)) {
      const QzValueType type = GetFieldValueType(table, field, nullptr, 0);
      if (type == kQzType_Subtable || type == kQzType_Undefined) continue;
      if (comparable && (type == kQzType_Picture || type == kQzType_PictureCell || type == kQzType_Blob)) continue;
      VString name;
      GetFieldName(table, field, name);
      into->AppendItem(name, high | field);
    }
  };
  if (kind == 3) {
    for (sLONG number = 1; number <= CountTables(); ++number) {
      VDBQzTableProxy* table = GetTableProxy(number);
      if (!table) continue;
      VString name;
      GetTableName(table, name);
      list->AppendItem(name, 0);
      auto fields = nexa::VRefPtr<VTree>::Adopt(new VTree);
      fillFields(fields.Get(), table, false);
      if (VTreeItem* item = list->GetItemAt(list->GetItemCount())) item->SetSubList(fields.Get());
    }
  } else if (main) {
    fillFields(list, main, kind == 2);
  }
}

// --- the dialog ------------------------------------------------------------------------------

namespace {

using dialogarrays::FillTextArray;
using dialogarrays::SelectedElement;

// The list kind chosen stays for the program's run.
sLONG gListKind = 2;

class QueryLinesDelegate : public IQzDialogDelegate {
 public:
  QueryLinesDelegate(QueryLinesEditor& editor, bool inSelection) : fEditor(editor), fInSelection(inSelection) {}
  bool EndedInSelection() const { return fEndedInSelection; }

  void DialogCreated(VQzDialog* dialog) override {
    fDialog = dialog;
    fFields = nexa::VRefPtr<VTree>::Adopt(new VTree);
    fComparisons = nexa::VRefPtr<VTree>::Adopt(new VTree);
    std::vector<VString> kinds;
    for (sLONG i = 1; i <= 3; ++i)
      kinds.push_back(ListText(868, i, i == 1 ? "Fields of the table" : i == 2 ? "Fields of the table and its related tables" : "All tables"));
    FillTextArray(dialog, "tListKind", kinds, sWORD(gListKind));
    FillFieldList();
    const std::vector<VString> comparisons = QueryComparisonTexts();
    for (size_t i = 0; i < comparisons.size(); ++i)
      if (!comparisons[i].IsEmpty()) fComparisons->AppendItem(comparisons[i], sLONG(i + 1));
    dialog->SetLongVariable(VString("lcomp"), fComparisons->GetListRef());
    std::vector<VString> conjunctions;
    for (size_t i = 0; i < std::size(kConjunctionWords); ++i) conjunctions.push_back(ListText(38, sLONG(i + 2), kConjunctionWords[i]));
    FillTextArray(dialog, "llogic", conjunctions, 1);
    ShowLines();
  }
  void DialogOpened(VQzDialog* dialog) override {
    fDialog = dialog;
    ShowLine(1);
    UpdateButtons();
  }
  bool CanAccept(VQzDialog*) override { return fEditor.CanAccept(); }
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override {
    VString name;
    if (object) object->GetName(name);
    ObjectClicked(dialog, 0, name);
  }
  void ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) override {
    fDialog = dialog;
    auto is = [&](const char* text) { return name.EqualToString(VString(text), true); };
    if (is("tListKind")) {
      gListKind = std::clamp<sLONG>(SelectedElement(dialog, "tListKind"), 1, 3);
      FillFieldList();
    } else if (is("bClearAll")) {
      fEditor.ClearAll();
      ShowLines();
      ShowLine(1);
    } else if (is("badd") || is("bins")) {
      StoreValue();
      if (is("badd")) fEditor.AddLine();
      else fEditor.InsertLine(fEditor.GetCurrentLine());
      ShowLines();
      ShowLine(fEditor.GetCurrentLine());
    } else if (is("bdel")) {
      fEditor.DeleteLine(fEditor.GetCurrentLine());
      ShowLines();
      ShowLine(fEditor.GetCurrentLine());
    } else if (is("bsave")) {
      StoreValue();
      SaveLines();
    } else if (is("bload")) {
      LoadLines();
    } else if (is("lfields")) {
      StoreValue();
      nexa::VRefPtr<VTreeItem> chosen = nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(fFields.Get(), dialog->GetRecord()));
      // A field's item: its table in the high word (0 the main one), the field in the low.
      const sLONG ref = chosen ? chosen->GetRef() : 0;
      if (ref > 0 && fEditor.SetField(sWORD(ref & 0xFFFF), sWORD(ref >> 16))) {
        if (fEditor.GetLine(fEditor.GetCurrentLine()).comparison == 0) fEditor.SetComparison(SelectedComparison());
        ShowLines();
        ShowLine(fEditor.GetCurrentLine());
        dialog->GotoObject(VString("lcomp"));
      }
    } else if (is("lcomp")) {
      StoreValue();
      fEditor.SetComparison(SelectedComparison());
      ShowLines();
      if (fEditor.GetCurrentLine() > 0) dialog->GotoObject(VString(ValueEntry()));
    } else if (is("llogic")) {
      StoreValue();
      fEditor.SetConjunction(uint8_t(std::clamp<sLONG>(SelectedElement(dialog, "llogic"), 1, 3)));
      ShowLines();
    } else if (is("rechval") || is("enumrechval") || is("xboolrechval1") || is("xboolrechval2")) {
      StoreValue();
      ShowLines();
      // The value chosen in the list shows as the entry's own.
      if (fEnumerated) dialogarrays::SetTextElement(dialog, "enumrechval", 0, fEditor.ValueText(fEditor.GetCurrentLine()));
    } else if (is("sfields") || is("lLines")) {
      StoreValue();
      ShowLine(SelectedElement(dialog, "sfields"));
    } else if (is("bOK") || is("bOK2")) {
      StoreValue();
      fEndedInSelection = is("bOK2");
    }
    UpdateButtons();
  }

  // Return in the value entry: the value taken, the next line selected (a new one after the
  // last). False when the focus is elsewhere.
  bool ReturnInValue() {
    saisierec* controller = fDialog ? fDialog->GetFormController() : nullptr;
    const VObjectRecord* focused = controller ? controller->GetCurrentObject() : nullptr;
    if (!focused || (!focused->name.EqualToString(VString("rechval"), true) &&
                     !focused->name.EqualToString(VString("enumrechval"), true)))
      return false;
    // What was typed reaches the entry's variable; the fields list takes the focus.
    controller->ValidateCurrentEntry();
    StoreValue();
    fDialog->GotoObject(VString("lfields"));
    fEditor.GoToNextLine();
    ShowLines();
    ShowLine(fEditor.GetCurrentLine());
    UpdateButtons();
    fDialog->RefreshIfChanged();
    return true;
  }

 private:
  // The entry the current line's value is typed or chosen in.
  const char* ValueEntry() const {
    if (fEditor.IsBooleanLine(fEditor.GetCurrentLine())) return "xboolrechval1";
    return fEnumerated ? "enumrechval" : "rechval";
  }
  uint8_t SelectedComparison() {
    nexa::VRefPtr<VTreeItem> chosen =
        nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(fComparisons.Get(), fDialog->GetRecord()));
    return chosen ? uint8_t(chosen->GetRef()) : uint8_t(1);
  }
  void FillFieldList() {
    FillSearchFieldList(fFields.Get(), fEditor.GetTable(), gListKind);
    fDialog->SetLongVariable(VString("lfields"), fFields->GetListRef());
  }
  void ShowLines() {
    std::vector<VString> fields, logic, comparisons, values;
    for (sLONG n = 1; n <= fEditor.CountLines(); ++n) {
      fields.push_back(fEditor.FieldText(n));
      logic.push_back(fEditor.ConjunctionText(n));
      comparisons.push_back(fEditor.ComparisonText(n));
      values.push_back(fEditor.ValueText(n));
    }
    const sWORD current = sWORD(fEditor.GetCurrentLine());
    FillTextArray(fDialog, "sfields", fields, current);
    FillTextArray(fDialog, "slogic", logic, current);
    FillTextArray(fDialog, "scomp", comparisons, current);
    FillTextArray(fDialog, "sval", values, current);
    fDialog->MarkVariablesChanged();
  }
  // The line's entries shown: its value in the entry its field takes, its conjunction.
  void ShowLine(sLONG line) {
    fEditor.SelectLine(line);
    for (const char* column : {"sfields", "slogic", "scomp", "sval"})
      dialogarrays::SelectElement(fDialog, column, sWORD(fEditor.GetCurrentLine()));
    const sLONG current = fEditor.GetCurrentLine();
    const bool boolean = fEditor.IsBooleanLine(current);
    // A field with a choice list takes its value from the list's items, the line's own first.
    const std::vector<VString> choices = boolean ? std::vector<VString>() : fEditor.ChoiceTexts(current);
    fEnumerated = !choices.empty();
    fDialog->SetObjectVisible(VString("rechval"), false, !boolean && !fEnumerated);
    fDialog->SetObjectVisible(VString("enumrechval"), false, fEnumerated);
    for (const char* radio : {"xboolrechval1", "xboolrechval2"}) fDialog->SetObjectVisible(VString(radio), false, boolean);
    if (current == 0) {
      fDialog->SetTextVariable(VString("rechval"), VString());
      dialogarrays::FillTextArray(fDialog, "enumrechval", {}, 0);
      dialogarrays::SelectElement(fDialog, "llogic", 1);
      return;
    }
    const QueryLine& record = fEditor.GetLine(current);
    if (boolean) {
      const bool value = record.cell[0] != VT_BOOLEAN || CellBoolean(record);
      fDialog->SetLongVariable(VString("xboolrechval1"), value ? 1 : 0);
      fDialog->SetLongVariable(VString("xboolrechval2"), value ? 0 : 1);
    } else if (fEnumerated) {
      dialogarrays::FillTextArray(fDialog, "enumrechval", choices, 0);
      dialogarrays::SetTextElement(fDialog, "enumrechval", 0, fEditor.ValueText(current));
    } else {
      fDialog->SetTextVariable(VString("rechval"), fEditor.ValueText(current));
    }
    dialogarrays::SelectElement(fDialog, "llogic", sWORD(std::max<uint8_t>(record.conjunction, 1)));
    fDialog->MarkVariablesChanged();
  }
  void StoreValue() {
    const sLONG current = fEditor.GetCurrentLine();
    if (current == 0) return;
    if (fEditor.IsBooleanLine(current)) {
      fEditor.SetBooleanValue(fDialog->GetLongVariable(VString("xboolrechval1")) != 0);
    } else if (fEnumerated) {
      // The item chosen, else the line's value the list shows first.
      fEditor.SetValueText(dialogarrays::TextElement(fDialog, "enumrechval", SelectedElement(fDialog, "enumrechval")));
    } else {
      VString text;
      fDialog->GetTextVariable(VString("rechval"), text);
      fEditor.SetValueText(text);
    }
  }
  void UpdateButtons() {
    const bool ok = fEditor.CanAccept();
    fDialog->SetObjectEnabled(VString("bOK2"), false, ok);
    // Opened to query within the selection, the whole table is not offered.
    fDialog->SetObjectEnabled(VString("bOK"), false, ok && !fInSelection);
  }
  void SaveLines() {
    std::vector<nexa::VFilePath> paths;
    VString name;
    GetLocalizedStringOrDefault(name, VString("MyQuery"), "My Query");
    name.AppendCString(".qdf");
    if (!ShowFileDialog(nexa::VFilePath(), name, VString("qdf"), VString(), kFileDialogSave, paths, 0) || paths.empty())
      return;
    std::string path = paths[0].GetPath().ToUTF8();
    // Saved as a query file whatever the extension typed.
    const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (extension != ".qdf") path = (extension.empty() ? path : path.substr(0, dot)) + ".qdf";
    fEditor.Save(path);
  }
  void LoadLines() {
    std::vector<nexa::VFilePath> paths;
    if (!ShowFileDialog(nexa::VFilePath(), VString(), VString("qdf"), VString(), 0, paths, 0) || paths.empty()) return;
    VString error;
    if (!fEditor.Load(paths[0].GetPath().ToUTF8(), &error)) {
      ShowAlert(error, QzWindowRef());
      return;
    }
    ShowLines();
    ShowLine(fEditor.CountLines() > 0 ? 1 : 0);
  }

  QueryLinesEditor& fEditor;
  bool fInSelection;
  bool fEndedInSelection = false;
  bool fEnumerated = false;  // the current line's value comes from its field's choice list
  VQzDialog* fDialog = nullptr;
  nexa::VRefPtr<VTree> fFields;
  nexa::VRefPtr<VTree> fComparisons;
};

// The dialog's keys before the form's own handling: Return in the value entry would otherwise
// press the default button.
class SearchFormKeys : public nexa::IEventDispatcher {
 public:
  SearchFormKeys(QueryLinesDelegate& delegate, VQzDialog& dialog) : fDelegate(delegate), fDialog(dialog) {}
  bool DispatchEvent(nexa::VEvent* event) override {
    if (event && event->GetKind() == nexa::kEventKeyDown &&
        event->GetNativeWindow() == fDialog.GetWindow().GetNativeWindow()) {
      auto* key = static_cast<nexa::VKeyEvent*>(event);
      if (key->GetKeyCode() == nexa::kKeyReturn && fDelegate.ReturnInValue()) return true;
    }
    return nexa::VApplication::PassEventBelow(this, event);
  }

 private:
  QueryLinesDelegate& fDelegate;
  VQzDialog& fDialog;
};

}  // namespace

bool RunLegacyQueryEditor(VDBQzTableProxy* table, VQueryLines& lines, VQuerySettings& settings, sLONG, QzWindowRef) {
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs || !table) return false;
  QueryLinesEditor editor(table, lines);
  QueryLinesDelegate delegate(editor, settings.GetSearchIn() == kSearchIn_Selection);
  VQzDialog* dialog = NewDialogFromForm(dialogs, VString(kSearchForm), &delegate, false);
  if (!dialog) return false;
  dialog->OpenWindow(1, 0);
  {
    SearchFormKeys keys(delegate, *dialog);
    nexa::StEventDispatcher inFront(&keys);
    dialog->RunModalLoop();
  }
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  if (!accepted) return false;
  settings.SetSearchIn(delegate.EndedInSelection() ? kSearchIn_Selection : kSearchIn_Table);
  settings.IncrementChangeCount();
  editor.HandOver(lines);
  return true;
}
