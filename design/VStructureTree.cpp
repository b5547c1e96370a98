#include "design/VStructureTree.h"

#include <algorithm>
#include <set>
#include <vector>

#include "database/QzValueTypes.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VRelatedTablesList.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "lists/VTree.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kTablePicture = 500;
constexpr sLONG kItalic = 2;
constexpr sLONG kBold = 1;
constexpr sLONG kMaxRelationDepth = 4;

class StructureTreeBuilder {
 public:
  StructureTreeBuilder(sLONG options, sLONG* counter, VQzDatabase* database)
      : fCounter(counter) {
    if (options & kStructureTreeVirtual) fStructure = GetDatabaseVirtualStructure(database, 0);
    if (options & kStructureTreeNoSubtables) fExcluded.push_back(kQzType_Subtable);
    if (options & kStructureTreeNoBlobs) fExcluded.push_back(kQzType_Blob);
    if (options & kStructureTreeNoTexts) fExcluded.push_back(kQzType_Text);
    if (options & kStructureTreeNoPictures) fExcluded.push_back(kQzType_Picture);
  }

  const VVirtualStructure* Structure() const { return fStructure; }

  bool TableTakesPart(const VDBQzTableProxy* table) const {
    if (!table || table->IsTrashed()) return false;
    return !fStructure || table->IsVisible();
  }

  void AddTable(VDBQzTableProxy* table, VTree& into) {
    if (!TableTakesPart(table)) return;
    VString text;
    GetVirtualTableReferenceText(table, text, fStructure);
    auto item = VRefPtr<VTreeItem>::Adopt(
        into.AddNewItem(text, sLONG(GetRootTableNumber(table)) * 65536, kTablePicture, table, -1));
    if (!item) return;
    auto fields = VRefPtr<VTree>::Adopt(item->RetainSubList());
    if (fields) AddFields(table, *fields);
  }

  // Kinds 1, 3 and 4.
  void AddFields(VDBQzTableProxy* table, VTree& into) {
    ForEachField(table, [&](sLONG field, QzValueType type) {
      VTreeItem* item = AddField(table, field, sLONG(GetRootTableNumber(table)), into);
      if (!item) return;
      sLONG style = 0;
      if (type == kQzType_Subtable) {
        style = kItalic;
        if (VDBQzTableProxy* subtable = GetSubtableProxyOfField(table, field)) {
          auto list = VRefPtr<VTree>::Adopt(item->RetainSubList());
          if (list) AddFields(subtable, *list);
        }
      }
      if (type != kQzType_Picture && type != kQzType_Blob && IsFieldIndexed(table, field)) style |= kBold;
      item->SetStyle(style);
      item->Release();
    });
  }

  // Kind 2: the path holds the tables above, none of which is walked again.
  void AddRelatedFields(VDBQzTableProxy* table, VTree& into, std::vector<VDBQzTableProxy*>& path) {
    if (std::find(path.begin(), path.end(), table) != path.end()) return;
    path.push_back(table);
    const sLONG depth = sLONG(path.size());
    ForEachField(table, [&](sLONG field, QzValueType type) {
      VTreeItem* item = AddField(table, field, sLONG(GetTableNumber(table)), into);
      if (!item) return;
      item->SetLongProperty(VString("Xl"), 0);
      if (fCounter && *fCounter != 0) item->SetRef((*fCounter)++);
      sLONG style = IsFieldIndexed(table, field) ? kBold : 0;
      VDBQzTableProxy* below = nullptr;
      if (type == kQzType_Subtable) {
        style |= kItalic;
        below = GetSubtableProxyOfField(table, field);
      } else if (type != kQzType_Picture && type != kQzType_Blob) {
        sLONG destinationField = 0;
        if (GetRelatedOneField(table, field, &below, &destinationField) && below && below->GetParent()) below = nullptr;
        if (below && !TableTakesPart(below)) below = nullptr;
      }
      if (below && depth < kMaxRelationDepth && std::find(path.begin(), path.end(), below) == path.end()) {
        auto list = VRefPtr<VTree>::Adopt(item->RetainSubList());
        if (list) AddRelatedFields(below, *list, path);
      }
      item->SetStyle(style);
      item->Release();
    });
    path.pop_back();
  }

