#include "plugins/host/PluginHostStructure.h"

#include <algorithm>
#include <cstring>

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "maintenance/conversion/LegacyConversionUtilities.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/storex/DBQzUUID.h"
#include "plugins/host/PluginParameters.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kStructureNoMemory = -108, kStructureRefused = -9980;
constexpr sLONG kTemplateNameLength = 80;

PluginTableFormsMaker gTableFormsMaker = nullptr;

// The two template names of the new table's forms: the output form's from the text, the input
// form's from the string.
void PluginFormTemplates(const QzHostCallBlock& b, const QzHostCallBlockUni* u, VString& output, VString& input) {
  if (u) {
    UniToText(u->text, output, kTemplateNameLength);
    UnitsToText(u->string, size_t(kTemplateNameLength), input);
    return;
  }
  if (const auto* text = static_cast<const QzBlock*>(b.textHandle); text && text->data && text->size > 0)
    MacStringToVString(static_cast<const uint8_t*>(text->data), sLONG(std::min<int64_t>(text->size, kTemplateNameLength)),
                       output);
  MacStringToVString(b.string + 1, std::min<sLONG>(b.string[0], kTemplateNameLength), input);
}

// Attribute bits of a field description (byte 48).
constexpr uint16_t kFieldAutoSequence = 0x0040, kFieldTrashed = 0x0080, kFieldInvisible = 0x0100,
                   kFieldEnterable = 0x0400, kFieldModifiable = 0x0800, kFieldChoiceList = 0x1000,
                   kFieldMandatory = 0x2000, kFieldUnique = 0x4000;

uint16_t ReadLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The "table" element of one field description list; false when the list runs past its bytes.
bool DescribePluginTable(const VString& name, const QzBlock& fields, nexa::DBQzBag& table) {
  const auto* bytes = static_cast<const uint8_t*>(fields.data);
  if (!bytes || fields.size < 2) return false;
  const uint16_t count = ReadLittle16(bytes);
  if (uint64_t(fields.size) < 2 + uint64_t(count) * kPluginFieldDescriptionSize) return false;
  table.SetString("name", name);
  nexa::DBQzBag* extra = table.AddElement("table_extra");
  for (const char* trigger : {"trigger_insert", "trigger_update", "trigger_delete", "trigger_load"})
    extra->SetBool(trigger, false);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = bytes + 2 + size_t(i) * kPluginFieldDescriptionSize;
    VString fieldName;
    MacStringToVString(entry + 1, std::min<sLONG>(entry[0], 31), fieldName);
    const uint8_t legacyType = entry[32];
    const uint16_t bits = ReadLittle16(entry + 48);
    nexa::DBQzBag* field = table.AddElement("field");
    field->SetString("name", fieldName);
    field->SetLong("type", ConvertLegacyFieldType(legacyType));
    field->SetLong("limiting_length", int16_t(ReadLittle16(entry + 34)));
    if (legacyType == 2 || legacyType == 3 || legacyType == 7) continue;
    field->SetBool("trashed", bits & kFieldTrashed);
    field->SetLong("enumeration_id", (bits & kFieldChoiceList) ? 1 : 0);
    field->SetBool("unique", bits & kFieldUnique);
    field->SetBool("autosequence", bits & kFieldAutoSequence);
    for (const char* flag : {"never_null", "not_null", "unique_keys", "compressed"}) field->SetBool(flag, false);
    nexa::DBQzBag* fieldExtra = field->AddElement("field_extra");
    fieldExtra->SetBool("enterable", bits & kFieldEnterable);
    fieldExtra->SetBool("modifiable", bits & kFieldModifiable);
    fieldExtra->SetBool("mandatory", bits & kFieldMandatory);
    fieldExtra->SetBool("visible", !(bits & kFieldInvisible));
  }
  return true;
}

}  // namespace

