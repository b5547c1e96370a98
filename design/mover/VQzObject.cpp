#include "design/mover/VQzObject.h"

#include <algorithm>
#include <cstring>

#include "database/VQzDatabase.h"
#include "design/VComment.h"
#include "design/mover/MoverNaming.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzFilter.h"
#include "design/mover/VQzFolder.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VQzList.h"
#include "design/mover/VQzPict.h"
#include "design/mover/VQzSTRSharp.h"
#include "design/mover/VQzTable.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzStringLists.h"
#include "resources/VStyleSheetManager_resource.h"

using namespace nexa;

const char* const kMoverKindList = "private-toolbox-list";
const char* const kMoverKindStyleSheet = "private-toolbox-stylesheet";
const char* const kMoverKindFilter = "private-toolbox-filter";
const char* const kMoverKindFormat = "private-toolbox-format";
const char* const kMoverKindPicture = "private-toolbox-picture";
const char* const kMoverKindPictureFile = "picture-file";
const char* const kMoverKindMenuBar = "private-toolbox-menubar";
const char* const kMoverKindTip = "private-toolbox-tip";
const char* const kMoverKindForm = "private-editor-form";
const char* const kMoverKindProjectMethod = "private-editor-method";
const char* const kMoverKindTable = "private-editor-structure";
const char* const kMoverKindFolder = "private-folder";
const char* const kMoverKindMethod = "private-method";
const char* const kMoverKindTrigger = "private-trigger";
const char* const kMoverKindField = "private-field";
const char* const kMoverKindStrings = "private-strings";
const char* const kMoverBagFlavour = "private-mover-bag";

VString MoverIdentifier(const char* suffix) {
  VString out("com.qz.");
  out.AppendString(VString(suffix));
  return out;
}

// --- the list ---

VQzObjectList::~VQzObjectList() = default;

VQzObject* VQzObjectList::Find(const VQzObject& object) const {
  for (VQzObject* o : fObjects)
    if (o && o->IsEqual(object)) return o;
  return nullptr;
}

VQzObject* VQzObjectList::AddUnique(VQzObject* object) {
  if (!object) return nullptr;
  if (VQzObject* held = Find(*object)) {
    if (held != object) delete object;
    return held;
  }
  fObjects.push_back(object);
  return object;
}

bool VQzObjectList::Remove(const VQzObject* object) {
  auto it = std::find(fObjects.begin(), fObjects.end(), object);
  if (it == fObjects.end()) return false;
  fObjects.erase(it);
  return true;
}

void VQzObjectList::DeleteAll() {
  std::vector<VQzObject*> objects;
  objects.swap(fObjects);
  for (VQzObject* o : objects) delete o;
}

// --- the object ---

VQzObject::VQzObject(VQzDatabase* database, sLONG id, const char* kindSuffix)
    : fKind(MoverIdentifier(kindSuffix)), fID(id), fDatabase(database), fSourceID(id) {}

VQzObject::~VQzObject() = default;

VQzObjectList& VQzObject::MakeDependencies(bool empty) {
  if (!fDependencies) fDependencies = std::make_unique<VQzObjectList>();
  else if (empty) fDependencies->Clear();
  return *fDependencies;
}

VError VQzObject::SaveToBag(VValueBag& bag) {
  if (fName.IsEmpty()) GetLocalizedStringOrDefault(fName, VString("MoverUntitledObject"), "Untitled");
  bag.SetString(VString("kind"), fKind);
  bag.SetLong(VString("id"), fID);
  bag.SetLong(VString("attributes"), sLONG(fAttributes));
  bag.SetString(VString("name"), fName);
  if (!fParentName.IsEmpty()) bag.SetString(VString("parentName"), fParentName);
  if (HasDependencies() && !fDependencies) CollectDependencies();
  if (fDependencies) {
    // The array is written even when empty: a reader then knows there is nothing to collect.
    VBagArray* array = new VBagArray();
    for (VQzObject* dependency : *fDependencies) {
      VValueBag* child = new VValueBag();
      dependency->SaveToBag(*child);
      array->AddTail(child);
      child->Release();
    }
    bag.SetElements(VString("dependencies"), array);
    array->Release();
  }
  return VE_OK;
}

