#include "design/mover/VDBMover.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/VExplorer.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/mover/VDBMoverDelegate.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VQzPict.h"
#include "design/mover/VQzTable.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

struct MoverState {
  VQzDatabase* host = nullptr;
  std::unique_ptr<VQzObjectList> selection;
  std::unique_ptr<VQzObjectList> allObjects;
  bool withDependencies = true;
  bool promise = false;
  bool cancelled = false;
  sLONG version = 0x1900;
  MoverDialogRunner dialog = nullptr;
  MoverConfirmer confirmer = nullptr;
  MoverMessenger messenger = nullptr;
  MoverLibraryFinder libraryFinder = nullptr;
  bool formEditorHooks = false;
  // Pastes under way: replaced originals wait for the end of the outermost.
  int pasting = 0;
};

MoverState& State() {
  static MoverState state;
  return state;
}

void EmptyLists() {
  MoverState& s = State();
  if (!s.selection) s.selection = std::make_unique<VQzObjectList>();
  if (!s.allObjects) s.allObjects = std::make_unique<VQzObjectList>();
  s.selection->DeleteAll();
  s.allObjects->DeleteAll();
}

ScrapKind Code(const VString& identifier) { return VScrapKindManager::Get()->GetCode(identifier); }

VString BagFlavour() { return MoverIdentifier(kMoverBagFlavour); }

// Switches the with-dependencies switch off for a scope.
class StWithoutDependencies {
 public:
  StWithoutDependencies() : fWas(GetMoverWithDependencies()) { SetMoverWithDependencies(false); }
  ~StWithoutDependencies() { SetMoverWithDependencies(fWas); }
  StWithoutDependencies(const StWithoutDependencies&) = delete;
  StWithoutDependencies& operator=(const StWithoutDependencies&) = delete;

 private:
  bool fWas;
};

// A paste under way for a scope.
class StPasting {
 public:
  StPasting() { ++State().pasting; }
  ~StPasting() { --State().pasting; }
  StPasting(const StPasting&) = delete;
  StPasting& operator=(const StPasting&) = delete;
};

}  // namespace

void InitMover(VQzDatabase* host) {
  MoverState& s = State();
  s.host = host;
  if (!s.dialog) s.dialog = RunMoverDialog;
  EmptyLists();
  if (!GetMoverPrefs()) CreateMoverPrefs(host);
}

void ReleaseMover() {
  MoverState& s = State();
  if (s.selection) s.selection->DeleteAll();
  if (s.allObjects) s.allObjects->DeleteAll();
  s.selection.reset();
  s.allObjects.reset();
  DeleteMoverPrefs();
  CloseMoveLog();
  if (s.formEditorHooks) SetLayoutScrapHooks(LayoutScrapHooks());
  s.formEditorHooks = false;
  s.host = nullptr;
}

VQzDatabase* GetMoverHostDatabase() { return State().host; }
VQzObjectList* GetMoverSelection() { return State().selection.get(); }
VQzObjectList* GetMoverAllObjects() { return State().allObjects.get(); }
bool GetMoverWithDependencies() { return State().withDependencies; }
void SetMoverWithDependencies(bool on) { State().withDependencies = on; }

bool TakeCancelledFlag() {
  const bool was = State().cancelled;
  State().cancelled = false;
  return was;
}

void SetMoverCancelled(bool cancelled) { State().cancelled = cancelled; }
sLONG GetMoverApplicationVersion() { return State().version; }
void SetMoverApplicationVersion(sLONG version) { State().version = version; }
sLONG GetMoverSystemID() { return sLONG(::getpid()); }
void SetMoverDialogRunner(MoverDialogRunner runner) { State().dialog = runner; }
void SetMoverConfirmer(MoverConfirmer confirmer) { State().confirmer = confirmer; }
void SetMoverMessenger(MoverMessenger messenger) { State().messenger = messenger; }

void ReportMoverProblem(const VString& message) {
  if (State().messenger) {
    State().messenger(message);
    return;
  }
  std::printf("%s\n", message.ToUTF8().c_str());
  std::fflush(stdout);
}

// --- the header ---

bool IsSupportedVersion(const VValueBag& header) {
  sLONG version = 0;
  header.GetLong(VString("application_version"), version);
  return ((uLONG(version) >> 8) & 0xFF) <= ((uLONG(GetMoverApplicationVersion()) >> 8) & 0xFF);
}

VString GetMoverDatabaseUUID(VQzDatabase* database) {
  CDBQzBase* base = database ? database->GetEngineDatabase() : nullptr;
  return base ? VString(base->GetUUID().ToText().c_str()) : VString();
}

bool IsFromDatabase(VQzDatabase* database, const VValueBag& header) {
  VString text;
  if (!header.GetString(VString("source_database_uuid"), text)) return false;
  DBQzUUID uuid;
  CDBQzBase* base = database ? database->GetEngineDatabase() : nullptr;
  return base && DBQzUUID::FromText(text.ToUTF8(), uuid) && !uuid.IsNull() && uuid == base->GetUUID();
}

