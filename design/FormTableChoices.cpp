#include "design/FormTableChoices.h"

#include <algorithm>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "design/VLayoutDocument.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

// Language types objects cannot show.
constexpr uBYTE kSubtableType = 7, kBlobType = 30;

bool Showable(const VDBQzTableProxy* table, sLONG field) {
  if (table->IsFieldSlotEmpty(field)) return false;
  const VDBQzTableProxy::FieldSlot* slot = table->GetSlot(field);
  return slot && slot->type != kSubtableType && slot->type != kBlobType;
}

template <typename Visit>
void ForEachListedTable(VQzDatabase* database, Visit visit) {
  for (sLONG n = database ? GetDatabaseFirstTableNumber(database) : 0; n > 0; n = GetNextTableNumber(database, n)) {
    VDBQzTableProxy* table = GetDatabaseTableProxy(database, n);
    if (table && !table->GetParent() && IsTableVisibleAndNotTrashed(table)) visit(n, table);
  }
}

}  // namespace

VString UntitledChoiceText() {
  VString text;
  if (!LookupIndexedString(text, 679, 3) || text.IsEmpty()) text = VString("Untitled");
  return text;
}

std::vector<FormTableChoice> FormTableChoices(const VLayoutDocument& document) {
  std::vector<FormTableChoice> choices;
  if (document.table) {
    VString reference;
    GetTableReferenceText(document.table, reference);
    choices.push_back({0, reference});
  }
  ForEachListedTable(document.database, [&](sLONG n, VDBQzTableProxy* table) {
    VString name;
    GetTableName(table, name);
    choices.push_back({n, name});
  });
  return choices;
}

sLONG FormTableOfText(const VLayoutDocument& document, const VString& text) {
  if (text.IsEmpty()) return -1;
  for (const FormTableChoice& c : FormTableChoices(document))
    if (c.text == text) return c.table;
  return -1;
}

bool HasShowableField(const VDBQzTableProxy* table) { return FirstShowableField(table) != 0; }

sLONG FirstShowableField(const VDBQzTableProxy* table) {
  for (sLONG f = 1; table && f <= table->CountSlots(); ++f)
    if (Showable(table, f)) return f;
  return 0;
}

std::vector<FormTableChoice> SubformSourceChoices(const VLayoutDocument& document) {
  std::vector<FormTableChoice> sources;
  VDBQzTableProxy* own = document.table;
  for (sLONG f = own ? own->GetFirstFieldNumber() : 0; f > 0; f = own->GetNextFieldNumber(sWORD(f)))
    if (IsSubtableField(own, f)) {
      VString reference;
      GetFieldReferenceText(own, f, reference);
      sources.push_back({f, reference});
    }
  ForEachListedTable(document.database, [&](sLONG n, VDBQzTableProxy* table) {
    if (table == own) return;
    VString name;
    GetTableName(table, name);
    sources.push_back({-n, name});
  });
  std::stable_sort(sources.begin(), sources.end(),
                   [](const FormTableChoice& a, const FormTableChoice& b) { return a.text.CompareTo(b.text, false) == CR_SMALLER; });
  sources.insert(sources.begin(), FormTableChoice{0, UntitledChoiceText()});
  return sources;
}