void VQzObject::LoadFromBag(const VValueBag& bag) {
  bag.GetString(VString("kind"), fKind);
  if (bag.GetLong(VString("id"), fID)) fSourceID = fID;
  sLONG attributes = 0;
  if (bag.GetLong(VString("attributes"), attributes)) fAttributes = uLONG(attributes);
  if (bag.GetString(VString("name"), fName)) fSourceName = fName;
  bag.GetString(VString("parentName"), fParentName);
  const VBagArray* array = bag.GetElements(VString("dependencies"));
  if (!array || array->GetCount() < 1 || fDependencies) return;
  MakeDependencies(false);
  for (VIndex i = 1; i <= array->GetCount(); ++i) {
    const VValueBag* child = array->GetNth(i);
    VString kind;
    if (!child || !child->GetString(VString("kind"), kind)) {
      // Dropped, the object would be pasted with references to nothing.
      fDamaged = true;
      continue;
    }
    VQzObject* object = CreateObject(kind, nullptr, 0);
    if (!object) {  // a kind of a newer program: passed over
      ReportMoverProblem(VString(("The pasted objects depend on one of an unknown kind (" + kind.ToUTF8() + "): it is left out.").c_str()));
      continue;
    }
    object->LoadFromBag(*child);
    if (IsFolder()) object->fFolder = this;
    if (IsTable() && object->IsTrigger()) object->fOwner = this;
    AddDependency(object);
  }
}

bool VQzObject::IsDataReadable() const {
  VValueBag bag;
  return !fData || DataToBag(*fData, bag);
}

bool VQzObject::IsEqual(const VQzObject& other) const {
  return fKind == other.fKind && fDatabase == other.fDatabase && fID == other.fID && fName == other.fName;
}

void VQzObject::GetActionName(VString& out) const { GetMoverActionName(fAction, out); }

bool VQzObject::WriteComment(OsType type, sLONG id, VStream& stream) const {
  if (!fDatabase) return false;
  VRefPtr<VComment> comment = VCommentManager::CreateComment(*fDatabase, type, id, true);
  if (!comment) return false;
  VString text;
  comment->GetText(text, VComment::kMultiStyleText);
  stream.PutLong(sLONG(type));
  stream.PutLong(sLONG(text.GetLength() * 2));
  if (text.GetLength() > 0) stream.PutData(text.GetCPointer(), VSize(text.GetLength()) * 2);
  return true;
}

bool VQzObject::ReadComment(VStream& stream, OsType type, sLONG id) const {
  const sLONG8 start = stream.GetPos();
  sLONG blockType = 0, count = 0;
  if (stream.GetRemaining() < 8 || stream.GetLong(blockType) != VE_OK || stream.GetLong(count) != VE_OK ||
      OsType(blockType) != type) {
    // Not a comment block: whatever follows is left to the next reader.
    stream.SetPos(start);
    return false;
  }
  if (count < 1) return false;  // an empty comment: its block is read, nothing is stored
  if (count > stream.GetRemaining() || (count & 1)) {
    stream.SetPos(start);
    return false;
  }
  std::u16string units(size_t(count / 2), u'\0');
  if (stream.GetData(units.data(), VSize(count)) != VE_OK) return false;
  VRefPtr<VComment> comment = fDatabase ? VCommentManager::CreateComment(*fDatabase, type, id, false) : nullptr;
  if (!comment) return false;
  comment->SetText(VString(units.data(), sLONG(units.size())), VComment::kMultiStyleText);
  return comment->Save();
}

void VQzObject::AddDependency(VQzObject*& ioObject) {
  if (!ioObject) return;
  VQzObjectList* all = GetMoverAllObjects();
  // A root that is also a dependency (a form copied with its own choice list) is one object:
  // else only one of the two would receive the data and the other keep the source's number.
  VQzObject* root = GetMoverSelection() ? GetMoverSelection()->Find(*ioObject) : nullptr;
  if (root && root != this) {
    if (root != ioObject) delete ioObject;
    ioObject = root;
  } else if (all) {
    if (VQzObject* held = all->Find(*ioObject)) {
      if (held != ioObject) delete ioObject;
      ioObject = held;
    } else {
      all->Append(ioObject);
    }
  } else {
    fOwned.emplace_back(ioObject);
  }
  MakeDependencies(false).Append(ioObject);
}

VQzObject* VQzObject::AddCollected(VQzObject* object) {
  if (!object) return nullptr;
  if (VQzObject* held = MakeDependencies(false).Find(*object)) {
    delete object;
    return held;
  }
  AddDependency(object);
  return object;
}

bool VQzObject::IsKnownStyleSheet() const {
  VStyleSheetManager_resource* manager = fDatabase ? fDatabase->GetStyleSheetManager() : nullptr;
  return manager && manager->FindStyleSheetById(fID) != nullptr;
}

