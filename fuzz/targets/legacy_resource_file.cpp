// A legacy resource file a user hands to the resource commands: opened into a chain as Open
// resource file does, every resource read by type and index with its name and attributes, the
// pictures made as the picture commands make them ('PICT' with its 'MASK', 'cicn', the stored
// forms), the string lists read as String list to array reads them; then one resource renamed
// and given other attributes, one added, the file written anew, and opened again, which must
// hold what was left.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "resources/VResourcePictures.h"

namespace {

namespace fs = std::filesystem;
using namespace nexa;

const fs::path& LegacyResourceFuzzFile() {
  static const fs::path file = QzFuzzScratchPath("legacy.rsrc");
  return file;
}

// Every encoding of the picture decoded into pixels, as drawing it would.
void DecodePicture(const VPicture& picture) {
  for (sLONG i = 1; i <= picture.CountPictData() && i <= 4; ++i) {
    VRefPtr<VPictureData> encoding = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(i));
    if (!encoding || encoding->Load() != VE_OK) continue;
    VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(encoding->CreateBitmap());
  }
}

void ReadPictures(const VResourceFetcher& fetch, OsType type, sWORD id) {
  VPicture picture;
  EResourcePicture found = EResourcePicture::kNone;
  if (type == MakeOsType('Q', 'P', 'C', 'T') || type == MakeOsType('q', 'p', 'c', 't'))
    found = LoadStoredResourcePicture(fetch, type, id, picture);
  else if (type == MakeOsType('P', 'I', 'C', 'T') || type == MakeOsType('M', 'A', 'S', 'K'))
    found = LoadPICTResourcePicture(fetch, id, picture);
  else if (type == MakeOsType('c', 'i', 'c', 'n'))
    found = LoadColorIconResourcePicture(fetch, id, picture);
  if (found == EResourcePicture::kPicture) DecodePicture(picture);
}

// What the commands read of every resource of the file of that reference number.
void ReadEveryResource(const VResourceChain& chain, sWORD ref) {
  VLegacyResourceFile* file = chain.GetResourceFile(ref);
  const VResourceFetcher fetch = [&chain, ref](OsType type, sWORD id, std::vector<uBYTE>& out) {
    return chain.GetResourceInFile(ref, type, id, out);
  };
  for (sLONG t = 1; t <= chain.CountTypesInFile(ref); ++t) {
    OsType type = 0;
    chain.GetIndTypeInFile(ref, type, t);
    for (sLONG i = 1; i <= chain.CountResourcesInFile(ref, type); ++i) {
      std::vector<uBYTE> bytes;
      sWORD id = 0;
      if (!chain.GetIndexedResourceInFile(ref, type, i, bytes, &id)) continue;
      VString name;
      uBYTE attributes = 0;
      file->GetResourceInfo(type, id, &name, &attributes);
      if (!name.IsEmpty()) file->GetNamedResource(type, name, bytes);
      ReadPictures(fetch, type, id);
      if (type == MakeOsType('S', 'T', 'R', '#')) {
        std::vector<VString> strings;
        if (chain.GetResourceOfFile(ref, type, id, bytes)) ReadStringList(bytes, strings);
        VString first;
        chain.GetIndString(first, id, 1);
      }
    }
  }
}

}  // namespace

QZ_FUZZ_SETUP(legacy_resource_file) {
  PictorSetup(VString((std::string(QZ_SOURCE_DIR) + "/platform/pictor/fonts/fonts.conf").c_str()));
  // The program draws a 'PICT' through the compatibility layer, which a 'MASK' needs.
  InstallPictureQDBridge();
}

QZ_FUZZ_TARGET(legacy_resource_file) {
  if (size > 1 << 20) return 0;
  const fs::path& path = LegacyResourceFuzzFile();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  VRefPtr<VLegacyResourceFile> file;
  if (VLegacyResourceFile::Open(path.string(), file) != 0) return 0;
  file->SetReadOnly(false);
  std::vector<uBYTE> expected;
  {
    auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddResourceFile(file.Get());
    const sWORD ref = file->GetRefNum();
    ReadEveryResource(*chain, ref);
    OsType type = 0;
    sWORD id = 0;
    if (file->GetIndType(1, type) && file->GetIndexedResourceInfo(type, 1, &id, nullptr)) {
      if (file->SetResourceName(type, id, VString("renamed by the fuzzer")) != 0) std::abort();
      if (file->SetResourceAttributes(type, id, uBYTE(0x20 | (size & 0x58))) != 0) std::abort();
    }
    const char added[] = "\x05" "added";
    if (file->AddResource(MakeOsType('S', 'T', 'R', ' '), 128, VString("new"), added, sizeof added - 1) != 0) std::abort();
    expected = file->Flatten();
    // The chain writes the changes as it lets the file go.
    chain->RemoveResourceFile(ref);
  }
  VRefPtr<VLegacyResourceFile> again;
  if (VLegacyResourceFile::Open(path.string(), again) != 0 || again->Flatten() != expected) std::abort();
  {
    auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddResourceFile(again.Get());
    ReadEveryResource(*chain, again->GetRefNum());
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
