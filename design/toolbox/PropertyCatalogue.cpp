#include "design/toolbox/PropertyCatalogue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>

#include "design/LayoutObject.h"
#include "design/VObjectResizeKnob.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VDrawSurface.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::VString;

namespace {

constexpr uLONG Code(const char (&c)[5]) {
  return uLONG(uBYTE(c[0])) << 24 | uLONG(uBYTE(c[1])) << 16 | uLONG(uBYTE(c[2])) << 8 | uBYTE(c[3]);
}

// A resource of the host file, held for the length of a scope.
class StCatalogueResource {
 public:
  StCatalogueResource(uLONG type, sWORD id) : fFile(oldbox::GetHostResourceFile()) {
    if (!fFile) return;
    fHandle = fFile->GetResource(type, id, nullptr);
    if (!fHandle) return;
    fData = reinterpret_cast<const uBYTE*>(fFile->LockResource(fHandle));
    fSize = fData ? fFile->GetResourceSize(fHandle) : 0;
  }
  ~StCatalogueResource() {
    if (!fHandle) return;
    if (fData) fFile->UnlockResource(fHandle);
    fFile->ReleaseResource(fHandle);
  }
  StCatalogueResource(const StCatalogueResource&) = delete;
  StCatalogueResource& operator=(const StCatalogueResource&) = delete;

  bool Exists() const { return fData != nullptr; }
  const uBYTE* Data() const { return fData; }
  sLONG Size() const { return fSize; }
  // Host-order fields at an offset, 0 past the end.
  sWORD Word(sLONG at) const {
    sWORD v = 0;
    if (at >= 0 && at + 2 <= fSize) std::memcpy(&v, fData + at, 2);
    return v;
  }
  sLONG Long(sLONG at) const {
    sLONG v = 0;
    if (at >= 0 && at + 4 <= fSize) std::memcpy(&v, fData + at, 4);
    return v;
  }
  // A length-prefixed name of at most 31 characters in its 32 bytes, resolved
  // as a reference.
  VString Name(sLONG at) const {
    if (at < 0 || at + 32 > fSize || !fFile) return VString();
    uBYTE pstring[32];
    std::memcpy(pstring, fData + at, 32);
    if (pstring[0] > 31) pstring[0] = 31;
    oldbox::VStr<255> text;
    fFile->ResolveStringRef(text, pstring);
    VString out;
    OldStringToVString(text, out);
    return out;
  }

 private:
  oldbox::VResourceFile* fFile;
  oldbox::VHandle fHandle = nullptr;
  const uBYTE* fData = nullptr;
  sLONG fSize = 0;
};

sLONG BigLong(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]); }

}  // namespace

// --- themes
// --------------------------------------------------------------------------------------

bool ReadThemeList(std::vector<sWORD>& out) {
  out.clear();
  StCatalogueResource list(Code("XTH#"), 2000);
  if (!list.Exists()) return false;
  const sLONG count = std::min<sLONG>(list.Word(0), (list.Size() - 2) / 2);
  for (sLONG i = 0; i < count; ++i) out.push_back(list.Word(2 + 2 * i));
  return true;
}

bool ReadThemeDescription(sWORD themeId, PropertyCatalogueTheme& out) {
  StCatalogueResource theme(Code("XTHM"), themeId);
  if (!theme.Exists() || theme.Size() < 38) return false;
  out = PropertyCatalogueTheme();
  out.themeId = themeId;
  out.title = theme.Name(0);
  out.pictureNumber = theme.Word(32);
  out.menuId = theme.Word(34);
  // A count beyond the data reads the entries that are there.
  const sLONG count = std::min<sLONG>(theme.Word(36), (theme.Size() - 38) / 10);
  for (sLONG i = 0; i < count; ++i) {
    const sLONG at = 38 + 10 * i;
    out.entries.push_back({theme.Long(at), uLONG(theme.Long(at + 4)), theme.Word(at + 8)});
  }
  return true;
}

// --- theme locks
// ---------------------------------------------------------------------------------

namespace {

std::unique_ptr<std::vector<std::pair<sLONG, sLONG>>>& LockTable() {
  static std::unique_ptr<std::vector<std::pair<sLONG, sLONG>>> table;
  return table;
}

}  // namespace

sLONG GetThemeLockId(sLONG themeId) {
  auto& table = LockTable();
  if (!table) {
    table = std::make_unique<std::vector<std::pair<sLONG, sLONG>>>();
    StCatalogueResource locks(Code("XTV#"), 2000);
    for (sLONG at = 0; locks.Exists() && at + 8 <= locks.Size(); at += 8)
      table->emplace_back(BigLong(locks.Data() + at), BigLong(locks.Data() + at + 4));
  }
  for (const auto& [theme, lock] : *table)
    if (theme == themeId) return lock;
  return 0;
}