 private:
  template <class Each>
  void ForEachField(VDBQzTableProxy* table, Each&& each) {
    VVirtualFieldIterator fields(table, fStructure);
    while (fields.Next()) {
      const sLONG field = fields.GetField();
      if (fStructure && !IsFieldVisible(table, field)) continue;
      const QzValueType type = GetFieldValueType(table, field, nullptr, 1);
      if (std::find(fExcluded.begin(), fExcluded.end(), type) != fExcluded.end()) continue;
      each(field, type);
    }
  }

  // Retained.
  VTreeItem* AddField(VDBQzTableProxy* table, sLONG field, sLONG tableNumber, VTree& into) {
    VString name;
    if (fStructure)
      fStructure->GetFieldName(table, field, name);
    else
      GetFieldName(table, field, name);
    VTreeItem* item = into.AddNewItem(name, tableNumber * 65536 + field, 0, table, -1);
    if (item) item->SetLongProperty(VString("X"), field);
    return item;
  }

  sLONG* fCounter;
  const VVirtualStructure* fStructure = nullptr;
  std::vector<QzValueType> fExcluded;
};

}  // namespace

void FillStructureTree(VDBQzTableProxy* table, sLONG kind, sLONG options, VTree& tree, sLONG* itemCounter,
                       VQzDatabase* database) {
  if (!database) database = VQzDatabase::GetCurrentDatabase();
  tree.RemoveAllItems(true, false, false, false, 0);
  if (!table) kind = 3;
  StructureTreeBuilder builder(options, itemCounter, database);
  switch (kind) {
    case 1:
      if (builder.TableTakesPart(table)) builder.AddFields(table, tree);
      break;
    case 2: {
      std::vector<VDBQzTableProxy*> path;
      if (builder.TableTakesPart(table)) builder.AddRelatedFields(table, tree, path);
      break;
    }
    case 3: {
      VVirtualTableIterator tables(builder.Structure(), database);
      while (tables.Next()) builder.AddTable(tables.GetTable(), tree);
      break;
    }
    case 4: {
      VRelatedTablesList related(options & kStructureTreeVirtual, database);
      std::set<VDBQzTableProxy*> collected = related.CollectRelatedTables(table);
      collected.insert(table);
      // In table order: the set's own order is the proxies' addresses, which differ run to run.
      std::vector<VDBQzTableProxy*> tables(collected.begin(), collected.end());
      std::sort(tables.begin(), tables.end(), [](VDBQzTableProxy* a, VDBQzTableProxy* b) {
        return a->GetTableNumber() < b->GetTableNumber();
      });
      for (VDBQzTableProxy* each : tables) builder.AddTable(each, tree);
      break;
    }
    default: break;
  }
  const VVirtualStructure* structure = builder.Structure();
  const bool ordered = structure && structure->IsDefined();
  if ((options & kStructureTreeSorted) && !ordered) tree.SortItems(true, nullptr, nullptr);
}

void FillListKindPopup(VDBLanguageContext* dialogContext, const VString& variableName, sLONG selected) {
  if (!dialogContext) return;
  // The texts live in the localization files; these stand in when they are missing.
  static const char* const kFallbacks[] = {"Fields of the table", "Fields of the table and its related tables", "All tables"};
  auto variable = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialogContext, 1, variableName, 5));
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (sLONG item = 1; item <= 3; ++item) {
    VString text;
    if (!LookupIndexedString(text, 868, item)) text = VString(kFallbacks[item - 1]);
    array.AppendText(text);
  }
  array.SetSelectedElement(sWORD(selected));
}
