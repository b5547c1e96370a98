#include "platform/storex/CDBQzField.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"

namespace nexa {

sWORD CDBQzField::GetTableNumber() const { return fTable->GetNumber(); }

VString CDBQzField::GetName() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return fDef.name;
  std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
  return fDef.name;
}

sLONG CDBQzField::GetStamp() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return fStamp;
  std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
  return fStamp;
}

DBQzFieldDefinition CDBQzField::GetDefinition() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return fDef;
  std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
  DBQzFieldDefinition def = fDef;
  if (def.extra) def.extra = def.extra->Clone();
  return def;
}

bool CDBQzField::IsUnique() const {
  if (fDef.unique) return true;
  CDBQzBase* base = fTable->GetBase();
  if (!base) return false;
  for (const auto& index : base->GetIndexes())
    if (index->IsUnique() && index->GetFields().size() == 1 &&
        index->GetFields().front() == std::make_pair(sLONG(GetTableNumber()), fNumber))
      return true;
  return false;
}

bool CDBQzField::IsIndexed() const { return RetainIndex() != nullptr; }

VRefPtr<CDBQzIndex> CDBQzField::RetainIndex() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return nullptr;
  VRefPtr<CDBQzIndex> composite;
  for (const auto& index : base->GetIndexes()) {
    const auto& fields = index->GetFields();
    if (fields.empty() || fields.front() != std::make_pair(sLONG(GetTableNumber()), fNumber)) continue;
    if (fields.size() == 1) return index;
    if (!composite) composite = index;
  }
  return composite;
}

bool CDBQzField::IsRelationStart() const { return RetainRelation() != nullptr; }

VRefPtr<CDBQzRelation> CDBQzField::RetainRelation() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return nullptr;
  for (const auto& r : base->GetRelations())
    if (r->GetSourceTableNumber() == GetTableNumber() && r->GetSourceFieldNumber() == fNumber) return r;
  return nullptr;
}

std::vector<VRefPtr<CDBQzRelation>> CDBQzField::GetRelations() const {
  std::vector<VRefPtr<CDBQzRelation>> out;
  CDBQzBase* base = fTable->GetBase();
  if (!base) return out;
  for (const auto& r : base->GetRelations())
    if ((r->GetSourceTableNumber() == GetTableNumber() && r->GetSourceFieldNumber() == fNumber) ||
        (r->GetDestinationTableNumber() == GetTableNumber() && r->GetDestinationFieldNumber() == fNumber))
      out.push_back(r);
  return out;
}

VRefPtr<DBQzBag> CDBQzField::RetainExtraProperties() const {
  CDBQzBase* base = fTable->GetBase();
  if (!base) return fDef.extra ? fDef.extra->Clone() : nullptr;
  std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
  return fDef.extra ? fDef.extra->Clone() : nullptr;
}

VError CDBQzField::SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context) {
  CDBQzBase* base = fTable->GetBase();
  return base ? base->SetFieldExtra(*this, bag, context) : MakeDBError(kDBErr_BaseClosed);
}

VError CDBQzField::SetName(const VString& name, CDBQzBaseContext* context) {
  CDBQzBase* base = fTable->GetBase();
  return base ? base->RenameField(*this, name, context) : MakeDBError(kDBErr_BaseClosed);
}

}  // namespace nexa