void ForgetThemeLockTable() { LockTable().reset(); }

// --- synonyms
// ------------------------------------------------------------------------------------

CSynonymProperties& GetSynonymProperties() {
  static CSynonymProperties synonyms;
  return synonyms;
}

void CSynonymProperties::AppendGroup(sLONG master, const uBYTE* data, sLONG size) {
  fPairs.push_back({master, kUndetermined});
  for (sLONG at = 0; data && at + 4 <= size; at += 4) fPairs.push_back({BigLong(data + at), kUndetermined});
  fPairs.push_back({-1, kUndetermined});
}

void CSynonymProperties::Load() {
  if (!fPairs.empty()) return;
  oldbox::VResourceFile* file = oldbox::GetHostResourceFile();
  if (!file) return;
  std::unique_ptr<oldbox::VArrayWord> ids(file->GetResourceIDs(Code("Xsyn")));
  if (!ids) return;
  for (sLONG n = ids->GetCount(); n >= 1; --n) {
    const sWORD id = ids->GetWord(n);
    StCatalogueResource group(Code("Xsyn"), id);
    if (group.Exists()) AppendGroup(id, group.Data(), group.Size());
  }
}

void CSynonymProperties::Reset() {
  Load();
  for (Pair& pair : fPairs) pair.state = kUndetermined;
}

sLONG CSynonymProperties::IndexOf(sLONG id) const {
  if (id <= 0) return -1;
  for (size_t i = 0; i < fPairs.size(); ++i)
    if (fPairs[i].id == id) return sLONG(i);
  return -1;
}

sLONG CSynonymProperties::GetState(sLONG id) const {
  const sLONG at = IndexOf(id);
  return at < 0 ? kUndetermined : fPairs[size_t(at)].state;
}

void CSynonymProperties::MarkApplicable(sLONG id) {
  const sLONG at = IndexOf(id);
  if (at >= 0) fPairs[size_t(at)].state = kApplies;
}

void CSynonymProperties::Resolve() {
  size_t first = 0;
  while (first < fPairs.size()) {
    size_t end = first;
    while (end < fPairs.size() && fPairs[end].id != -1) ++end;
    bool anyApplies = false;
    for (size_t i = first; i < end; ++i) anyApplies = anyApplies || fPairs[i].state == kApplies;
    if (!anyApplies && end > first) fPairs[first].state = kMasterOfNone;
    for (size_t i = first; i < end; ++i)
      if (fPairs[i].state == kUndetermined) fPairs[i].state = kNotApplying;
    first = end + 1;
  }
}

// --- object kinds
// --------------------------------------------------------------------------------

namespace {

struct KindCatalogue {
  bool loaded = false;
  sLONG tableSize = 596;
  std::array<std::unique_ptr<std::vector<bool>>, 101> kinds;
  std::array<std::unique_ptr<std::vector<bool>>, 3> listBoxParts;
  std::vector<VString> kindNames;
  std::vector<VString> listBoxPartNames;
  std::vector<VString> areaNames;
  std::vector<sLONG> areaGroupIds;
  std::vector<std::unique_ptr<std::vector<VString>>> groupLists;
  std::vector<sLONG> numberedNumbers;
  std::vector<VString> numberedNames;
  // What the layout objects answered before the load, given back at the
  // release.
  std::vector<std::pair<sLONG, std::vector<sLONG>>> previousApplicability;
};

KindCatalogue& Catalogue() {
  static KindCatalogue catalogue;
  return catalogue;
}

// The ids of 'XPRO' id, and its name; false when it is missing.
bool ReadKindResource(sWORD id, std::vector<sLONG>& ids, VString& name) {
  StCatalogueResource kind(Code("XPRO"), id);
  if (!kind.Exists()) return false;
  name = kind.Name(0);
  const sLONG count = std::min<sLONG>(kind.Word(32), (kind.Size() - 34) / 4);
  ids.clear();
  for (sLONG i = 0; i < count; ++i) ids.push_back(kind.Long(34 + 4 * i));
  return true;
}

std::unique_ptr<std::vector<bool>> MakeTable(const std::vector<sLONG>& ids, sLONG size) {
  auto table = std::make_unique<std::vector<bool>>(size_t(size), false);
  for (sLONG id : ids)
    if (id >= 0 && id < size) (*table)[size_t(id)] = true;
  return table;
}

}  // namespace

