// Related records at entry: a value typed into a field that a relation links to another table
// looks up its related record, and when none holds the value the user may create one in the
// related table's input form.
#include <utility>

#include "app/base/taskuser.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "database/EngineQueryBuilder.h"
#include "database/VDBTableContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VDataSource_field.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "forms/input/RecordChooserSource.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/saisierec.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/fundus/VTask.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr nexa::UniChar kWildcard = '@';

RelatedRecordChooser gChooser = nullptr;

// The table context and field a control shows; false for a control bound to no field.
bool BoundFieldOf(VFormObject_Control* control, VDBTableContext** outTable, sWORD* outField) {
  auto* source = control ? dynamic_cast<VDataSource_field*>(control->GetDataSource()) : nullptr;
  if (!source || !source->GetTableContext() || source->GetField() <= 0) return false;
  *outTable = source->GetTableContext();
  *outField = source->GetField();
  return true;
}

bool IsTextType(QzValueType type) {
  return type == kQzType_Alpha || type == kQzType_Text || type == kQzType_UnicodeText;
}

// Raised while the lookup or the question runs: the methods it calls are nested deliveries.
class StDeliveryDepth {
 public:
  explicit StDeliveryDepth(saisierec& controller) : fController(controller) { ++fController.deliveryDepth; }
  ~StDeliveryDepth() { --fController.deliveryDepth; }
  StDeliveryDepth(const StDeliveryDepth&) = delete;
  StDeliveryDepth& operator=(const StDeliveryDepth&) = delete;

 private:
  saisierec& fController;
};

// Several related records hold the value (a starts-with search): the user picks one in the record
// chooser, and the field takes its value. False when fewer than two match or none was picked.
bool ChooseAmongRelated(VDBTableContext& table, sWORD field, VDBTableContext& related, sWORD relatedField) {
  auto* many = dynamic_cast<VDBTableContext_dbqz_Table*>(&table);
  auto* one = dynamic_cast<VDBTableContext_dbqz_Table*>(&related);
  nexa::CDBQzRecord* record = many ? many->GetCurrentEngineRecord() : nullptr;
  if (!gChooser || !one || !record || !one->GetEngineTable() || !many->GetEngineTable()) return false;
  const nexa::DBQzValue* typed = record->GetFieldValue(field);
  nexa::VRefPtr<nexa::CDBQzField> key = one->GetEngineTable()->RetainField(relatedField);
  nexa::VRefPtr<nexa::CDBQzField> own = many->GetEngineTable()->RetainField(field);
  if (!typed || !key || !own) return false;
  nexa::VRefPtr<nexa::CDBQzQuery> query = nexa::CDBQzQuery::New(one->GetTableNumber());
  nexa::VError err = query->AddCriterion(key.Get(), nexa::DB_Equal, *typed);
  nexa::VRefPtr<nexa::CDBQzQueryResult> result;
  if (err == nexa::VE_OK)
    result = one->GetEngineTable()->ExecuteQuery(*query, many->GetEngineContext(), MakeDefaultQueryOptions(true), err);
  if (!result || !result->selection || result->selection->Count() < 2) return false;
  const nexa::CDBQzSelection& found = *result->selection;
  QzRecordChooserSource source;
  GetTableName(one->GetTableProxy(), source.tableName);
  source.recordCount = found.Count();
  source.fill = [&](DBQzCollectionManager& collection, sLONG rows) {
    for (sLONG row = 1; row <= rows; ++row) {
      if (!one->GotoRecordNumber(found.GetRecordAt(row), 0)) continue;
      nexa::CDBQzRecord* shown = one->GetCurrentEngineRecord();
      const nexa::DBQzValue* value = shown ? shown->GetFieldValue(relatedField) : nullptr;
      const VString text = value ? value->GetText() : VString();
      collection.PutCellValue(row, 1, &text);
    }
  };
  nexa::sLONG8 position = 0;
  if (!gChooser(source, &position) || position < 1 || position > found.Count()) return false;
  if (!one->GotoRecordNumber(found.GetRecordAt(sLONG(position)), 0)) return false;
  one->SelectCurrentRecordOnly();
  nexa::CDBQzRecord* chosen = one->GetCurrentEngineRecord();
  const nexa::DBQzValue* value = chosen ? chosen->GetFieldValue(relatedField) : nullptr;
  nexa::DBQzValue converted;
  record = many->GetCurrentEngineRecord();
  if (!value || !record || !value->ConvertTo(own->GetKind(), converted) ||
      record->SetFieldValue(field, converted) != nexa::VE_OK)
    return false;
  record->TouchField(field);
  return true;
}

}  // namespace

void SetRelatedRecordChooser(RelatedRecordChooser chooser) { gChooser = chooser; }

