// The end of an entry nested in a controller's (a list's row in its detail form, a related record
// created at entry), and what the plug-in areas of a form hear as its entry ends.
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::sLONG;

namespace {

// The table context of the record a nested entry shows: the one its runner named, else that of
// its form's table in its process.
VDBTableContext* NestedRecordTable(const saisierec& nested, VDBTableContext* named) {
  if (named) return named;
  VDBBaseContext* base = nested.GetLanguageContext() ? nested.GetLanguageContext()->GetBaseContext() : nullptr;
  return base && nested.GetTable() ? base->GetTableContext(nested.GetTable(), false) : nullptr;
}

}  // namespace

void saisierec::NotifyPluginAreas() {
  VFormContext* form = GetFormContext();
  if (!form || form->IsList() || !form->GetFormDefinition()) return;
  form->NotifyPluginAreas(pluginAreaState);
}

bool saisierec::EndNestedEntry() {
  saisierec* nested = nestedEntry;
  if (!nested) return true;
  // Areas that keep their content in a field write it while the record is still current.
  ++deliveryDepth;
  nested->NotifyPluginAreas();
  --deliveryDepth;
  SettleEnteredRecord(NestedRecordTable(*nested, nestedTable), !nested->finished || nested->cancelled,
                      nested->GetEditedRecord() == -3);
  return true;
}

void SettleEnteredRecord(VDBTableContext* table, bool cancelled, bool wasNew) {
  if (!table) return;
  if (table->IsSubTable()) {
    // Subrecords are stored with their parent's record: an accepted one stays where it was
    // entered, a new one cancelled goes again.
    if (cancelled && wasNew && table->HasCurrentRecord()) table->DeleteCurrentRecord(0);
    return;
  }
  if (cancelled) {
    table->UnloadRecord(false);
  } else if (wasNew && table->HasCurrentRecord() && !table->IsCurrentRecordNew()) {
    // Saved as the entry was accepted: the new record joins the selection it was added to.
    table->AddRecordToSelection(table->GetLoadedRecordNumber());
  }
}
