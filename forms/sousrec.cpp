#include "forms/sousrec.h"

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"

using namespace nexa;

namespace {

constexpr uWORD kFlagEntry = 0x1000;
constexpr sLONG kSousrecEventOpenDetail = 25;

VDBTableContext* TableContextOf(VDBLanguageContext* language, VDBQzTableProxy* table) {
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  return base && table ? base->GetTableContext(table, true) : nullptr;
}

}  // namespace

sousrec::sousrec(saisierec* controller, VFormContext* parent, VSubformRecord* object, VDBQzTableProxy* table)
    : VFormListContext(parent->GetDatabase(), parent->GetLanguageContext(), table, 1), fParent(parent), fObject(object) {
  SetInputController(controller);
  SetContainerContext(parent);
  SetTableContext(TableContextOf(parent->GetLanguageContext(), table));
  // Many rows are chosen in the table's user set; a table without one (a subtable) chooses one.
  selectionMode = object->selectionMode <= 2 ? object->selectionMode : 1;
  if (selectionMode == 2 && (!GetTableContext() || !GetTableContext()->GetUserSet(true))) selectionMode = 1;
  enterableInList = (object->subformFlags & kFlagEntry) != 0;
  doubleClickAction = object->doubleClickAction ? object->doubleClickAction : nexa::uBYTE(kActionOpenForModification);
  emptyAreaAction = object->secondAction;
  // The field of the list's table whose relation leads to the parent's table.
  VDBQzTableProxy* parentTable = parent->GetTable();
  for (sLONG field = 1; parentTable && field <= CountFields(table); ++field) {
    VDBQzTableProxy* one = nullptr;
    sLONG oneField = 0;
    if (GetRelatedOneField(table, field, &one, &oneField) && one == parentTable) {
      fLinkField = field;
      fParentField = oneField;
      break;
    }
  }
  VDBBaseContext* base = parent->GetLanguageContext() ? parent->GetLanguageContext()->GetBaseContext() : nullptr;
  VDBTableContext* held = fLinkField != 0 ? GetParentTableContext() : nullptr;
  if (base && held && held != GetTableContext()) {
    fHeldBase.Set(base);
    fHeldParent.Set(held);
    held->HoldRecord();
  }
}

sousrec::~sousrec() {
  if (fHeldParent) fHeldParent->ReleaseRecordHold();
  if (saisierec* controller = GetInputController(); controller && controller->GetListContext() == this)
    controller->SetSubformListContext(nullptr);
}

void sousrec::FormLoaded(sWORD geometry[23]) {
  VFormListContext::FormLoaded(geometry);
  // A list subform has no footer of its own, and the subforms in it show nothing.
  geometry[kFooterMarker] = geometry[kBreakMarker];
  for (VFormObjectIterator it(this); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (auto* subform = dynamic_cast<VSubformRecord*>(record)) subform->tableReference = 0;
}

VDBTableContext* sousrec::GetParentTableContext() const {
  return TableContextOf(fParent->GetLanguageContext(), fParent->GetTable());
}

bool sousrec::IsSubtableList() const { return GetTableContext() && GetTableContext()->IsSubTable(); }

bool sousrec::FollowParentRecord(bool force) {
  VDBTableContext* parent = GetParentTableContext();
  VDBTableContext* table = GetTableContext();
  if (!parent || !table || (fLinkField == 0 && !IsSubtableList())) return false;
  const sLONG record = parent->HasCurrentRecord() ? parent->GetLoadedRecordNumber() : -1;
  if (!force && record == fFollowedRecord) return false;
  fFollowedRecord = record;
  table->UnloadRecord(false);
  // A subtable's rows are the parent record's subrecords already; a related table's, the records
  // whose link field holds the parent's value, in the list's table only.
  if (!IsSubtableList()) {
    if (record != -1)
      parent->RelateManyByField(0, 0);
    else
      table->ReduceSelection(0);
  }
  ClearSelection(false);
  SyncWithSelection();
  InvalidateRect(VFormContext::GetFrameRect());
  return true;
}

void sousrec::ChooseDetailForm() {
  VQzDatabase* database = GetDatabase();
  VFormList* forms = database ? database->GetTableFormList(GetTable()) : nullptr;
  const sLONG key = forms && !fObject->detailFormName.IsEmpty() ? forms->GetEntryValueByName(fObject->detailFormName) : 0;
  if (key == 0) return;
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(GetTable()));
  form->SetForm(key, fObject->detailFormName);
  detailForm = form;
}

bool sousrec::PrepareRowRecord(sLONG row, bool modify) {
  ChooseDetailForm();
  return VFormListContext::PrepareRowRecord(row, modify);
}

bool sousrec::PrepareNewRecord() {
  ChooseDetailForm();
  if (IsSubtableList()) {
    // A subrecord is added to the parent's record at once; it is written with the parent.
    GetTableContext()->UnloadRecord(true);
    if (!GetTableContext()->AddNewRecord()) return false;
    DeliverListEvent(kSousrecEventOpenDetail);
    return true;
  }
  if (!VFormListContext::PrepareNewRecord()) return false;
  // The new record names the parent's: it belongs to it from the start.
  VDBTableContext* parent = GetParentTableContext();
  VDBRecord* one = parent ? parent->GetCurrentRecord() : nullptr;
  VDBRecord* added = GetTableContext() ? GetTableContext()->GetCurrentRecord() : nullptr;
  if (one && added && fLinkField != 0) {
    ValueCell value{};
    value.type = VT_UNDEFINED;
    if (one->GetFieldValue(fParentField, 0, &value) == 0) added->SetFieldValue(fLinkField, &value, 0);
    ClearValueCell(&value);
  }
  return true;
}

sousrec* CreateSubformListContext(saisierec* controller, VFormContext* parent, VSubformRecord* object) {
  // A printed form lists the records without a controller: nothing is entered in it.
  if (!parent || (!controller && !parent->IsPrinting()) || !object || object->kind != kRecordSubform ||
      object->IsPageSubform())
    return nullptr;
  const sLONG n = object->tableReference;
  VQzDatabase* database = parent->GetDatabase();
  if (n == 0 || !database) return nullptr;
  // A positive number is a subtable field of the parent's table; a list of subrecords lists no
  // subtable of its own.
  if (n > 0 && dynamic_cast<sousrec*>(parent)) return nullptr;
  VDBQzTableProxy* table = n < 0 ? database->GetTableProxy(-n) : GetSubtableProxyOfField(parent->GetTable(), n);
  if (!table) return nullptr;
  VDBTableContext* context = TableContextOf(parent->GetLanguageContext(), table);
  if (!context) return nullptr;
  VFormList* forms = database->GetTableFormList(table);
  VFormInfo* info = forms && !object->listFormName.IsEmpty() ? forms->NewFormInfoByName(object->listFormName) : nullptr;
  if (!info) {
    // The table's output form.
    VCurrentForm* output = VCurrentForm::FromSlot(context->GetFormSlot(1));
    if (forms && output && output->HasForm()) info = forms->NewFormInfoByKey(output->GetFormKey());
    if (!info && forms && forms->GetSecondSelectedValue()) info = forms->NewFormInfoByKey(forms->GetSecondSelectedValue());
  }
  if (!info) return nullptr;
  auto* list = new sousrec(controller, parent, object, table);
  const bool loaded = list->LoadForm(info, nullptr, true, true, false);
  info->Release();
  if (!loaded) {
    delete list;
    return nullptr;
  }
  return list;
}