bool IsSameProcess(const VValueBag& header) {
  sLONG id = 0;
  header.GetLong(VString("application_system_id"), id);
  return id == GetMoverSystemID();
}

bool IsForeignTransfer(VQzDatabase* target, const VValueBag& header) {
  return !(IsFromDatabase(target, header) && IsSameProcess(header));
}

VQzDatabase* FindDatabaseByUUID(const VString& uuid) {
  VQzDatabase* host = GetMoverHostDatabase();
  if (!host || uuid.IsEmpty()) return nullptr;
  auto matches = [&uuid](VQzDatabase* d) { return GetMoverDatabaseUUID(d).EqualToString(uuid, false); };
  if (matches(host)) return host;
  for (sLONG i = 1; i <= host->CountSubDatabases(); ++i)
    if (VQzDatabase* sub = host->GetSubDatabase(i); sub && matches(sub)) return sub;
  return State().libraryFinder ? State().libraryFinder(uuid, nullptr) : nullptr;
}

void SetMoverLibraryFinder(MoverLibraryFinder finder) { State().libraryFinder = finder; }

// --- the list's scrap operations ---

void SaveListToBag(const VQzObjectList& list, VQzDatabase* source, VValueBag& bag) {
  bag.SetLong(VString("application_version"), GetMoverApplicationVersion());
  bag.SetLong(VString("application_system_id"), GetMoverSystemID());
  bag.SetString(VString("source_database_uuid"), GetMoverDatabaseUUID(source));
  if (list.IsEmpty()) return;
  VBagArray* array = new VBagArray();
  for (VQzObject* root : list) {
    VValueBag* child = new VValueBag();
    root->SaveToBag(*child);
    array->AddTail(child);
    child->Release();
  }
  bag.SetElements(VString("objects"), array);
  array->Release();
}

bool LoadListFromBag(VQzObjectList& list, const VValueBag& bag) {
  VString uuid;
  bag.GetString(VString("source_database_uuid"), uuid);
  VQzDatabase* source = FindDatabaseByUUID(uuid);
  const VBagArray* array = bag.GetElements(VString("objects"));
  if (!array) return true;
  bool ok = true;
  for (VIndex i = 1; i <= array->GetCount(); ++i) {
    const VValueBag* element = array->GetNth(i);
    VString kind;
    if (!element || !element->GetString(VString("kind"), kind)) {
      ok = false;
      continue;
    }
    VQzObject* object = CreateObject(kind, source, 0);
    if (!object) {
      ReportMoverProblem(VString(("The pasted objects include one of an unknown kind (" + kind.ToUTF8() + "): it is left out.").c_str()));
      continue;
    }
    object->LoadFromBag(*element);
    if (list.Find(*object)) {
      delete object;
      continue;
    }
    // An earlier root's dependency that is a root too becomes the root: one object for both,
    // owned by the roots' list alone.
    if (VQzObjectList* all = GetMoverAllObjects(); all && &list == GetMoverSelection())
      if (VQzObject* held = all->Find(*object)) {
        all->Remove(held);
        if (VQzObjectList* dependencies = object->GetDependencies())
          for (VQzObject* d : *dependencies) {
            if (d && d->fOwner == object) d->fOwner = held;
            if (d && d->fFolder == object) d->fFolder = held;
          }
        delete object;
        object = held;
      }
    list.Append(object);
  }
  return ok;
}

