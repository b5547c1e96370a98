// Pictures and picture documents through QuickTime's codecs, and QuickDraw picture (PICT) files
// written from pictures. QuickTime is not on this platform: its commands raise -9955, and its
// exporter list is the single type "PICT".
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "legacy/compat/VQT_IEComponentManager.h"
#include "legacy/compat/VQTSpatialSettings.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VPicture;
using nexa::VString;

namespace {

constexpr sWORD kPictureFileErrNoQuickTime = -9955;
constexpr sWORD kPictureFileErrNoPict = 3;
constexpr sWORD kPictureFileErrUnknownDocument = -51;
// Messages of list 91: compressing, reading and writing a picture document.
constexpr sLONG kPictureFileCompressMessage = 97;
constexpr sLONG kPictureFileReadMessage = 98;
constexpr sLONG kPictureFileWriteMessage = 99;
constexpr size_t kPictFileHeaderSize = 512;

bool PictureFileQuickTimeAvailable() { return GetQuickTimeVersion() > 0; }

void PictureFileRaise(const CommandCall& call, sLONG message, sWORD code) {
  ReportIndexedLanguageError(call.block, message, code);
}

// The codec of a document compression: QuickTime's six codecs by their lower-case code, any
// other code as given.
OsType PictureFileDocumentCodec(const VString& text) {
  VString lower = text;
  lower.ToLowerCase();
  static const char* const kCodecs[] = {"rpza", "jpeg", "rle ", "raw ", "smc ", "cvid"};
  for (const char* codec : kCodecs)
    if (lower.EqualToStringRaw(VString(codec))) return lower.GetOsType();
  return text.GetOsType();
}

// The codec of a picture compression: the four characters as given, "JPEG" meaning 'jpeg'.
OsType PictureFilePictureCodec(const VString& text) {
  return text.EqualToStringRaw(VString("JPEG")) ? nexa::MakeOsType('j', 'p', 'e', 'g') : text.GetOsType();
}

// A picture of QuickTime-compressed PICT data; false when QuickTime makes none.
bool PictureFileCompress(const VPicture& picture, OsType codec, sLONG quality, VPicture& out) {
  std::vector<nexa::uBYTE> pict;
  if (!picture.GetPicHandle(pict)) return false;
  nexa::VRefPtr<nexa::VPictureDataProvider> provider =
      nexa::VRefPtr<nexa::VPictureDataProvider>::Adopt(nexa::VPictureDataProvider::Create(std::move(pict)));
  nexa::VRefPtr<nexa::VPictureData> data =
      nexa::VRefPtr<nexa::VPictureData>::Adopt(new nexa::VPictureData_MacPicture(provider.Get(), nullptr));
  nexa::VPictureData* compressed = nullptr;
  const VQTSpatialSettings settings(codec, 0, 0, nexa::uLONG(quality));
  if (CompressPictureData(data.Get(), &compressed, settings) != nexa::VE_OK || !compressed) return false;
  out = VPicture(compressed);
  compressed->Release();
  return true;
}

// The document (its file, null when the reference names none), codec and quality of the document
// commands; false, -9955 raised, without QuickTime.
bool PictureFileDocumentCompression(const CommandCall& call, nexa::VFile*& outFile, VString& outCodec,
                                    sLONG& outQuality) {
  nexa::VFileDesc* document = GetDocumentOfReference(call, GetLongParameter(call, 1));
  GetTextParameter(call, 2, outCodec);
  outQuality = GetLongParameter(call, 3);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (!PictureFileQuickTimeAvailable()) {
    PictureFileRaise(call, kPictureFileCompressMessage, kPictureFileErrNoQuickTime);
    return false;
  }
  outFile = document ? document->GetParentVFile() : nullptr;
  return true;
}

}  // namespace