// --- tree operations ---

VQzObject* CreateObject(const VString& kind, VQzDatabase* database, sLONG id) {
  if (!database) database = GetMoverHostDatabase();
  auto is = [&kind](const char* suffix) { return kind == MoverIdentifier(suffix); };
  if (is(kMoverKindProjectMethod)) return new VQzProjectMethod(database, id);
  if (is(kMoverKindMethod)) return new VQzMethod(database, id);
  if (is(kMoverKindTrigger)) return new VQzTrigger(database, id);
  if (is(kMoverKindForm)) return new VQzForm(database, id);
  if (is(kMoverKindTable)) return new VQzTable(database, id);
  if (is(kMoverKindField)) return new VQzField(database, 0, id);
  if (is(kMoverKindList)) return new VQzList(database, id);
  if (is(kMoverKindMenuBar)) return new VQzMBar(database, id);
  if (is(kMoverKindFilter)) return new VQzFilter(database, id, kMoverKindFilter);
  if (is(kMoverKindFormat)) return new VQzFormat(database, id);
  if (is(kMoverKindStyleSheet)) return new VQzStyleSheet(database, id);
  if (is(kMoverKindTip)) return new VQzTip(database, id);
  if (is(kMoverKindPicture)) return new VQzPict(database, id, 5);
  if (is(kMoverKindPictureFile)) return new VQzPict(database, VString());
  if (is(kMoverKindFolder)) return new VQzFolder(database, id);
  if (is(kMoverKindStrings)) return new VQzSTRSharp(database, id);
  return nullptr;
}

namespace {

// Depth first, in list order; the visitor answers false to stop.
bool Walk(const VQzObjectList& list, const std::function<bool(VQzObject&)>& visit) {
  for (VQzObject* object : list) {
    if (!object) continue;
    if (!visit(*object)) return false;
    if (VQzObjectList* dependencies = object->GetDependencies())
      if (!Walk(*dependencies, visit)) return false;
  }
  return true;
}

}  // namespace

VQzObject* FindInTree(const VQzObjectList& list, const VString& kind, const VString& name, sLONG id,
                      const VQzObject* stop) {
  VQzObject* found = nullptr;
  Walk(list, [&](VQzObject& o) {
    if (&o == stop) return false;
    if (o.fKind == kind && o.fID == id && o.fName.EqualToString(name, false)) {
      found = &o;
      return false;
    }
    return true;
  });
  return found;
}

bool AnyExistsIn(VQzDatabase* database, const VQzObjectList& list) {
  for (VQzObject* object : list) {
    if (!object) continue;
    // Methods, triggers and fields are always copied under numbers of the target's (or found by
    // name): a number they share with the target is no conflict to ask about.
    const bool asked = !object->IsMethod() && !object->IsTrigger() && !object->IsField();
    if (asked && object->ExistsIn(database)) return true;
    if (object->CanHaveDependencies() && object->GetDependencies() && AnyExistsIn(database, *object->GetDependencies()))
      return true;
  }
  return false;
}

sLONG CountOfKind(const VQzObjectList& list, const VString& kind, bool recursive) {
  sLONG count = 0;
  for (VQzObject* object : list) {
    if (!object) continue;
    if (object->fKind == kind) ++count;
    if (recursive && object->GetDependencies()) count += CountOfKind(*object->GetDependencies(), kind, true);
  }
  return count;
}

sLONG CountAll(const VQzObjectList& list) {
  sLONG count = 0;
  Walk(list, [&count](VQzObject&) {
    ++count;
    return true;
  });
  return count;
}

void CollectKinds(const VQzObjectList& list, std::vector<VString>& out) {
  Walk(list, [&out](VQzObject& o) {
    auto same = [&o](const VString& k) { return k.EqualToString(o.fKind, false); };
    if (std::none_of(out.begin(), out.end(), same)) out.push_back(o.fKind);
    return true;
  });
}

bool TreeHoldsFolders(const VQzObjectList& list) {
  bool found = false;
  Walk(list, [&found](VQzObject& o) {
    found = o.IsFolder();
    return !found;
  });
  return found;
}

namespace {

void FileIntoFolder(const VQzObjectList& list, VQzObject* target) {
  for (VQzObject* object : list) {
    if (!object || !object->IsFolderItem()) continue;
    if (!object->fFolder) object->fFolder = target;
    if (object->GetDependencies()) FileIntoFolder(*object->GetDependencies(), target);
  }
}

}  // namespace