namespace {

void CollectOfKind(const VQzObjectList& list, const VString& kind, std::vector<VQzObject*>& out) {
  for (VQzObject* object : list) {
    if (!object) continue;
    // A shared object (a root that is also a dependency) is written once.
    if (object->fKind == kind && std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
    if (object->GetDependencies()) CollectOfKind(*object->GetDependencies(), kind, out);
  }
}

}  // namespace

std::unique_ptr<MoverData> BuildDataOfKind(const VQzObjectList& list, const VString& kind) {
  std::vector<VQzObject*> objects;
  CollectOfKind(list, kind, objects);
  VPtrStream stream;
  stream.OpenWriting();
  stream.PutLong(sLONG(objects.size()));
  for (VQzObject* object : objects) {
    std::unique_ptr<MoverData> data = object->ExportData();
    if (!data) continue;
    VValueBag record;
    record.SetLong(VString("id"), object->fID);
    record.SetString(VString("name"), object->fName);
    record.SetLong(VString("size"), sLONG(data->size()));
    record.WriteToStream(&stream);
    if (!data->empty()) stream.PutData(data->data(), data->size());
  }
  stream.CloseWriting();
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  return std::make_unique<MoverData>(p, p + stream.GetDataSize());
}

bool PutDataOfKind(const VQzObjectList& list, const VString& kind, VScrap& scrap) {
  std::unique_ptr<MoverData> data = BuildDataOfKind(list, kind);
  return data && scrap.PutData(Code(kind), data->data(), data->size());
}

void PutAllData(const VQzObjectList& list, VScrap& scrap) {
  std::vector<VString> kinds;
  CollectKinds(list, kinds);
  for (const VString& kind : kinds) PutDataOfKind(list, kind, scrap);
}

bool LoadDataOfKind(const VQzObjectList& list, const VString& kind, const MoverData& bytes) {
  VConstPtrStream stream(bytes.data(), bytes.size());
  stream.OpenReading();
  if (stream.GetRemaining() < 4) return false;
  const sLONG count = stream.GetLong();
  if (count < 0) return false;
  // Read every record before anything is attached: a damaged stream attaches nothing.
  std::vector<std::pair<VQzObject*, std::unique_ptr<MoverData>>> found;
  for (sLONG i = 0; i < count && stream.GetRemaining() > 0; ++i) {
    VValueBag record;
    if (record.ReadFromStream(&stream) != VE_OK || stream.GetLastError() != VE_OK) return false;
    sLONG id = 0, size = -1;
    VString name;
    record.GetLong(VString("id"), id);
    record.GetString(VString("name"), name);
    if (!record.GetLong(VString("size"), size) || size < 0 || sLONG8(size) > stream.GetRemaining()) return false;
    auto data = std::make_unique<MoverData>(size_t(size));
    if (size > 0 && stream.GetData(data->data(), VSize(size)) != VE_OK) return false;
    if (size == 0) continue;
    VQzObject* object = FindInTree(list, kind, name, id);
    if (object) found.emplace_back(object, std::move(data));
  }
  if (stream.GetRemaining() > 0) return false;  // more bytes than the records say
  // Two records for one shared object: the later data wins.
  for (auto& [object, data] : found) object->fData = std::move(data);
  return true;
}

bool LoadData(const VQzObjectList& list, VScrap& scrap) {
  std::vector<VString> kinds;
  CollectKinds(list, kinds);
  bool ok = true;
  for (const VString& kind : kinds) {
    std::vector<uBYTE> bytes;
    if (!scrap.GetData(Code(kind), bytes)) continue;
    if (!LoadDataOfKind(list, kind, bytes)) ok = false;
  }
  return ok;
}

bool ReadHeader(VScrap& scrap, VValueBag& out) {
  std::vector<uBYTE> bytes;
  if (!scrap.GetData(Code(BagFlavour()), bytes)) return false;
  if (bytes.empty() || !DataToBag(bytes, out)) {
    ReportMoverProblem(VString("The clipboard's design objects cannot be read: nothing was pasted."));
    return false;
  }
  return true;
}

// --- copy ---

void AddSelectedObject(const VString& kind, VQzDatabase* database, sLONG id, VString& ioText, bool several, VScrap& scrap) {
  (void)scrap;
  VQzObject* object = CreateObject(kind, database, id);
  if (!object) return;
  State().selection->Append(object);
  const sLONG before = ioText.GetLength();
  if (object->IsProjectMethod() || object->IsList() || object->IsStyleSheet() || object->IsFilter() ||
      object->IsMenuBar() || object->IsTip() || object->IsFolder()) {
    ioText.AppendString(object->fName);
  } else if (object->IsTable()) {
    ioText.AppendString(VString(("[" + object->fName.ToUTF8() + "]").c_str()));
  } else if (object->IsForm()) {
    auto* form = static_cast<VQzForm*>(object);
    VString table = form->GetTableName();
    if (!table.IsEmpty()) ioText.AppendString(VString(("[" + table.ToUTF8() + "];").c_str()));
    ioText.AppendString(VString(("\"" + object->fName.ToUTF8() + "\"").c_str()));
  }
  if (several && ioText.GetLength() > before) ioText.AppendUniChar(10);
}

void FinishScrap(VQzDatabase* source, const VString& text, VScrap& scrap) {
  if (!text.IsEmpty()) scrap.PutText(text, 2);
  VValueBag header;
  SaveListToBag(*State().selection, source, header);
  if (std::unique_ptr<MoverData> data = BagToData(header))
    scrap.PutData(Code(BagFlavour()), data->data(), data->size());
  PutAllData(*State().selection, scrap);
}

void CopyObjectsToScrap(const VString& kind, VQzDatabase* source, const std::vector<sLONG>& ids, VScrap* scrap) {
  if (ids.empty()) return;
  CopyMixedObjectsToScrap(std::vector<VQzDatabase*>(ids.size(), source), std::vector<VString>(ids.size(), kind), ids, scrap);
}

// --- paste ---

namespace {

// Every object of the tree, each once, in the order met (depth first).
void CollectTree(const VQzObjectList& list, std::vector<VQzObject*>& out) {
  for (VQzObject* object : list) {
    if (!object || std::find(out.begin(), out.end(), object) != out.end()) continue;
    out.push_back(object);
    if (object->GetDependencies()) CollectTree(*object->GetDependencies(), out);
  }
}

// The first object whose description or content cannot be read; null when all can. Checked
// before anything is imported: a damaged object refuses the whole paste.
VQzObject* FindDamaged(const VQzObjectList& list) {
  std::vector<VQzObject*> all;
  CollectTree(list, all);
  for (VQzObject* object : all)
    if (object->fDamaged || !object->IsDataReadable()) return object;
  return nullptr;
}

// Users before what they use (depth first, post order reversed): whether an object is kept is
// known before anything it uses could go.
void OrderUsersFirst(VQzObject* object, std::unordered_set<VQzObject*>& seen, std::vector<VQzObject*>& order) {
  if (!object || !seen.insert(object).second) return;
  if (object->GetDependencies())
    for (VQzObject* dependency : *object->GetDependencies()) OrderUsersFirst(dependency, seen, order);
  order.push_back(object);
}

// A refused paste takes back what it had put into the target. What stays (a table, an object
// that replaced the target's own, one that cannot be removed) keeps what it uses: a form kept
// must not point at a list taken back. The names kept are given, each with why.
std::string WithdrawImported(const VQzObjectList& list, VQzDatabase* target) {
  std::unordered_set<VQzObject*> seen;
  std::vector<VQzObject*> order;
  for (VQzObject* root : list) OrderUsersFirst(root, seen, order);
  std::reverse(order.begin(), order.end());
  std::map<const VQzObject*, const VQzObject*> usedBy;
  const auto keep = [&usedBy](const VQzObject& object) {
    // A folder only holds its members; it uses none of them.
    if (object.IsFolder() || !object.GetDependencies()) return;
    for (VQzObject* dependency : *object.GetDependencies())
      if (dependency) usedBy.emplace(dependency, &object);
  };
  std::string kept;
  for (VQzObject* each : order) {
    VQzObject& object = *each;
    if (!object.fImported || object.fDatabase != target) continue;
    // Fields are the target's own, by name; a trigger is its table's, which stays.
    if (object.IsField() || object.IsTrigger()) {
      keep(object);
      continue;
    }
    const auto user = usedBy.find(&object);
    // A replace written over its original puts that back; one whose original is still there is
    // taken back like a copy.
    bool restoreFailed = false;
    if (user == usedBy.end() && object.fRestoreReplaced) {
      if (object.fRestoreReplaced()) {
        object.fImported = false;
        object.fRestoreReplaced = nullptr;
        object.fRemoveReplaced = nullptr;
        continue;
      }
      restoreFailed = true;
    }
    const bool besideOriginal = object.fRemoveReplaced && !object.fRestoreReplaced;
    if (user == usedBy.end() && (object.fAction == kMoverCopy || besideOriginal) && object.Withdraw(target)) {
      object.fImported = false;
      object.fRemoveReplaced = nullptr;
      continue;
    }
    // A replacement that stays stands: two objects of one name would be left otherwise. An
    // original that could not be put back keeps its copy aside: it may be the only one left.
    if (object.fRemoveReplaced && !restoreFailed) object.fRemoveReplaced();
    object.fRemoveReplaced = nullptr;
    object.fRestoreReplaced = nullptr;
    std::string why = "it cannot be taken back";
    if (user != usedBy.end()) why = user->second->fName.ToUTF8() + ", which stays, uses it";
    else if (restoreFailed) why = "its original could not be put back and is kept aside beside it";
    else if (object.fAction == kMoverReplace) why = "it replaced the target's own";
    kept += (kept.empty() ? "" : ", ") + object.fName.ToUTF8() + " (" + why + ")";
    keep(object);
  }
  return kept;
}

// Once the whole paste went in, the originals that replaces stored their objects beside go. The
// names of those that could not be removed are given.
std::string RemoveReplacedOriginals(const VQzObjectList& list) {
  std::vector<VQzObject*> all;
  CollectTree(list, all);
  std::string failed;
  for (VQzObject* object : all) {
    object->fRestoreReplaced = nullptr;
    if (!object->fRemoveReplaced) continue;
    if (!object->fRemoveReplaced()) failed += (failed.empty() ? "" : ", ") + object->fName.ToUTF8();
    object->fRemoveReplaced = nullptr;
  }
  return failed;
}

void ReportKeptOriginals(const std::string& names) {
  if (!names.empty())
    ReportMoverProblem(VString(("The pasted objects are in, but the objects they replace could not be removed (" + names +
                                "): both are in the database.").c_str()));
}

std::string DamagedObjectMessage(const VQzObject& object, const char* outcome) {
  return "The clipboard's design objects are damaged (" + object.fName.ToUTF8() + " cannot be read): " + outcome;
}

std::string RefusedPasteMessage(const std::string& start, const std::string& kept) {
  std::string message = start + ": nothing was pasted.";
  if (!kept.empty()) message = start + ": what was pasted is taken back, except " + kept + ".";
  return message;
}

// Told to the developer, and to the move log, whose lines for the objects taken back no longer
// stand.
void ReportRefusedPaste(VQzDatabase* target, const std::string& message) {
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  if (prefs && prefs->fLog) AppendMoveLogNote(target, message);
  ReportMoverProblem(VString(message.c_str()));
}

// Header, roots and data of a scrap into the lists; false when nothing is to be imported.
bool ReadScrap(VScrap& scrap, VValueBag& header) {
  if (!ReadHeader(scrap, header)) return false;
  if (!IsSupportedVersion(header)) {
    ReportMoverProblem(VString("The clipboard's design objects come from a newer version of the program: nothing was pasted."));
    return false;
  }
  EmptyLists();
  if (!LoadListFromBag(*State().selection, header) || !LoadData(*State().selection, scrap)) {
    ReportMoverProblem(VString("The clipboard's design objects are damaged: nothing was pasted."));
    EmptyLists();
    return false;
  }
  if (VQzObject* damaged = FindDamaged(*State().selection)) {
    ReportMoverProblem(VString(DamagedObjectMessage(*damaged, "nothing was pasted.").c_str()));
    EmptyLists();
    return false;
  }
  return true;
}

}  // namespace


bool ResolveConflicts(VQzDatabase* target, const VValueBag& header, bool noDialog) {
  MoverState& s = State();
  s.cancelled = false;
  if (IsFromDatabase(target, header) && IsSameProcess(header)) {
    SetDependencyActions(*s.selection, nullptr);
    return true;
  }
  if (TreeHoldsFolders(*s.selection) && s.confirmer &&
      !s.confirmer(VString("Folders are about to be pasted with their contents. Do you want to go on?")))
    return false;
  if (!s.withDependencies) return true;
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  // Nothing conflicts: every object is copied as it was built (action 2).
  if (!(prefs && prefs->fShowDialog) && !AnyExistsIn(target, *s.selection)) return true;
  VQzObjectList flat;
  AssignDefaultActions(target, *s.selection, flat, !noDialog);
  bool result = true;
  if (!flat.IsEmpty() && !noDialog && s.dialog) {
    result = s.dialog(target, flat, header);
    s.cancelled = !result;
  }
  return result;
}

bool RemoveReplacedAfterPaste(VQzObject& object, std::function<bool()> remove) {
  if (State().pasting > 0) {
    object.fRemoveReplaced = std::move(remove);
    return true;
  }
  return remove();
}

void RestoreReplacedOnRefusal(VQzObject& object, std::function<bool()> restore) {
  if (State().pasting > 0) object.fRestoreReplaced = std::move(restore);
}

bool IsSameDatabase(VQzDatabase* target, VScrap& scrap) {
  VValueBag header;
  return ReadHeader(scrap, header) && IsFromDatabase(target, header);
}

namespace {

// Imports the object and logs it when something was done; false when a wanted copy or replace
// failed.
bool ImportLogged(VQzDatabase* target, VQzObject& object, bool withDependencies, bool same) {
  const sLONG idBefore = object.fID;
  // The name it had in the source: a new name given in the dialog counts as a rename too.
  const VString nameBefore = object.fSourceName.IsEmpty() ? object.fName : object.fSourceName;
  const bool already = object.fImported;
  object.fDatabase = target;
  const bool imported = object.Import(target, withDependencies, same);
  // Only a copy or a replace has something to fail; a skipped object is not logged, and one
  // that could not be copied is not logged as copied.
  const bool wanted = object.fAction == kMoverCopy || object.fAction == kMoverReplace;
  // An object that a pass before this one imported (a form's object method) is logged once.
  if (IsMoveLogOpen() && !already && (imported || (!wanted && object.fAction != kMoverSkip)))
    WriteMoveLogLine(object, &idBefore, &nameBefore);
  return imported || !wanted;
}

}  // namespace

bool ImportOne(VQzDatabase* target, VScrap& scrap, VQzObject& object, bool withDependencies) {
  if (!scrap.HasData(Code(BagFlavour()))) return false;
  return ImportLogged(target, object, withDependencies, IsSameDatabase(target, scrap));
}

namespace {

bool ImportKindIn(const VQzObjectList& list, VQzDatabase* target, VScrap& scrap, const VString& kind, bool withDependencies) {
  bool all = true;
  for (VQzObject* object : list) {
    if (!object) continue;
    if (object->fKind == kind) {
      all = ImportOne(target, scrap, *object, withDependencies) && all;
    } else if (object->GetDependencies()) {
      all = ImportKindIn(*object->GetDependencies(), target, scrap, kind, withDependencies) && all;
    }
  }
  return all;
}

}  // namespace

bool ImportAllOfKind(const VQzObjectList& list, VQzDatabase* target, VScrap& scrap, const VString& kind,
                     bool withDependencies) {
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  const bool log = prefs && prefs->fLog;
  if (log) OpenMoveLog(target);
  const bool all = ImportKindIn(list, target, scrap, kind, withDependencies);
  if (log) CloseMoveLog();
  return all;
}

bool ImportAll(VQzDatabase* target, VScrap& scrap) {
  VQzObjectList& selection = *State().selection;
  std::vector<VString> kinds;
  CollectKinds(selection, kinds);
  const VString folder = MoverIdentifier(kMoverKindFolder);
  const VString table = MoverIdentifier(kMoverKindTable);
  bool all = true;
  if (scrap.HasData(Code(folder))) all = ImportAllOfKind(selection, target, scrap, folder, false) && all;
  YieldToSchedulerIfDue();
  if (scrap.HasData(Code(table))) {
    all = ImportAllOfKind(selection, target, scrap, table, true) && all;
    kinds.erase(std::remove(kinds.begin(), kinds.end(), table), kinds.end());
  }
  YieldToSchedulerIfDue();
  for (const VString& kind : kinds) all = ImportAllOfKind(selection, target, scrap, kind, true) && all;
  return all;
}

void DuplicateInPlace(const VString& kind, VQzDatabase* database, const std::vector<sLONG>& ids, VQzObject* dropTarget) {
  VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  scrap->Clear();
  StWithoutDependencies without;
  CopyObjectsToScrap(kind, database, ids, scrap.Get());
  if (scrap->HasData(Code(kind))) PasteFromScrap(database, scrap.Get(), dropTarget);
}

void DuplicateIntoFolder(const VString& kind, VQzDatabase* database, sLONG id, sLONG folder) {
  std::unique_ptr<VQzObject> target(CreateObject(MoverIdentifier(kMoverKindFolder), database, folder));
  DuplicateInPlace(kind, database, {id}, target.get());
}

// --- entry points ---

namespace {

VString KindOfExplorerKind(sLONG kind) {
  switch (kind) {
    case kExplorerForm: return MoverIdentifier(kMoverKindForm);
    case kExplorerMethod: return MoverIdentifier(kMoverKindProjectMethod);
    case kExplorerTable: return MoverIdentifier(kMoverKindTable);
    case kExplorerGroup: return MoverIdentifier(kMoverKindFolder);
    default: return VString();
  }
}

}  // namespace

void InstallMoverInExplorer() {
  VExplorerMoverHooks hooks;
  hooks.copy = [](VQzDatabase* database, sLONG kind, const std::vector<sLONG>& ids) {
    CopyObjectsToScrap(KindOfExplorerKind(kind), database, ids, nullptr);
  };
  hooks.duplicate = [](VQzDatabase* database, sLONG kind, const std::vector<sLONG>& ids) {
    DuplicateInPlace(KindOfExplorerKind(kind), database, ids, nullptr);
  };
  hooks.paste = [](VQzDatabase* database) { return PasteAllFromScrap(database, nullptr, nullptr); };
  hooks.canPaste = [](sLONG kind) { return CanPasteKind(KindOfExplorerKind(kind), nullptr); };
  SetExplorerMoverHooks(hooks);
}

void CopyObject(const VString& kind, VQzDatabase* database, sLONG id, VScrap* scrap) {
  CopyObjectsToScrap(kind, database, {id}, scrap);
}

void DuplicateObject(const VString& kind, VQzDatabase* database, sLONG id) {
  DuplicateInPlace(kind, database, {id}, nullptr);
}

sLONG CopyMixedObjectsToScrap(const std::vector<VQzDatabase*>& databases, const std::vector<VString>& kinds,
                              const std::vector<sLONG>& ids, VScrap* scrap) {
  if (kinds.empty()) return 0;
  const sLONG count = sLONG(kinds.size());
  if (ids.empty() || databases.empty() || ids.size() != kinds.size() || databases.size() != kinds.size()) return count;
  if (!scrap) scrap = VScrap::GetPublicScrap();
  if (!scrap) return count;
  scrap->Clear();
  scrap->PutPID();
  EmptyLists();
  VString text;
  const bool several = ids.size() > 1;
  for (size_t i = 0; i < ids.size(); ++i) {
    AddSelectedObject(kinds[i], databases[i], ids[i], text, several, *scrap);
    YieldToSchedulerIfDue();
  }
  FinishScrap(databases[0] ? databases[0] : GetMoverHostDatabase(), text, *scrap);
  return count;
}

void DuplicateMixedInPlace(const std::vector<VQzDatabase*>& databases, const std::vector<VString>& kinds,
                           const std::vector<sLONG>& ids, VQzObject* dropTarget) {
  if (kinds.empty()) return;
  VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  scrap->Clear();
  StWithoutDependencies without;
  CopyMixedObjectsToScrap(databases, kinds, ids, scrap.Get());
  if (scrap->HasData(Code(kinds[0]))) PasteFromScrap(GetMoverHostDatabase(), scrap.Get(), dropTarget);
}

void CopyFieldsToScrap(VQzDatabase* database, const std::vector<sLONG>& tables, const std::vector<sLONG>& fields,
                       VScrap* scrap) {
  if (tables.empty()) return;
  if (!scrap) scrap = VScrap::GetPublicScrap();
  if (!scrap) return;
  scrap->Clear();
  EmptyLists();
  VString text;
  for (size_t i = 0; i < tables.size(); ++i) {
    auto* field = new VQzField(database, tables[i], i < fields.size() ? fields[i] : 0);
    State().selection->Append(field);
    text.AppendString(field->fName);
    if (i + 1 < tables.size()) text.AppendUniChar(10);
  }
  FinishScrap(database, text, *scrap);
}

bool CanPasteKind(const VString& kind, VScrap* scrap) {
  if (!scrap) scrap = VScrap::GetPublicScrap();
  if (!scrap) return false;
  std::vector<uBYTE> bytes;
  VValueBag header;
  if (!scrap->GetData(Code(BagFlavour()), bytes) || !DataToBag(bytes, header)) return false;
  return IsSupportedVersion(header) && scrap->HasData(Code(kind));
}

namespace {

bool PasteWrapped(const VString* kind, VQzDatabase* target, VScrap* scrap, VQzObject* dropTarget, bool reset) {
  if (!scrap) scrap = VScrap::GetPublicScrap();
  if (!scrap || !target) return false;
  VValueBag header;
  if (!ReadScrap(*scrap, header)) return false;
  if (!ResolveConflicts(target, header, false)) return false;
  if (dropTarget) SetDropTarget(*State().selection, dropTarget);
  bool done = false;
  {
    StPasting pasting;
    done = kind ? ImportAllOfKind(*State().selection, target, *scrap, *kind, true) : ImportAll(target, *scrap);
  }
  // All or nothing: a paste that stops halfway would leave objects that refer to what is not there.
  if (!done)
    ReportRefusedPaste(target, RefusedPasteMessage("Some of the pasted objects could not be copied",
                                                   WithdrawImported(*State().selection, target)));
  // Replaced originals go last; a paste inside another leaves them to the outer one.
  else if (State().pasting == 0)
    ReportKeptOriginals(RemoveReplacedOriginals(*State().selection));
  if (reset) EmptyLists();
  return done;
}

}  // namespace

bool PasteFromScrap(VQzDatabase* target, VScrap* scrap, VQzObject* dropTarget) {
  return PasteWrapped(nullptr, target, scrap, dropTarget, false);
}

bool PasteAllFromScrap(VQzDatabase* target, VScrap* scrap, VQzObject* dropTarget) {
  return PasteWrapped(nullptr, target, scrap, dropTarget, true);
}

bool PasteKindFromScrap(const VString& kind, VQzDatabase* target, VScrap* scrap, VQzObject* dropTarget) {
  return PasteWrapped(&kind, target, scrap, dropTarget, false);
}

bool PasteKindAndReset(const VString& kind, VQzDatabase* target, VScrap* scrap, VQzObject* dropTarget) {
  return PasteWrapped(&kind, target, scrap, dropTarget, true);
}

namespace {

bool ReadRoots(VScrap* scrap) {
  if (!scrap) return false;
  VValueBag header;
  if (!ReadHeader(*scrap, header) || !IsSupportedVersion(header)) return false;
  State().selection->DeleteAll();
  LoadListFromBag(*State().selection, header);
  return true;
}

}  // namespace

bool ListFormsInScrap(std::vector<sLONG>& outIds, std::vector<sLONG>& outTables, std::vector<VString>& outNames,
                      VScrap* scrap) {
  if (!ReadRoots(scrap)) return false;
  for (VQzObject* root : *State().selection) {
    if (!root || !root->IsForm()) continue;
    outIds.push_back(root->fID);
    outTables.push_back(static_cast<VQzForm*>(root)->fTableNumber);
    outNames.push_back(root->fName);
  }
  return !outIds.empty();
}

bool ListFieldsInScrap(std::vector<sLONG>& outTables, std::vector<sLONG>& outFields, VScrap* scrap) {
  if (!ReadRoots(scrap)) return false;
  for (VQzObject* root : *State().selection) {
    if (!root || !root->IsField()) continue;
    outTables.push_back(static_cast<VQzField*>(root)->fTableNumber);
    outFields.push_back(root->fID);
  }
  return !outTables.empty();
}

// --- the form editor's clipboard ---

namespace {

// The flavour an object library puts its identifier under (the library the objects came from).
const char* const kLibraryScrapFlavour = "com.qz.private.object.library";

// The uuid of the open library the scrap's objects came from; empty when none.
VString LibraryOfScrap(VScrap& scrap) {
  std::vector<uBYTE> bytes;
  if (!scrap.GetData(Code(VString(kLibraryScrapFlavour)), bytes)) return VString();
  return VString(std::string(bytes.begin(), bytes.end()).c_str());
}

}  // namespace

bool CopyFormDependencies(VLayoutDocument& document, VScrap& scrap, bool selectedOnly) {
  if (!document.database) return false;
  EmptyLists();
  VQzObjectList& selection = *State().selection;
  const sLONG table = document.table ? document.table->GetTableNumber() : 0;
  for (LayoutObjectIterator it(document.firstObject, selectedOnly, true, true); it.GetCurrent(); it.Advance()) {
    LayoutObject& object = *it.GetCurrent();
    // Tables and fields are the target's own where the objects are pasted: they stay by name.
    // Object methods travel in the objects' own chain, whose reader stores their code.
    CollectObjectDependencies(object, document.database, table, false, [&](VQzObject* dependency) {
      if (dependency->IsMethod()) {
        delete dependency;
        return;
      }
      dependency->fParentName = object.GetName();
      selection.AddUnique(dependency);
    });
  }
  if (selection.IsEmpty()) return false;
  VValueBag header;
  SaveListToBag(selection, document.database, header);
  std::unique_ptr<MoverData> data = BagToData(header);
  if (!data || !scrap.PutData(Code(BagFlavour()), data->data(), data->size())) return false;
  PutAllData(selection, scrap);
  return true;
}

LayoutPasteResult PasteFormDependencies(VLayoutDocument& document, LayoutObject* pasted, VScrap& scrap) {
  VQzDatabase* target = document.database;
  VValueBag header;
  if (!target || !pasted || !scrap.HasData(Code(BagFlavour())) || !ReadHeader(scrap, header))
    return LayoutPasteResult::insert;
  if (!IsSupportedVersion(header) || !IsForeignTransfer(target, header)) return LayoutPasteResult::insert;
  // The built-in library's objects come without asking.
  bool builtIn = false;
  if (const VString library = LibraryOfScrap(scrap); !library.IsEmpty() && State().libraryFinder)
    State().libraryFinder(library, &builtIn);
  EmptyLists();
  // Inserted without what they use, the objects would name lists, pictures or filters of this
  // database that are not theirs.
  if (!LoadListFromBag(*State().selection, header) || !LoadData(*State().selection, scrap)) {
    ReportMoverProblem(VString("The clipboard's design objects are damaged: the objects were not pasted."));
    EmptyLists();
    return LayoutPasteResult::refused;
  }
  if (VQzObject* damaged = FindDamaged(*State().selection)) {
    ReportMoverProblem(VString(DamagedObjectMessage(*damaged, "the objects were not pasted.").c_str()));
    EmptyLists();
    return LayoutPasteResult::refused;
  }
  if (!ResolveConflicts(target, header, builtIn)) {
    EmptyLists();
    return LayoutPasteResult::refused;
  }
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  const bool log = prefs && prefs->fLog;
  if (log) OpenMoveLog(target);
  std::vector<VQzObject*> moved;
  std::string failed;
  StPasting pasting;
  for (VQzObject* root : *State().selection) {
    if (!root) continue;
    const sLONG sourceID = root->fSourceID;
    const VString sourceName = root->fSourceName;
    root->fDatabase = target;
    if (!ImportLogged(target, *root, true, false)) {
      failed += (failed.empty() ? "" : ", ") + root->fName.ToUTF8();
      continue;
    }
    // A picture other than a library one is named by its reference, which may need rewriting
    // even under its old number.
    const bool otherPicture = root->IsPicture() && static_cast<const VQzPict*>(root)->fPictureKind != 5;
    if (root->fID != sourceID || root->fName != sourceName || otherPicture) moved.push_back(root);
  }
  if (log) CloseMoveLog();
  if (failed.empty()) {
    for (LayoutObjectIterator it(pasted, false, true, true); it.GetCurrent(); it.Advance())
      RewriteObjectReferences(*it.GetCurrent(), moved);
    if (State().pasting == 1) ReportKeptOriginals(RemoveReplacedOriginals(*State().selection));
    EmptyLists();
    return LayoutPasteResult::insert;
  }
  // Objects that kept the source's numbers would name other objects of this database; what the
  // others brought would be used by nothing.
  const std::string kept = WithdrawImported(*State().selection, target);
  EmptyLists();
  ReportRefusedPaste(target, RefusedPasteMessage("What the pasted objects use could not all be copied (" + failed + ")",
                                                 kept));
  return LayoutPasteResult::refused;
}

void InstallMoverInFormEditor() {
  LayoutScrapHooks hooks;
  hooks.addDependencies = [](VLayoutDocument& document, VScrap& scrap, bool selectedOnly) {
    CopyFormDependencies(document, scrap, selectedOnly);
  };
  // The objects are rewritten in place; the document inserts them itself.
  hooks.resolvePaste = [](VLayoutDocument& document, LayoutObject* chain, VScrap& scrap) {
    return PasteFormDependencies(document, chain, scrap);
  };
  SetLayoutScrapHooks(hooks);
  State().formEditorHooks = true;
}