// Compress picture(picture; codec; quality).
void Command_355(CommandCall& call, sLONG) {
  VPicture picture = PictureParameter(call, 1);
  VString codec;
  if (call.parameterCount >= 2) GetTextParameter(call, 2, codec);
  const sLONG quality = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!PictureFileQuickTimeAvailable() || call.parameterCount != 3 || picture.IsEmpty()) {
    PictureFileRaise(call, kPictureFileCompressMessage, kPictureFileErrNoQuickTime);
    return;
  }
  VPicture compressed;
  if (!PictureFileCompress(picture, PictureFilePictureCodec(codec), quality, compressed)) {
    PictureFileRaise(call, kPictureFileCompressMessage, kPictureFileErrNoQuickTime);
    return;
  }
  compressed.GetSettings() = picture.GetSettings();
  SetPictureParameter(call, 1, compressed);
}

// Read picture document(document; codec; quality; picture).
void Command_357(CommandCall& call, sLONG) {
  nexa::VFile* file = nullptr;
  VString codec;
  sLONG quality = 0;
  if (!PictureFileDocumentCompression(call, file, codec, quality)) return;
  VPicture read;
  std::vector<nexa::uBYTE> pict;
  if (!file || read.FromVFile(*file) != nexa::VE_OK || !read.GetPicHandle(pict)) {
    PictureFileRaise(call, kPictureFileReadMessage, kPictureFileErrNoPict);
    return;
  }
  VPicture result;
  if (codec.GetLength() == 4) {
    if (!PictureFileCompress(read, PictureFileDocumentCodec(codec), QuantizeSpatialQuality(quality), result)) {
      PictureFileRaise(call, kPictureFileReadMessage, kPictureFileErrNoQuickTime);
      return;
    }
  } else {
    result.FromMacPicHandle(pict.data(), pict.size());
  }
  SetPictureParameter(call, 4, result);
}

// Write picture document(document; picture): the PICT file's 512-byte header, then the PICT.
void Command_358(CommandCall& call, sLONG) {
  nexa::VFileDesc* document = GetDocumentOfReference(call, GetLongParameter(call, 1));
  const VPicture picture = PictureParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!document) {
    PictureFileRaise(call, kPictureFileWriteMessage, kPictureFileErrUnknownDocument);
    return;
  }
  // The picture's PICT is stored big-endian already, its size word and frame included.
  std::vector<nexa::uBYTE> bytes(kPictFileHeaderSize, 0);
  std::vector<nexa::uBYTE> pict;
  if (picture.GetPicHandle(pict)) bytes.insert(bytes.end(), pict.begin(), pict.end());
  nexa::VError error = document->PutDataAtPos(bytes.data(), bytes.size(), 0);
  if (error == nexa::VE_OK) error = document->SetSize(nexa::sLONG8(bytes.size()));
  if (error != nexa::VE_OK) PictureFileRaise(call, kPictureFileWriteMessage, FileErrorCode(error));
}

// Compress picture document(document; codec; quality): the file compressed into itself.
void Command_359(CommandCall& call, sLONG) {
  nexa::VFile* file = nullptr;
  VString codec;
  sLONG quality = 0;
  if (!PictureFileDocumentCompression(call, file, codec, quality)) return;
  QTSpatialSettingsRecord settings;
  settings.codecType = PictureFileDocumentCodec(codec);
  settings.quality = quality;
  const nexa::VError error = file ? CompressPictureFile(*file, *file, settings) : nexa::VE_FILE_NOT_FOUND;
  if (error != nexa::VE_OK) PictureFileRaise(call, kPictureFileCompressMessage, FileErrorCode(error));
}

// Picture exporter list(codes{; names}): QuickTime's graphics exporters, or the single "PICT".
void Command_681(CommandCall& call, sLONG) {
  std::vector<VString> codes, names;
  if (const auto exporters = NewQuickTimeComponentList(kQTExporterType)) {
    for (const auto& entry : *exporters) {
      codes.push_back(VString().FromOsType(entry->GetComponentSubType()));
      names.push_back(entry->GetName());
    }
  }
  if (codes.empty()) {
    codes = {VString("PICT")};
    names = {VString("PICT")};
  }
  if (!SetTextArrayParameter(call, 1, codes)) return;
  if (call.parameterCount >= 2) SetTextArrayParameter(call, 2, names);
}
