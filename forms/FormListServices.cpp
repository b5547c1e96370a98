#include "forms/VFormList.h"

#include <algorithm>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "forms/VFilterManager_resource.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/LanguageContextServices.h"

using namespace nexa;

namespace {

sLONG ReadBE(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3])); }

void WriteBE(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}

// The list of named filters and formats of the context's database (the host database's for no
// context).
VQzDatabase* FormatDatabaseOf(VDBLanguageContext* context) {
  if (!context) context = GetCurrentLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  auto* database = root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr;
  return database ? database : VQzDatabase::GetCurrentDatabase();
}

VFilterManager_resource* FilterManagerOf(VDBLanguageContext* context) {
  VQzDatabase* database = FormatDatabaseOf(context);
  return database ? database->GetFilterManager() : nullptr;
}

VString EntryName(const uBYTE* entry) {
  VString name;
  MacStringToVString(entry + 1, entry[0] < 31 ? entry[0] : 31, name);
  return name;
}

}  // namespace

bool VFormList::RecoverForms(bool claimed) {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* store = resources ? resources->GetMainContainer() : nullptr;
  if (fID == 0 || !store || store->IsReadOnly()) return claimed;
  bool changed = false;
  for (sLONG i = 1; i <= CountForms(); ++i) {
    uBYTE* entry = Entry(i);
    if (ReadBE(entry + kFormEntryKey) != 1) continue;
    // The first list that finds the lost layout 1 still stored keeps it.
    if (!claimed && store->HasResource(kResType_Form, 1)) {
      claimed = true;
      continue;
    }
    sLONG id = store->UniqueID(kResType_Form);
    // Key 1 marks a lost layout: a recovered one takes the first free key above it.
    for (std::vector<sLONG> used = store->GetResourceIDs(kResType_Form); id <= 1 || std::count(used.begin(), used.end(), id);)
      id = id <= 1 ? 2 : id + 1;
    auto* layout = new VLayoutDocument(fTable, id, id, store, false);
    layout->AddPage();
    layout->AddPage();
    std::vector<uBYTE> data;
    bool saved = layout->Save(data, false) && store->WriteResource(kResType_Form, id, data.data(), data.size()) == 0;
    layout->Release();
    if (!saved) continue;
    VString name = EntryName(entry);
    name.AppendCString("_Recover_");
    name.AppendLong(id);
    if (name.GetLength() > 31) name.Truncate(31);
    VStringToMacString(name, entry, 32);
    WriteBE(entry + kFormEntryKey, id);
    WriteBE(entry + kFormEntryMethod, 0);
    entry[221] = 0;
    changed = true;
  }
  if (changed) Save();
  return claimed;
}

void InstallFormListServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newFormList = [](VQzDatabase& database, VDBQzTableProxy* table, sLONG* outID) {
    return VFormList::New(database, table, outID);
  };
  s.loadFormList = [](VQzDatabase& database, VDBQzTableProxy* table, sLONG id) {
    return VFormList::Load(database, table, id);
  };
  s.deleteFormList = [](VFormList* list) { delete list; };
  s.countForms = [](const VFormList& list) { return list.CountForms(); };
  s.getFormAt = [](const VFormList& list, sLONG index, sLONG* outID, VString* outName) {
    return list.GetFormAt(index, outID, outName);
  };
  s.hasFormNamed = [](const VFormList& list, const VString& name) { return list.FindFormByName(name) != 0; };
  s.addForm = [](VFormList& list, sLONG id, const VString& name) { return list.AddForm(id, name); };
  s.moveForm = [](VFormList& from, VFormList& to, sLONG id, const VString* name) { return from.MoveFormTo(to, id, name); };
  s.upgradeFormListFormat = [](VFormList& list) { return list.UpgradeFormat(); };
  s.recoverForms = [](VFormList& list, bool claimed) { return list.RecoverForms(claimed); };
  s.newFilterManager = [](VQzDatabase& database) { return NewFilterManagerForDatabase(&database); };
  s.deleteFilterManager = [](VFilterManager_resource* manager) { delete manager; };
  VDBQzTableProxy::sDisposeFormList = [](VFormList* list) { delete list; };

  // "|name" in a filter or a format names an entry of the database's list.
  LanguageContextServices language = GetLanguageContextServices();
  language.countNamedFormats = [](VDBLanguageContext* context) {
    VFilterManager_resource* filters = FilterManagerOf(context);
    return filters ? filters->GetCount() : 0;
  };
  language.findNamedFormat = [](VDBLanguageContext* context, const VString& name, VString& format) {
    VFilterManager_resource* filters = FilterManagerOf(context);
    return filters && filters->GetFilterValue(name, format);
  };
  language.usesSystemSeparators = [](VDBLanguageContext* context) {
    VQzDatabase* database = FormatDatabaseOf(context);
    return database && database->UsesSystemSeparatorsInFormats();
  };
  SetLanguageContextServices(language);
}