void LoadObjectKindCatalogue() {
  KindCatalogue& c = Catalogue();
  if (c.loaded) ReleaseObjectKindCatalogue();
  c.kindNames.clear();
  c.listBoxPartNames.assign(3, VString());
  c.tableSize = 596;
  std::vector<sLONG> ids;
  VString name;
  // An id past the 16-bit range names no property: it would make every kind's table as large.
  constexpr sLONG kLargestPropertyId = 0x7FFF;
  for (sLONG k = 0; k <= 100; ++k)
    if (ReadKindResource(sWORD(2000 + k), ids, name))
      for (sLONG id : ids)
        if (id <= kLargestPropertyId) c.tableSize = std::max(c.tableSize, id);
  for (sLONG k = 0; k <= 100; ++k) {
    c.kinds[size_t(k)].reset();
    if (!ReadKindResource(sWORD(2000 + k), ids, name)) continue;
    // Ids up to N itself: N is the largest id named, an index of the table.
    c.kinds[size_t(k)] = MakeTable(ids, c.tableSize + 1);
    if (k >= 1) c.kindNames.push_back(name);
    // The layout objects answer their applicability from the same lists.
    c.previousApplicability.emplace_back(
        k, GetPropertyApplicability(k) ? *GetPropertyApplicability(k) : std::vector<sLONG>());
    SetPropertyApplicability(k, ids);
  }
  for (sLONG i = 1; i <= 3; ++i) {
    c.listBoxParts[size_t(i - 1)].reset();
    if (!ReadKindResource(sWORD(2200 + i), ids, name)) continue;
    c.listBoxParts[size_t(i - 1)] = MakeTable(ids, 596);
    c.listBoxPartNames[size_t(i - 1)] = name;
  }
  // No plug-in area is described to the catalogue here: the area group holds
  // only its start.
  c.areaNames.clear();
  c.areaGroupIds = {100, -1};
  static const std::vector<std::vector<sLONG>> groups = {
      {1, 2, 3, 9}, {5, 6},           {7, 8},      {12, 13}, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
      {26, 37},     {27, 28, 29, 30}, {32, 33, 34}};
  c.groupLists.clear();
  for (std::vector<sLONG> kinds : groups) {
    kinds.push_back(-1);
    c.groupLists.push_back(MakeKindNameList(kinds.data()));
  }
  c.groupLists.push_back(MakeKindNameList(c.areaGroupIds.data()));
  // The numbered names.
  c.numberedNumbers.clear();
  c.numberedNames.clear();
  {
    StCatalogueResource names(Code("XDLN"), 128);
    const sLONG count = names.Word(0);
    std::vector<std::pair<VString, sLONG>> read;
    for (sLONG i = 0, at = 2; i < count && at + 5 <= names.Size(); ++i) {
      const sLONG number = names.Long(at);
      const sLONG length = names.Data()[at + 4];
      if (at + 5 + length > names.Size()) break;
      uBYTE pstring[256];
      std::memcpy(pstring, names.Data() + at + 4, size_t(length) + 1);
      oldbox::VStr<255> text;
      text.FromPString(pstring, oldbox::kCharSetMac);
      VString converted;
      OldStringToVString(text, converted);
      read.emplace_back(converted, number);
      at += 5 + length;
    }
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    c.numberedNumbers.push_back(-2);
    c.numberedNames.push_back(VString("<None>"));
    for (const auto& [text, number] : read) {
      c.numberedNames.push_back(text);
      c.numberedNumbers.push_back(number);
    }
  }
  c.loaded = true;
}

bool IsObjectKindCatalogueLoaded() { return Catalogue().loaded; }

void ReleaseObjectKindCatalogue() {
  KindCatalogue& c = Catalogue();
  if (!c.loaded) {
    ReleasePropertyListImages();
    return;
  }
  for (auto& table : c.kinds) table.reset();
  for (auto& table : c.listBoxParts) table.reset();
  for (auto& [kind, ids] : c.previousApplicability) SetPropertyApplicability(kind, ids);
  c.previousApplicability.clear();
  c.kindNames.clear();
  c.listBoxPartNames.clear();
  c.areaNames.clear();
  c.areaGroupIds.clear();
  c.groupLists.clear();
  c.numberedNumbers.clear();
  c.numberedNames.clear();
  c.tableSize = 596;
  c.loaded = false;
}

sLONG GetObjectKindTableSize() { return Catalogue().tableSize; }

bool KindHasProperty(sLONG kind, sLONG propertyId) {
  const KindCatalogue& c = Catalogue();
  const std::vector<bool>* table = nullptr;
  if (kind >= 0 && kind <= 100) table = c.kinds[size_t(kind)].get();
  if (kind >= 2201 && kind <= 2203) table = c.listBoxParts[size_t(kind - 2201)].get();
  return table && propertyId >= 0 && size_t(propertyId) < table->size() && (*table)[size_t(propertyId)];
}

VString GetKindName(sLONG kind) {
  const std::vector<VString>& names = Catalogue().kindNames;
  const sLONG position = kind < 100 ? kind : kind - 58;
  return position >= 1 && size_t(position) <= names.size() ? names[size_t(position - 1)] : VString();
}