void SetDropTarget(const VQzObjectList& list, VQzObject* target) {
  if (!target) return;
  if (target->IsTable()) {
    for (VQzObject* object : list)
      if (object && object->IsForm()) object->fOwner = target;
  } else if (target->IsFolder()) {
    FileIntoFolder(list, target);
  }
}

void SetDependencyActions(const VQzObjectList& list, VQzObject* parent) {
  for (VQzObject* object : list) {
    if (!object) continue;
    if (parent) object->fAction = (object->IsMethod() || object->IsField()) ? kMoverCopy : kMoverSkip;
    if (object->GetDependencies()) SetDependencyActions(*object->GetDependencies(), object);
  }
}

void DefaultAction(VQzObject& object) {
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  VDBMoverPrefs defaults(nullptr);
  if (!prefs) prefs = &defaults;
  if (object.IsList()) object.fAction = prefs->fLists;
  else if (object.IsStyleSheet()) object.fAction = prefs->fStyleSheets;
  else if (object.IsFilter()) object.fAction = prefs->fFilters;
  else if (object.IsPicture()) object.fAction = prefs->fPictures;
  else if (object.IsTip()) object.fAction = prefs->fTips;
  else if (object.IsMenuBar()) object.fAction = prefs->fMenuBars;
  else if (object.IsTable()) object.fAction = prefs->fTables;
  else if (object.IsMethod() || object.IsFolder() || object.IsField()) object.fAction = kMoverCopy;
  else object.fAction = kMoverUseExisting;
}

void AssignDefaultActions(VQzDatabase* target, const VQzObjectList& roots, VQzObjectList& outFlat, bool defaultsOnly) {
  for (VQzObject* object : roots) {
    if (!object) continue;
    if (!outFlat.Find(*object)) {
      if (object->IsTrigger()) {
        // It comes only with a table copied here; a table already there keeps its own.
        const bool tableCopied = object->fOwner && object->fOwner->IsTable() && object->fOwner->fAction == kMoverCopy;
        object->fAction = tableCopied ? kMoverCopy : kMoverSkip;
      } else if (object->IsMethod() || object->IsField()) {
        object->fAction = kMoverCopy;
      } else {
        if (!defaultsOnly && object->ExistsIn(target)) object->fAction = kMoverUseExisting;
        else DefaultAction(*object);
        if (!object->IsFolder()) outFlat.Append(object);
      }
    }
    if (object->CanHaveDependencies() && object->GetDependencies())
      AssignDefaultActions(target, *object->GetDependencies(), outFlat, defaultsOnly);
  }
}

// --- names ---

VString MakeUniqueObjectName(const VString& base, sLONG number, sLONG width, sLONG maximum,
                             const std::function<bool(const VString&)>& isFree) {
  // The counter cannot run forever: past the 32-bit range nothing more is tried.
  for (sLONG8 counter = number; counter <= INT32_MAX; ++counter) {
    VString candidate(base);
    AppendPaddedNumber(width, sLONG(counter), candidate, maximum);
    if (isFree(candidate)) return candidate;
  }
  return VString();
}

VString MakeUniqueObjectName(const VString& name, sLONG maximum, const std::function<bool(const VString&)>& isFree) {
  if (isFree(name)) return name;
  VString base;
  sLONG width = 0;
  const sLONG number = SplitTrailingNumber(name, base, &width);
  return MakeUniqueObjectName(base, number, width, maximum, isFree);
}

// --- stream helpers ---

void WriteMoverName(const VString& name, uBYTE* out32) {
  std::memset(out32, 0, 32);
  VStringToMacString(name, out32, 32);
}

VString ReadMoverName(const uBYTE* in32) {
  VString out;
  const sLONG length = std::min<sLONG>(in32[0], 31);
  MacStringToVString(in32 + 1, length, out);
  return out;
}

std::unique_ptr<MoverData> BagToData(const VValueBag& bag) {
  VPtrStream stream;
  stream.OpenWriting();
  if (bag.WriteToStream(&stream) != VE_OK) return nullptr;
  stream.CloseWriting();
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  return std::make_unique<MoverData>(p, p + stream.GetDataSize());
}

bool DataToBag(const MoverData& data, VValueBag& out) {
  if (data.empty()) return false;
  VConstPtrStream stream(data.data(), data.size());
  stream.OpenReading();
  const bool ok = out.ReadFromStream(&stream) == VE_OK && stream.GetLastError() == VE_OK;
  stream.CloseReading();
  return ok;
}