bool saisierec::LookUpRelatedOnEntry(VFormObject_Control* control) {
  VDBTableContext* table = nullptr;
  sWORD field = 0;
  if (!BoundFieldOf(control, &table, &field) || !table->IsManyToOneAutomatic(field)) return true;
  sWORD oneField = 0;
  VDBTableContext* one = table->GetRelatedTableContext(field, &oneField);
  if (!one || one == table) return true;
  VDBQzTableProxy* proxy = table->GetTableProxy();
  // A starts-with search: the value typed gets the wildcard for the lookup.
  auto value = nexa::VRefPtr<VDataSource_field>::Adopt(new VDataSource_field(table, field, 0));
  bool addedWildcard = false;
  VString text;
  if (IsRelationWildcardEntry(proxy, field) && IsTextType(GetFieldValueType(proxy, field, nullptr, 0)) &&
      value->GetString(text) == 0 && (text.IsEmpty() || text.View().back() != kWildcard)) {
    text.AppendUniChar(kWildcard);
    addedWildcard = value->SetString(text) == 0;
  }
  bool found = false;
  {
    StDeliveryDepth nested(*this);
    found = table->RelateOneByValue(false, field, 1, 0, false, nullptr) ||
            ChooseAmongRelated(*table, field, *one, oneField);
  }
  // Nothing found: the field holds what was typed again.
  if (addedWildcard && !found && value->GetString(text) == 0 && !text.IsEmpty() && text.View().back() == kWildcard) {
    text.Truncate(text.GetLength() - 1);
    value->SetString(text);
  }
  // A value without a related record is not refused here: creating one is offered next.
  return true;
}

bool saisierec::OfferToCreateRelatedRecord(VFormObject_Control* control, const VString& enteredText) {
  VDBTableContext* table = nullptr;
  sWORD field = 0;
  if (!BoundFieldOf(control, &table, &field)) return true;
  VDBQzTableProxy* proxy = table->GetTableProxy();
  sWORD oneField = 0;
  VDBTableContext* one = table->GetRelatedTableContext(field, &oneField);
  if (!one || one == table || one->GetTableProxy() == GetTable() || one->IsSubTable() || oneField <= 0) return true;
  if (!IsRelationEntryCreate(proxy, field)) return true;
  const bool automatic = table->IsManyToOneAutomatic(field);
  if (!((automatic && !enteredText.IsEmpty()) || IsFieldMandatory(proxy, field))) return true;
  ValueCell value{};
  InitValueCell(VT_UNDEFINED, 0, &value);
  auto source = nexa::VRefPtr<VDataSource_field>::Adopt(new VDataSource_field(table, field, 0));
  ValueCell borrowed{};
  if (source->GetValue(&borrowed) != 0 || !CopyValueCell(&borrowed, &value)) return true;
  sLONG found = -1;
  bool ok = true;
  // The whole table is searched, not only the related table's selection: a record that exists but
  // is not selected is not offered for creation again.
  if (!one->FindInField(oneField, &value, false, nullptr, &found) || found < 0) {
    bool create = false;
    {
      StDeliveryDepth nested(*this);
      create = AskCreateLinkedRecord(one->GetTableProxy(), GetNativeWindow());
    }
    if (!create) {
      ok = false;
    } else if (one->CreateRecord(0)) {
      // The new record carries the value typed when its field is of the same kind.
      sWORD oneLength = 0, length = 0;
      if (GetFieldValueType(one->GetTableProxy(), oneField, &oneLength, 0) ==
              GetFieldValueType(proxy, field, &length, 0) &&
          one->GetCurrentRecord()) {
        ValueCell copy{};
        InitValueCell(VT_UNDEFINED, 0, &copy);
        if (CopyValueCell(&value, &copy)) one->GetCurrentRecord()->SetFieldValue(oneField, &copy, 2);
      }
      nexa::VRefPtr<VCurrentForm> form = TableFormOfSlot(one, 0);
      // The new record's entry is nested in this form's.
      VDBTableContext* previousTable = std::exchange(nestedTable, one);
      const bool previousNew = std::exchange(nestedNewRecord, true);
      ok = form->HasForm() &&
           RunFormModal(GetDatabase(), GetLanguageContext(), *form, EFormRunKind::kRecord,
                        [one] { return one->SaveCurrentRecord(1); }, this) &&
           one->HasCurrentRecord() && !one->IsCurrentRecordModified(false);
      nestedTable = previousTable;
      nestedNewRecord = previousNew;
      // What the new record's methods printed ends with its entry.
      EndEventPrintJob();
      if (ok)
        one->SelectCurrentRecordOnly();
      else
        one->UnloadRecord(false);
    } else {
      ok = false;
    }
  }
  ClearValueCell(&value);
  focusChanged = needsUpdate = true;
  return ok;
}

bool AskCreateLinkedRecord(VDBQzTableProxy* table, sLONG parentWindow) {
  (void)parentWindow;  // the dialog opens over the front window, the form's
  VQzDatabase* dialogs = GetDialogDatabase();
  taskuser* user = GetCurrentTaskUser();
  if (!dialogs || !user || !user->GetLanguageContext()) return false;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  VString name;
  GetTableName(table, name);
  SetDialogText(record, VString("mess0"), name);
  OpenDialogByName(VString("CreateLinkedRecord"), 1, record);
  bool finished = record->ended, cancelled = true;
  nexa::VTask* task = nexa::VTask::GetCurrent();
  // An aborted process counts as a refusal.
  while (!finished && !(task && task->IsDying())) {
    VString hit;
    finished = ModalDialog(record, hit, &cancelled);
  }
  const bool accepted = finished && !cancelled && !(task && task->IsDying());
  CloseDialog(record, false);
  return accepted;
}
