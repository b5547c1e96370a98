#include "resources/VPictureLibrary.h"

#include <cstring>
#include <memory>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VColor.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VQzPictureProxy.h"

using namespace nexa;

namespace {

constexpr OsType kIndexType = MakeOsType('P', 'I', 'C', '#');
constexpr sLONG kIndexID = 128;
constexpr OsType kPictureType = MakeOsType('Q', 'P', 'C', 'T');
constexpr OsType kThumbnailType = MakeOsType('q', 'p', 'c', 't');
constexpr OsType kCounterType = MakeOsType('P', 'C', 'T', 'S');
constexpr OsType kBagTag = MakeOsType('V', 'B', 'A', 'G');
constexpr VError kErrNoPicture = MakeVError(kCOMPONENT_NEXA, 401);
constexpr VError kErrNumberUsed = MakeVError(kCOMPONENT_NEXA, 404);
constexpr VError kErrMemory = MakeVError(kCOMPONENT_NEXA, 100);
constexpr VError kErrStore = MakeVError(kCOMPONENT_NEXA, 5);
constexpr VError kErrLockRefused = MakeVError(kCOMPONENT_NEXA, 5);

using StLock = VRefPtr<VQzUserLock>;

std::u16string Folded(const VString& name) {
  std::u16string s = name.ToU16();
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

}  // namespace

VPictureLibrary::VPictureLibrary(CPseudoResManager* resources) : fResources(resources) {
  Load();
  const uLONG stamp = GetStamp();
  fPictures = VRefPtr<VQzPictureProxyCache_PictLib>::Adopt(new VQzPictureProxyCache_PictLib(resources, kPictureType, stamp));
  fThumbnails =
      VRefPtr<VQzPictureProxyCache_PictLib>::Adopt(new VQzPictureProxyCache_PictLib(resources, kThumbnailType, stamp));
  if (!fEntries.empty()) fLastNumber = fEntries.rbegin()->first;
}

VPictureLibrary::~VPictureLibrary() = default;

CPseudoResContainer* VPictureLibrary::Container() const {
  return fResources ? fResources->GetCurrentContainer() : nullptr;
}

void VPictureLibrary::Clear() { fEntries.clear(); }

void VPictureLibrary::Load() {
  CPseudoResContainer* container = Container();
  if (!container) return;
  Clear();
  std::vector<uBYTE> bytes;
  if (container->GetResource(kIndexType, kIndexID, bytes) == 0) {
    fIndexStamp = container->GetResourceStamp(kIndexType, kIndexID);
    uLONG tag = 0;
    if (bytes.size() >= 4) std::memcpy(&tag, bytes.data(), 4);
    if (tag == kBagTag || __builtin_bswap32(tag) == kBagTag) {
      VPtrStream stream;
      void* copy = VMemory::Malloc(bytes.size());
      if (copy) {
        std::memcpy(copy, bytes.data(), bytes.size());
        stream.SetDataPtr(copy, bytes.size());
        auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        if (stream.OpenReading() == VE_OK && bag->ReadFromStream(&stream) == VE_OK) {
          const VString item("item");
          for (VIndex i = 1; i <= bag->GetElementsCount(item); ++i) {
            const VValueBag* e = bag->GetElement(item, i);
            sLONG number = -1;
            VString name;
            e->GetLong(VString("id"), number);
            e->GetString(VString("name"), name);
            if (!fEntries.count(number)) fEntries[number] = name;  // a repeated number is dropped
          }
        }
        stream.CloseReading();
      }
    } else if (ConvertOldIndex(bytes)) {
      SaveIndex();
    }
  }
  // The change counter is made by the first picture stored: opening never writes.
}

bool VPictureLibrary::ConvertOldIndex(const std::vector<uBYTE>& bytes) {
  if (bytes.size() < 2) return false;
  uWORD count;
  std::memcpy(&count, bytes.data(), 2);
  // The count is checked against the records present.
  if (sWORD(count) < 0 || 2 + size_t(count) * 34 > bytes.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const uBYTE* record = bytes.data() + 2 + i * 34;
    VString name;
    MacStringToVString(record + 1, std::min<uBYTE>(record[0], 31), name);
    sWORD number;
    std::memcpy(&number, record + 32, 2);
    if (!fEntries.count(number)) fEntries[number] = name;
  }
  return true;
}

bool VPictureLibrary::CheckForChanges() {
  CPseudoResContainer* container = Container();
  if (!container) return false;
  const sLONG8 stamp = container->GetResourceStamp(kIndexType, kIndexID);
  bool changed = false;
  if (stamp != fIndexStamp) {
    Load();
    changed = true;
  }
  const uLONG counter = GetStamp();
  if (counter != fPictures->GetStamp()) {
    fPictures->SetDirty();
    fThumbnails->SetDirty();
    changed = true;
  }
  return changed;
}

bool VPictureLibrary::GetPictureName(sLONG number, VString& outName) const {
  auto it = fEntries.find(number);
  if (it == fEntries.end()) return false;
  outName = it->second;
  return true;
}

bool VPictureLibrary::FindPictureByName(const VString& name, sLONG& outNumber) const {
  const std::u16string wanted = Folded(name);
  for (const auto& [number, each] : fEntries)
    if (Folded(each) == wanted) {
      outNumber = number;
      return true;
    }
  return false;
}

std::vector<std::pair<sLONG, VString>> VPictureLibrary::GetPictures() const {
  return std::vector<std::pair<sLONG, VString>>(fEntries.begin(), fEntries.end());
}

bool VPictureLibrary::CopyPicture(sLONG number, VPicture& out) {
  out.Clear();
  return HasPicture(number) && fPictures->GetPicture(number, out) == VE_OK;
}

bool VPictureLibrary::CopyThumbnail(sLONG number, VPicture& out) {
  out.Clear();
  return HasPicture(number) && fThumbnails->GetPicture(number, out) == VE_OK;
}

std::vector<sLONG> VPictureLibrary::NewListOfPictureIds() const {
  std::vector<sLONG> numbers;
  for (const auto& [number, name] : fEntries) numbers.push_back(number);
  return numbers;
}

bool VPictureLibrary::CopyPictureByName(const VString& name, VPicture& out) {
  sLONG number = 0;
  if (FindPictureByName(name, number)) return CopyPicture(number, out);
  out.Clear();
  return false;
}

VPicture* VPictureLibrary::NewPicture(sLONG number) {
  auto picture = std::make_unique<VPicture>();
  return CopyPicture(number, *picture) ? picture.release() : nullptr;
}

VPicture* VPictureLibrary::NewThumbnail(sLONG number) {
  auto picture = std::make_unique<VPicture>();
  return CopyThumbnail(number, *picture) ? picture.release() : nullptr;
}

VPicture* VPictureLibrary::GetPictureByName(const VString& name) {
  sLONG number = 0;
  return FindPictureByName(name, number) ? NewPicture(number) : nullptr;
}

VQzPictureProxy* VPictureLibrary::NewPictureProxy(sLONG number, bool update) const {
  auto* proxy = new VQzPictureProxy(fPictures.Get(), number);
  if (update) proxy->Update();
  return proxy;
}

VQzPictureProxy* VPictureLibrary::NewThumbnailProxy(sLONG number, bool update) const {
  if (fThumbnails->GetTimeStamp(number) == 0) return NewPictureProxy(number, update);
  auto* proxy = new VQzPictureProxy(fThumbnails.Get(), number);
  if (update) proxy->Update();
  return proxy;
}

VQzPictureProxy* VPictureLibrary::NewPictureProxyByName(const VString& name, VQzPictureProxy* fallback,
                                                        bool update) const {
  sLONG number = 0;
  return FindPictureByName(name, number) ? NewPictureProxy(number, update) : fallback;
}

sLONG VPictureLibrary::NewPictureNumber() {
  if (fLastNumber == -1) {
    CPseudoResContainer* container = Container();
    fLastNumber = container ? container->UniqueID(kPictureType) : 1;
    return fLastNumber;
  }
  sLONG number = fLastNumber + 1;
  while (fEntries.count(number)) ++number;
  return number;
}

uLONG VPictureLibrary::GetStamp() const {
  CPseudoResContainer* container = Container();
  const sLONG8 stamp = container ? container->GetResourceStamp(kCounterType, 0) : 0;
  return stamp ? uLONG(stamp) : 1;
}

void VPictureLibrary::SetAutoWash(bool force) {
  fPictures->SetAutoWash(force);
  fThumbnails->SetAutoWash(force);
}

VError VPictureLibrary::SaveIndex() {
  CPseudoResContainer* container = Container();
  if (!container) return kErrNoPicture;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bag->SetLong(VString("version"), 0);
  bag->SetLong(VString("count"), sLONG(fEntries.size()));
  for (const auto& [number, name] : fEntries) {
    VValueBag* item = bag->AddElement(VString("item"));
    item->SetLong(VString("id"), number);
    item->SetString(VString("name"), name);
  }
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK || bag->WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
    return kErrMemory;
  if (container->WriteResource(kIndexType, kIndexID, stream.GetDataPtr(), stream.GetDataSize()) != 0) return kErrStore;
  fIndexStamp = container->GetResourceStamp(kIndexType, kIndexID);
  return VE_OK;
}

VError VPictureLibrary::RebuildThumbnail(const VPicture& picture, sLONG number) {
  CPseudoResContainer* container = Container();
  if (!container) return kErrNoPicture;
  VError err = VE_OK;
  if (picture.GetWidth() <= kThumbnailAbove && picture.GetHeight() <= kThumbnailAbove) {
    if (container->HasResource(kThumbnailType, number)) container->RemoveResource(kThumbnailType, number);
  } else {
    std::unique_ptr<VPicture> thumbnail(
        picture.BuildThumbnail(kThumbnailWidth, kThumbnailHeight, 8, false, VColor(255, 255, 255, 255)));
    std::vector<uint8_t> blob;
    if (!thumbnail || (err = thumbnail->SaveToBlob(blob)) != VE_OK) return err ? err : kErrMemory;
    if (container->WriteResource(kThumbnailType, number, blob.data(), blob.size()) != 0) err = kErrStore;
  }
  fThumbnails->SetDirty(number);
  return err;
}

VQzUserLock* VPictureLibrary::LockLibrary(void* window, VQzUserLock* parent) const {
  return GetUserLockManager(fDatabase)->LockPictureLibrary(kQzLockFlag_Dialog, window, parent);
}

VQzUserLock* VPictureLibrary::LockPicture(sLONG number, VQzUserLock* parent) const {
  VString name;
  GetPictureName(number, name);
  return GetUserLockManager(fDatabase)->LockPicture(number, name, kQzLockFlag_Dialog, nullptr, parent);
}

VError VPictureLibrary::SetPicture(sLONG& ioNumber, const VString& name, const VPicture& picture, sLONG mode,
                                   VQzUserLock* parent) {
  const VError err = StorePicture(ioNumber, name, picture, mode, parent);
  Notify();
  return err;
}

VError VPictureLibrary::StorePicture(sLONG& ioNumber, const VString& name, const VPicture& picture, sLONG mode,
                                     VQzUserLock* parent) {
  CPseudoResContainer* container = Container();
  if (!container) return kErrNoPicture;
  StLock list = StLock::Adopt(LockLibrary(nullptr, parent));
  if (!list) return VE_OK;
  sLONG number = ioNumber;
  sLONG named = 0;
  if (mode == kModeByName && FindPictureByName(name, named)) number = named;
  else if ((mode == kModeByName && fEntries.count(number)) || mode == kModeNew || number <= 0) number = NewPictureNumber();
  ioNumber = number;
  if (!fEntries.count(number)) {
    std::vector<uint8_t> blob;
    if (VError err = picture.SaveToBlob(blob)) return err;
    if (container->WriteResource(kPictureType, number, blob.data(), blob.size()) != 0) return kErrStore;
    fEntries[number] = name;
    fLastNumber = number;
    if (!container->HasResource(kCounterType, 0)) {
      const uLONG one = 1;
      container->WriteResource(kCounterType, 0, &one, 4);
    }
    RebuildThumbnail(picture, number);
    return SaveIndex();
  }
  StLock one = StLock::Adopt(LockPicture(number, list.Get()));
  if (!one) return kErrLockRefused;
  if (VError err = ReplacePictureData(number, picture, one.Get())) return err;
  if (!fEntries[number].EqualToStringRaw(name)) return RenamePicture(number, name, true, list.Get());
  return VE_OK;
}

VError VPictureLibrary::ReplacePictureData(sLONG number, const VPicture& picture, VQzUserLock* parent) {
  CPseudoResContainer* container = Container();
  StLock one = StLock::Adopt(LockPicture(number, parent));
  if (!one) return kErrNoPicture;
  if (!container || !fEntries.count(number) || !container->HasResource(kPictureType, number)) return kErrNoPicture;
  std::vector<uint8_t> blob;
  if (VError err = picture.SaveToBlob(blob)) return err;
  if (container->WriteResource(kPictureType, number, blob.data(), blob.size()) != 0) return kErrStore;
  RebuildThumbnail(picture, number);
  // The counter's stamp tells the other processes that picture data changed.
  std::vector<uBYTE> counter;
  uLONG value = 0;
  if (container->GetResource(kCounterType, 0, counter) == 0 && counter.size() == 4) std::memcpy(&value, counter.data(), 4);
  ++value;
  container->WriteResource(kCounterType, 0, &value, 4);
  fPictures->SetDirty(number);
  return VE_OK;
}

VError VPictureLibrary::RenamePicture(sLONG number, const VString& name, bool saveIndex, VQzUserLock* parent) {
  StLock list = StLock::Adopt(LockLibrary(nullptr, parent));
  auto it = fEntries.find(number);
  if (!list || it == fEntries.end()) return VE_OK;
  it->second = name;
  return saveIndex ? SaveIndex() : VE_OK;
}

VError VPictureLibrary::RemovePicture(sLONG number, VQzUserLock* parent) {
  CPseudoResContainer* container = Container();
  if (!container) return kErrNoPicture;
  StLock list = StLock::Adopt(LockLibrary(nullptr, parent));
  StLock one = StLock::Adopt(list ? LockPicture(number, list.Get()) : nullptr);
  if (!one || !fEntries.erase(number)) return kErrNoPicture;
  container->RemoveResource(kPictureType, number);
  if (container->HasResource(kThumbnailType, number)) container->RemoveResource(kThumbnailType, number);
  fPictures->SetDirty(number);
  fThumbnails->SetDirty(number);
  const VError err = SaveIndex();
  Notify();
  return err;
}