void CreatePluginTable(VQzDatabase* database, QzHostCallBlock* b, const QzHostCallBlockUni* u) {
  nexa::CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  if (!engine) {
    b->error = kStructureRefused;
    return;
  }
  VString name;
  if (u) {
    for (size_t i = 0; i < 256 && u->name[i]; ++i) name.AppendUniChar(u->name[i]);
  } else {
    MacStringToVString(b->name + 1, b->name[0], name);
  }
  const auto* fields = static_cast<const QzBlock*>(b->handle);
  nexa::VRefPtr<nexa::DBQzBag> definition = nexa::DBQzBag::New();
  if (!fields || !DescribePluginTable(name, *fields, *definition->AddElement("table"))) {
    b->error = kStructureNoMemory;
    return;
  }
  const bool nameTaken = engine->FindTable(name) != 0;
  nexa::DBQzImportOptions options;  // the first error stops it; names are checked
  if (nameTaken || nexa::DBQzImportDefinition(*engine, *definition, options, nullptr) != nexa::VE_OK) {
    // A table whose fields were refused is not left half made.
    if (const sLONG made = nameTaken ? 0 : engine->FindTable(name)) engine->DeleteTable(made, nullptr);
    b->error = kStructureRefused;
    return;
  }
  b->param1 = int16_t(engine->FindTable(name));
  // The database gives the new table its proxy and form list before the plug-in hears of it.
  if (VQzDatabase_application_impl* application = database->GetApplicationDatabase())
    application->SyncStructureChanges(false, nullptr);
  if (gTableFormsMaker)
    if (VDBQzTableProxy* table = database->GetTableProxy(b->param1)) {
      VString output, input;
      PluginFormTemplates(*b, u, output, input);
      gTableFormsMaker(table, output, input);
    }
  database->IncrementSourceCodeStamp();
  b->error = 0;
}

PluginTableFormsMaker SetPluginTableFormsMaker(PluginTableFormsMaker maker) {
  const PluginTableFormsMaker previous = gTableFormsMaker;
  gTableFormsMaker = maker;
  return previous;
}

namespace {

// The field as the structure loader names it: its UUID and name, and its table's.
nexa::VRefPtr<nexa::CDBQzField> RelatedField(const nexa::CDBQzBase& engine, int16_t table, int16_t field) {
  nexa::VRefPtr<nexa::CDBQzTable> t = table > 0 && table <= engine.CountTables() ? engine.RetainTable(table) : nullptr;
  return t && field > 0 && field <= t->CountFields() ? t->RetainField(field) : nullptr;
}

void PutFieldRef(nexa::DBQzBag& end, const char* kind, const nexa::CDBQzField& field) {
  end.SetString("kind", VString(kind));
  nexa::DBQzBag* ref = end.AddElement("field_ref");
  ref->SetString("uuid", VString(field.GetUUID().ToText().c_str()));
  ref->SetString("name", field.GetName());
  nexa::DBQzBag* tableRef = ref->AddElement("table_ref");
  tableRef->SetString("uuid", VString(field.GetTable()->GetUUID().ToText().c_str()));
  tableRef->SetString("name", field.GetTable()->GetName());
}

}  // namespace

void CreatePluginRelation(VQzDatabase* database, QzHostCallBlock* b) {
  nexa::CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  const auto source = engine ? RelatedField(*engine, int16_t(b->long1), int16_t(b->long2)) : nullptr;
  const auto destination = engine ? RelatedField(*engine, int16_t(b->long3), int16_t(b->long4)) : nullptr;
  if (!source || !destination) {
    b->error = -50;
    return;
  }
  nexa::VRefPtr<nexa::DBQzBag> definition = nexa::DBQzBag::New();
  nexa::DBQzBag* relation = definition->AddElement("relation");
  relation->SetString("name_Nto1", VString("Link"));
  relation->SetString("name_1toN", VString("Link_return"));
  relation->SetLong("state", 1);
  relation->SetString("uuid", VString(nexa::DBQzUUID::Generate().ToText().c_str()));
  PutFieldRef(*relation->AddElement("related_field"), "source", *source);
  PutFieldRef(*relation->AddElement("related_field"), "destination", *destination);
  nexa::DBQzImportOptions options;
  if (nexa::DBQzImportDefinition(*engine, *definition, options, nullptr) != nexa::VE_OK) {
    b->error = kStructureRefused;
    return;
  }
  if (VQzDatabase_application_impl* application = database->GetApplicationDatabase())
    application->SyncStructureChanges(false, nullptr);
  database->IncrementSourceCodeStamp();
  b->error = 0;
}
