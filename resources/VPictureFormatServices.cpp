#include "resources/VPictureFormatServices.h"

#include <cstring>

#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VMemory.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_Meta.h"
#include "platform/pictor/VPictureDataProvider.h"

using namespace nexa;

namespace {

constexpr VError kBadArgument = MakeVError(kCOMPONENT_NEXA, 3);

std::vector<std::string> DialogTypes(const std::vector<VString>& extensions) {
  std::vector<std::string> types;
  for (const VString& e : extensions) types.push_back(e.ToUTF8());
  return types;
}

}  // namespace

VError SelectPictureFormat(VValue* value, const std::vector<VString>& extensions) {
  auto* picture = dynamic_cast<VPicture*>(value);
  if (!picture || extensions.empty()) return kBadArgument;
  // The program's own stored form keeps every encoding already.
  if (picture->HasPictDataOfExtension(VString(sCodec_qpct))) return VE_OK;
  for (const VString& extension : extensions)
    if (picture->HasPictDataOfExtension(extension)) {
      picture->SelectPictureDataByExtension(extension, true, false);
      return VE_OK;
    }
  if (extensions.front().EqualToString(VString(sCodec_qpct), false)) return VE_OK;
  VError err = VPictureCodecFactoryRef()->Encode(*picture, extensions.front(), *picture);
  if (err == VE_OK) {
    picture->SelectPictureDataByExtension(extensions.front(), true, false);
    return VE_OK;
  }
  return picture->IsEmpty() ? VE_OK : err;
}

bool IsLegacyPicture(const VPicture& picture) {
  VRefPtr<VPictureData> pict = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataByIdentifier(VString(sCodec_pict)));
  if (pict) return true;
  VRefPtr<VPictureData> meta = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataByIdentifier(VString(sCodec_qzmeta)));
  auto* combined = dynamic_cast<VPictureData_Meta*>(meta.Get());
  return combined && combined->FindDeprecatedPictureData(true, false);
}

VHandleRecord* PictureToMemoryHandle(const VPicture& picture) {
  std::vector<uint8_t> bytes;
  if (picture.SaveToBlob(bytes) != VE_OK) return nullptr;
  return VMemory::NewHandleFromData(bytes.data(), bytes.size());
}

vuzorere::Handle PictureToLegacyHandle(const VPicture& picture) {
  std::vector<uint8_t> bytes;
  if (picture.SaveToBlob(bytes) != VE_OK) return nullptr;
  vuzorere::Handle h = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
  if (!h) return nullptr;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

VPicture* NewPictureFromBlobValue(const VValue* value) {
  const auto* blob = dynamic_cast<const VBlob*>(value);
  if (!blob || blob->GetSize() == 0) return nullptr;
  std::vector<uBYTE> bytes(blob->GetSize());
  if (blob->GetData(bytes.data(), bytes.size()) != VE_OK) return nullptr;
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> decoder = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoder(bytes.data(), bytes.size()));
  // Private codecs keep the program's own data (BLOBs in pictures): not a picture of the bytes.
  if (!decoder || decoder->IsPrivateCodec()) return nullptr;
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(decoder->CreatePictDataFromBytes(std::move(bytes)));
  if (!data) return nullptr;
  return new VPicture(data.Get());
}

sWORD PictureFormatToScaleMode(sLONG displayFormat) {
  switch (displayFormat) {
    case 1: return 2;
    case 2: return 5;
    case 5: return 7;
    case 6: return 8;
    case 7: return 3;
    case 8: return 4;
    case 9: return 6;
    default: return 1;
  }
}

VFile* ChoosePictureFileToOpen(const VFilePath* defaultFolder) {
  VPictureCodecFactoryRef factory;
  std::vector<VString> extensions;
  factory->BuildGetFileFilter(extensions);
  VGetFileDialog dialog;
  dialog.SetFileTypes(DialogTypes(extensions));
  if (defaultFolder) dialog.SetDefaultFolder(*defaultFolder);
  VFile* file = dialog.RunAndRetainFile();
  if (file && !factory->CheckData(*file)) {
    file->Release();
    return nullptr;
  }
  return file;
}

VFile* ChoosePictureFileToSave(const VFilePath* defaultFolder, VString& outFileKind, const VPicture* picture) {
  outFileKind.Clear();
  VPictureCodecFactoryRef factory;
  std::vector<VString> extensions;
  VRefPtr<VPictureData> only;
  if (picture && picture->CountPictData() == 1) {
    only = VRefPtr<VPictureData>::Adopt(picture->RetainNthPictData(1));
    if (only && only->IsRenderable()) only = nullptr;
  }
  factory->BuildPutFileFilter(extensions, only ? only->GetDecoder() : nullptr);
  VPutFileDialog dialog;
  dialog.SetFileTypes(DialogTypes(extensions));
  dialog.SetFlags(dialog.GetFlags() | 0x8000000);
  if (defaultFolder) dialog.SetDefaultFolder(*defaultFolder);
  VString chosenKind = extensions.empty() ? VString() : extensions.front();
  if (picture && !picture->GetSourceFileName().IsEmpty()) {
    VString extension;
    VFilePath(picture->GetSourceFileName()).GetExtension(extension);
    for (const VString& e : extensions)
      if (!extension.IsEmpty() && e.EqualToString(extension, false)) {
        chosenKind = e;
        break;
      }
    dialog.SetDefaultFileName(picture->GetSourceFileName());
  }
  VFilePath path;
  if (!dialog.Run(path)) return nullptr;
  // The kind the name chose when it is one of the filter's, else the preselected one.
  VString extension;
  path.GetExtension(extension);
  for (const VString& e : extensions)
    if (!extension.IsEmpty() && e.EqualToString(extension, false)) chosenKind = e;
  outFileKind = chosenKind;
  return new VFile(path);
}
