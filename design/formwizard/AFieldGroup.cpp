#include "design/formwizard/AFieldGroup.h"

#include "database/VDBQzTableProxy.h"
#include "design/formwizard/WizardResources.h"
#include "lists/VTree.h"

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
