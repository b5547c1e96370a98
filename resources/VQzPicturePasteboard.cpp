#include "resources/VQzPicturePasteboard.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"

using namespace nexa;

const char* const kPictureProxyScrapKind = "com.qz.private.pictureproxy";
const char* const kPictureLibraryPageScrapKind = "com.qz.private.picturelibuuid";

namespace {

const VString kKeyReference("pictureurl"), kKeyDatabase("databaseid");

ScrapKind ProxyKind() { return VScrapKindManager::Get()->GetCode(VString(kPictureProxyScrapKind)); }

bool ReadProxyBag(const VScrap& scrap, VValueBag& out) {
  std::vector<uint8_t> bytes;
  if (!scrap.GetData(ProxyKind(), bytes) || bytes.empty()) return false;
  void* copy = VMemory::Malloc(bytes.size());
  if (!copy) return false;
  std::memcpy(copy, bytes.data(), bytes.size());
  VPtrStream stream;
  stream.SetDataPtr(copy, bytes.size());
  return stream.OpenReading() == VE_OK && out.ReadFromStream(&stream) == VE_OK;
}

// The path of a file of the pictures folder relative to it; false for a file elsewhere.
bool RelativeToFolder(const std::filesystem::path& folder, const VFilePath& file, VString& out) {
  if (folder.empty()) return false;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
  const std::filesystem::path full = std::filesystem::weakly_canonical(file.GetPath().ToUTF8(), ec);
  if (ec) return false;
  const std::filesystem::path relative = full.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return false;
  out = VString(relative.generic_string().c_str());
  return true;
}

VQzPictureProxy* Updated(VQzPictureProxy* proxy) {
  if (proxy) proxy->Update();
  return proxy;
}

}  // namespace

void PutPictureProxyOnScrap(VQzPictureProxy& proxy, VScrap& scrap, const VString& databaseID, bool withPicture) {
  VString reference;
  if (proxy.GetCache() && proxy.GetReference(reference)) {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    bag->SetString(kKeyReference, reference);
    bag->SetString(kKeyDatabase, databaseID);
    VPtrStream stream;
    if (stream.OpenWriting() == VE_OK && bag->WriteToStream(&stream) == VE_OK && stream.CloseWriting() == VE_OK) {
      if (!withPicture) scrap.PutPID();
      scrap.PutData(ProxyKind(), stream.GetDataPtr(), stream.GetDataSize());
    }
  }
  if (!withPicture) return;
  proxy.Update();
  std::vector<uint8_t> stored;
  if (!proxy.GetPicture().IsEmpty() && proxy.GetPicture().SaveToBlob(stored) == VE_OK) scrap.PutPicture(stored);
}

bool GetPictureReferenceFromPasteboard(VString& out, const VScrap& scrap) {
  out.Clear();
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  if (ReadProxyBag(scrap, *bag)) bag->GetString(kKeyReference, out);
  return !out.IsEmpty();
}

VQzPictureProxy* NewPictureProxyFromPasteboard(const VScrap& scrap, VQzPictureManager* manager,
                                               const FindPictureManager& findDatabase) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VString reference, databaseID;
  if (scrap.SamePID() && ReadProxyBag(scrap, *bag) && bag->GetString(kKeyReference, reference)) {
    bag->GetString(kKeyDatabase, databaseID);
    VQzPictureManager* named = findDatabase ? findDatabase(databaseID) : databaseID.IsEmpty() ? manager : nullptr;
    if (VQzPictureProxy* proxy = named ? NewPictureProxyFromReference(named, reference) : nullptr) return proxy;
  }
  if (!scrap.HasPicture()) return nullptr;
  VFilePath file;
  VString relative;
  if (manager && scrap.HasFilePaths() && scrap.GetFilePath(1, file) && RelativeToFolder(manager->GetFolder(), file, relative)) {
    VString fileReference;
    MakePictureReference(fileReference, 1, relative, false);
    if (VQzPictureProxy* proxy = NewPictureProxyFromReference(manager, fileReference)) return proxy;
  }
  std::vector<uint8_t> stored;
  VPicture picture;
  if (scrap.GetPicture(stored) && !stored.empty()) picture.ReadFromBlob(stored.data(), stored.size());
  return Updated(new VQzPictureProxy(picture));
}
