#include "forms/saisierec.h"

#include "language/interpreter/calcblock.h"

saisierec::saisierec(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG kind)
    : fDatabase(database), fLanguageContext(context), fTable(table), fKind(kind) {}

saisierec::~saisierec() = default;

bool saisierec::SetTrackingObject(nexa::VObject* object) {
  fTrackingObject = object;
  return object != nullptr;
}

VFormContext* saisierec::GetListContext() const { return fSubformList ? fSubformList : fOwnList; }

saisierec* GetBlockFormController(const calcblock* block) {
  return block ? static_cast<saisierec*>(block->GetCurrentFormController()) : nullptr;
}