const std::vector<VString>& GetKindNames() { return Catalogue().kindNames; }

std::unique_ptr<std::vector<VString>> MakeKindNameList(const sLONG* kinds) {
  if (!kinds || *kinds == -1) return nullptr;
  auto list = std::make_unique<std::vector<VString>>();
  for (const sLONG* k = kinds; *k != -1; ++k) list->push_back(GetKindName(*k));
  return list;
}

const std::vector<sLONG>& GetNumberedNameNumbers() { return Catalogue().numberedNumbers; }
const std::vector<VString>& GetNumberedNames() { return Catalogue().numberedNames; }

std::vector<VString> GetPropertyChoiceLabels(sLONG propertyId) {
  std::vector<VString> labels;
  if (propertyId <= 0 || propertyId > 0x7FFF) return labels;
  StCatalogueResource list(Code("XCHO"), sWORD(propertyId));
  if (!list.Exists() || list.Size() < 2) return labels;
  // The resource layer knows nothing of this type: its count stays big-endian.
  const uBYTE* data = list.Data();
  const sLONG count = (sLONG(data[0]) << 8) | data[1];
  sLONG at = 2;
  for (sLONG i = 0; i < count && at < list.Size(); ++i) {
    const sLONG length = std::min<sLONG>(data[at], list.Size() - at - 1);
    uBYTE pstring[256];
    pstring[0] = uBYTE(length);
    std::memcpy(pstring + 1, data + at + 1, size_t(length));
    oldbox::VStr<255> text;
    text.FromPString(pstring, oldbox::kCharSetMac);
    VString label;
    OldStringToVString(text, label);
    labels.push_back(label);
    at += 1 + length;
  }
  return labels;
}

sLONG LoadPropertyCommands(oldbox::VCommandMgr& manager) {
  StCatalogueResource list(Code("XCOM"), 2000);
  if (!list.Exists()) return 0;
  const sLONG count = std::min<sLONG>(list.Word(0), (list.Size() - 2) / 36);
  sLONG added = 0;
  for (sLONG i = 0; i < count; ++i) {
    const sLONG at = 2 + 36 * i;
    const sLONG number = list.Long(at);
    // As the command lists' reader: no editor numbers a command past 0xFFFF, and the manager
    // would make a slot for every number up to it.
    if (number <= 0 || number > 0xFFFF || manager.GetCommand(number)) continue;
    oldbox::VStr<255> title;
    VStringToOldString(list.Name(at + 4), title);
    if (!manager.AddCommand(number, &title)) continue;
    ++added;
    // A property its objects answer with a place in a list offers the list's labels.
    const std::vector<VString> labels = GetPropertyChoiceLabels(number);
    if (labels.empty()) continue;
    auto* choices = new oldbox::VArrayString();
    for (const VString& label : labels) {
      auto* text = new oldbox::VStr<255>();
      VStringToOldString(label, *text);
      choices->AppendStringPtr(text, false);
    }
    manager.GetCommand(number)->SetValueList(choices, false);
  }
  return added;
}

// --- pictures
// ------------------------------------------------------------------------------------

namespace {

std::array<std::unique_ptr<VQzPictureContainer>, 4>& ImageCache() {
  static std::array<std::unique_ptr<VQzPictureContainer>, 4> cache;
  return cache;
}

}  // namespace

VQzPictureContainer* LoadPropertyListPicture(const std::string& relativePath) {
  const std::string file = GetFormEditorPicturePath(relativePath);
  auto surface =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::ReadPNG(nexa::VFilePath(VString(file.c_str()))));
  nexa::VPicture picture;
  if (!surface || !nexa::SurfaceToPicture(*surface, picture)) return nullptr;
  return new VQzPictureContainer(picture);
}

VQzPictureContainer* GetPropertyListImage(sLONG number) {
  if (number < 0 || number > 3) return nullptr;
  auto& slot = ImageCache()[size_t(number)];
  if (!slot) {
    static const char* const kNames[] = {"LockerClosed.png", "LockerOpened.png", "MacCollapse.png", "MacExpand.png"};
    VQzPictureContainer* picture = LoadPropertyListPicture(std::string("Images/Common/") + kNames[number]);
    // The picture library has no pictures of these numbers in this program: an
    // empty container.
    slot.reset(picture ? picture : new VQzPictureContainer());
  }
  return slot.get();
}

sLONG CountCachedPropertyListImages() {
  sLONG n = 0;
  for (auto& slot : ImageCache()) n += slot ? 1 : 0;
  return n;
}

void ReleasePropertyListImages() {
  for (auto& slot : ImageCache()) slot.reset();
}
