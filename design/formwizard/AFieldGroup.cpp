#include "design/formwizard/AFieldGroup.h"

#include <algorithm>

#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "design/formwizard/WizardResources.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/formwizard/VWordArray.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "lists/VTree.h"
#include "reports/PrintJobSteps.h"

using namespace nexa;

void AFieldDescArray::Append(sLONG table, sLONG field) { fDescs.push_back({sWORD(table), sWORD(field)}); }

AFieldDesc AFieldDescArray::GetAt(sLONG index, sLONG* outField) const {
  const AFieldDesc d = index >= 0 && index < Count() ? fDescs[size_t(index)] : AFieldDesc{};
  if (outField) *outField = d.field;
  return d;
}

void AFieldGroup::SetName(const VString& name) { fName = CutToStoredName(name); }

void AFieldGroupArray::Append(std::unique_ptr<AFieldGroup> group) {
  if (group) fGroups.push_back(std::move(group));
}

AFieldGroup* AFieldGroupArray::GetGroup(sLONG index) const {
  return index >= 0 && index < Count() ? fGroups[size_t(index)].get() : nullptr;
}

AFieldDesc AFieldGroupArray::GetAt(sLONG group, sLONG desc, sLONG* outField) const {
  if (const AFieldGroup* g = GetGroup(group)) return g->GetAt(desc, outField);
  if (outField) *outField = 0;
  return AFieldDesc{};
}

namespace {

void AFGAppendField(AFieldGroup& group, const VTreeItem& item, VDBQzTableProxy* formTable) {
  const auto* table = static_cast<VDBQzTableProxy*>(item.GetUserData());
  group.Append(table == formTable || !table ? 0 : table->GetTableNumber(), item.GetLongProperty(VString("X")));
}

}  // namespace

void BuildFieldGroups(const VTree* chosen, VDBQzTableProxy* formTable, AFieldGroupArray& groups) {
  groups.Clear();
  AFieldGroup* loose = nullptr;
  VTreeItemIterator items(chosen);
  for (VTreeItem* item = items.Next(); item; item = items.Next()) {
    if (item->GetUserData()) {
      if (!loose) {
        auto group = std::make_unique<AFieldGroup>(formTable);
        loose = group.get();
        groups.Append(std::move(group));
      }
      AFGAppendField(*loose, *item, formTable);
      continue;
    }
    auto group = std::make_unique<AFieldGroup>(formTable);
    group->SetName(item->GetTextRef());
    VTreeItemIterator fields(item->GetSubList());
    for (VTreeItem* field = fields.Next(); field; field = fields.Next())
      if (field->GetUserData()) AFGAppendField(*group, *field, formTable);
    groups.Append(std::move(group));
    loose = nullptr;
  }
}

namespace {

// Adds the table once (its number negated) when one of its fields, or of its subtables',
// relates to the target.
sLONG FGFindRelatedTable(sLONG target, VDBQzTableProxy* table, VDBQzTableProxy* listed, std::vector<VString>& names,
                         std::vector<sLONG>& entries) {
  if (!table || table->GetTableNumber() == target) return 0;
  sLONG added = 0;
  for (sLONG f = 1; f <= CountFields(table); ++f) {
    const VDBQzTableProxy::FieldSlot* slot = table->GetSlot(f);
    if (!slot || !slot->field) continue;
    if (slot->type == kQzType_Subtable) {
      added += FGFindRelatedTable(target, slot->subtable, listed, names, entries);
      continue;
    }
    VDBQzTableProxy* other = nullptr;
    sLONG otherField = 0;
    if (!GetRelatedOneField(table, f, &other, &otherField) || !other || other->GetTableNumber() != target) continue;
    const sLONG entry = -sLONG(listed->GetTableNumber());
    if (std::find(entries.begin(), entries.end(), entry) != entries.end()) continue;
    VRefPtr<CDBQzTable> engine = listed->RetainEngineTable();
    VString text("[");
    if (engine) text += engine->GetName();
    text += VString("]");
    names.push_back(text);
    entries.push_back(entry);
    ++added;
  }
  return added;
}

// The relations a form's method must follow are those the process does not load by itself:
// with skipAutomatic the table's automatic many-to-one relations are passed over.
sLONG FGFindRelationField(VDBQzTableProxy* table, sLONG target, bool skipAutomatic, std::vector<sLONG>& visited) {
  if (!table || std::find(visited.begin(), visited.end(), table->GetTableNumber()) != visited.end()) return -1;
  visited.push_back(table->GetTableNumber());
  VDBTableContext* context = GetTableContextOfTable(table);
  if (!context) return -1;
  for (sLONG f = 1; f <= CountFields(table); ++f) {
    VDBQzTableProxy* other = nullptr;
    sLONG otherField = 0;
    if (!GetRelatedOneField(table, f, &other, &otherField) || !other) continue;
    if (skipAutomatic && context->IsManyToOneAutomatic(f)) continue;
    if (other->GetTableNumber() == target) return f;
    if (FGFindRelationField(other, target, false, visited) > 0) return f;
  }
  return -1;
}

}  // namespace

sLONG ListRelatedTables(std::vector<sLONG>& entries, VDBQzTableProxy* table, std::vector<VString>& names) {
  if (!table) return 0;
  const size_t before = names.size();
  for (sLONG f = 1; f <= CountFields(table); ++f) {
    const VDBQzTableProxy::FieldSlot* slot = table->GetSlot(f);
    if (!slot || !slot->field || slot->type != kQzType_Subtable) continue;
    names.push_back(slot->field->GetName());
    entries.push_back(f);
  }
  VDBQzTableProxy* main = table;
  while (main->GetParent()) main = main->GetParent();
  const sLONG target = main->GetTableNumber();
  for (VTableIterator tables(GetWizardHostDatabase()); tables.GetTableNumber() != 0; tables.Next())
    if (VDBQzTableProxy* other = tables.GetTableProxy()) FGFindRelatedTable(target, other, other, names, entries);
  return sLONG(names.size() - before);
}

sLONG FindRelationField(VDBQzTableProxy* table, sLONG target, bool skipAutomatic) {
  std::vector<sLONG> visited;
  return FGFindRelationField(table, target, skipAutomatic, visited);
}

void AFieldGroupArray::CollectRelationFields(VDBQzTableProxy* formTable, VWordArray& out) const {
  out.Clear();
  if (!formTable) return;
  for (sLONG g = Count() - 1; g >= 0; --g) {
    const AFieldGroup* group = GetGroup(g);
    for (sLONG d = group->Count() - 1; d >= 0; --d) {
      sLONG field = 0;
      const AFieldDesc desc = group->GetAt(d, &field);
      VQzDatabase* host = GetWizardHostDatabase();
      VDBQzTableProxy* table = desc.table == 0 ? group->GetTable() : host ? host->GetTableProxy(desc.table) : nullptr;
      if (!table || table == formTable || field < 1 || field > CountFields(table)) continue;
      const sLONG relation = FindRelationField(formTable, table->GetTableNumber(), true);
      const sWORD word = sWORD(relation);
      if (relation > 0 && out.Find(&word) < 0) out.AddWord(word);
    }
  }
}
