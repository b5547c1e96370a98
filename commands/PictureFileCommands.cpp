// Pictures converted between picture values, files, BLOBs and the codecs, compared, and picture
// documents through QuickTime's codecs and as QuickDraw picture (PICT) files. QuickTime here is
// the picture codecs' stand-in for it, started by these commands when no database has; without
// it the exporter list is the single type "PICT".
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "legacy/compat/VQT_IEComponentManager.h"
#include "legacy/compat/VQTSpatialSettings.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzFileDialog.h"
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

bool PictureFileQuickTimeAvailable() { return StartQuickTimeSession(); }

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
  if (picture.GetPicHandle(pict)) {
    // A picture read from a PICT file still carries that file's header: it gets a fresh one here.
    const nexa::sLONG start = nexa::VPictureData_MacPicture::FindPictStart(pict.data(), pict.size());
    bytes.insert(bytes.end(), pict.begin() + (start > 0 ? start : 0), pict.end());
  } else if (!picture.IsEmpty()) {
    // A picture that has no PICT form (too wide for one) would leave a document of a header
    // alone, which reads back as no picture: the document is left as it was.
    PictureFileRaise(call, kPictureFileWriteMessage, kPictureFileErrNoPict);
    return;
  }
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
  // QuickTime's answer is the legacy last error, a Mac code reported as it is.
  const bool legacy = error >= -32768 && error <= 32767;
  if (error != nexa::VE_OK) PictureFileRaise(call, kPictureFileCompressMessage, legacy ? sWORD(error) : FileErrorCode(error));
}

// Picture exporter list(codes{; names}): QuickTime's graphics exporters, or the single "PICT".
void Command_681(CommandCall& call, sLONG) {
  std::vector<VString> codes, names;
  const auto exporters = PictureFileQuickTimeAvailable() ? NewQuickTimeComponentList(kQTExporterType) : nullptr;
  if (exporters) {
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

// --- picture files, BLOBs, codecs and comparison ---------------------------------------------

namespace {

// The encoder of a file: the identifier's, else the file's extension's ("pic" without one).
nexa::VPictureCodec* PictureFileEncoderFor(const VString& identifier, const nexa::VFilePath& path) {
  nexa::VPictureCodecFactoryRef factory;
  if (!identifier.IsEmpty()) return factory->RetainEncoderByIdentifier(identifier);
  VString extension;
  path.GetExtension(extension);
  return factory->RetainEncoderForExtension(extension.IsEmpty() ? VString("pic") : extension);
}

}  // namespace

// Write picture file(path; picture{; codec}): the file is replaced whole or not at all.
void Command_680(CommandCall& call, sLONG) {
  VString text, identifier;
  GetTextParameter(call, 1, text);
  const VPicture picture = PictureParameter(call, 2);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, identifier);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VFilePath path;
  bool named = false;
  if (text.IsEmpty()) {
    named = ChoosePictureFile(call, true, path);
  } else if ((named = ResolvePath(call, text, path))) {
    // "name." of a missing file is the file "name".
    VString name = GetPathName(path);
    if (!nexa::VFile(path).Exists() && name.GetLength() > 1 && name[name.GetLength() - 1] == u'.') {
      name.Truncate(name.GetLength() - 1);
      path.SetFileName(name);
    }
  }
  nexa::VRefPtr<nexa::VPictureCodec> encoder;
  if (named) encoder = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(PictureFileEncoderFor(identifier, path));
  const bool written = encoder && encoder->EncodeToFile(picture, nullptr, nexa::VFile(path)) == nexa::VE_OK;
  VString full;
  if (written) path.GetPath(full);
  SetTextParameter(call, 1, full);
  SetOKVariable(call, written);
}

// BLOB to picture(blob; picture{; codec}).
void Command_682(CommandCall& call, sLONG) {
  VString identifier;
  if (call.parameterCount >= 3) GetTextParameter(call, 3, identifier);
  std::vector<nexa::uBYTE> bytes;
  {
    VDataSource_blob_link blob(call, 1);
    sLONG size = 0;
    bool read = blob.EnsureBlob(false) && blob.GetSize(&size) == 0;
    if (read) {
      bytes.resize(size_t(size));
      read = size == 0 || blob.ReadAt(0, bytes.data(), size) == 0;
    }
    if (!read) {
      SetOKVariable(call, false);
      return;
    }
  }
  if (GetPendingLanguageErrorCode() != 0) {
    SetOKVariable(call, false);
    return;
  }
  nexa::VPictureCodecFactoryRef factory;
  VPicture picture;
  bool made = false;
  if (bytes.empty()) {
    nexa::VRefPtr<nexa::VPictureCodec> codec =
        identifier.IsEmpty() ? nullptr
                             : nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(identifier));
    made = codec && codec->CheckIdentifier(VString(nexa::sCodec_blob));
  } else if (identifier.IsEmpty()) {
    if (VPicture::IsVPictureData(bytes.data(), bytes.size())) {
      made = picture.ReadFromBlob(bytes.data(), bytes.size()) == nexa::VE_OK;
    } else {
      nexa::VRefPtr<nexa::VPictureData> data =
          nexa::VRefPtr<nexa::VPictureData>::Adopt(factory->CreatePictureData(std::move(bytes)));
      if ((made = data != nullptr)) picture.FromVPictureData(data.Get());
    }
  } else {
    nexa::VRefPtr<nexa::VPictureCodec> codec =
        nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(identifier));
    if (!codec) codec = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainUnknownDataCodec(identifier));
    if (codec && (!codec->CanValidateData() || codec->ValidateData(bytes.data(), bytes.size()))) {
      nexa::VRefPtr<nexa::VPictureData> data =
          nexa::VRefPtr<nexa::VPictureData>::Adopt(codec->CreatePictDataFromBytes(std::move(bytes)));
      if ((made = data != nullptr)) picture.FromVPictureData(data.Get());
    }
  }
  if (made) made = SetPictureParameter(call, 2, picture);
  SetOKVariable(call, made);
}

// Picture codec list(identifiers{; names}{; *}).
void Command_992(CommandCall& call, sLONG) {
  const bool star = call.parameterCount >= 2 && IsStarParameter(call, call.parameterCount);
  std::vector<nexa::VRefPtr<nexa::VPictureCodec>> codecs;
  nexa::VPictureCodecFactoryRef()->GetCodecList(codecs, star);
  std::vector<VString> identifiers, names;
  for (const auto& codec : codecs) {
    identifiers.push_back(codec->GetDefaultIdentifier());
    names.push_back(codec->GetDisplayName());
  }
  if (!SetTextArrayParameter(call, 1, identifiers)) return;
  if ((call.parameterCount == 2 && !star) || (call.parameterCount == 3 && star)) SetTextArrayParameter(call, 2, names);
}

// Convert picture(picture; codec{; quality{; compression}}).
void Command_1002(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  VString identifier;
  GetTextParameter(call, 2, identifier);
  nexa::VValueBag settings;
  if (call.parameterCount >= 3) {
    settings.SetReal(VString("quality"), GetRealParameter(call, 3));
    if (call.parameterCount >= 4) settings.SetReal(VString("compression"), GetRealParameter(call, 4));
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VPictureCodecFactoryRef factory;
  nexa::VRefPtr<nexa::VPictureCodec> decoder =
      nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(identifier));
  if (decoder && decoder->CheckIdentifier(VString(nexa::sCodec_qpct))) {
    SetOKVariable(call, true);
    return;
  }
  // The new encoding alone replaces the picture.
  VPicture encoded;
  bool ok = factory->Encode(picture, identifier, encoded, &settings) == nexa::VE_OK;
  if (ok) {
    nexa::VRefPtr<nexa::VPictureData> data =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(encoded.RetainPictDataByIdentifier(identifier));
    ok = data && SetPictureParameter(call, 1, VPicture(data.Get()));
  }
  SetOKVariable(call, ok);
}

// Is picture file(path{; *}) -> whether a codec reads it (by its bytes unless *).
void Command_1113(CommandCall& call, sLONG) {
  nexa::VRefPtr<nexa::VFile> file;
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VFilePath path;
  bool readable = false;
  if (ResolvePath(call, text, path)) {
    const nexa::VFile candidate(path);
    nexa::VRefPtr<nexa::VPictureCodec> decoder = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(
        nexa::VPictureCodecFactoryRef()->RetainDecoder(candidate, !IsStarParameter(call, 2)));
    readable = decoder != nullptr;
  }
  SetBooleanResult(call, readable);
}

// Compare pictures(first; second; mask) -> whether they draw the same pixels.
void Command_1196(CommandCall& call, sLONG) {
  const VPicture first = PictureParameter(call, 1), second = PictureParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VRefPtr<nexa::VPictureData> a = nexa::VRefPtr<nexa::VPictureData>::Adopt(first.RetainPictDataForDisplay());
  nexa::VRefPtr<nexa::VPictureData> b = nexa::VRefPtr<nexa::VPictureData>::Adopt(second.RetainPictDataForDisplay());
  bool same = false, written = false;
  if (a && b) {
    nexa::VPictureData* mask = nullptr;
    same = a->Compare(b.Get(), &mask);
    VPicture difference;
    if (mask) {
      difference.FromVPictureData(mask);
      mask->Release();
    }
    written = SetPictureParameter(call, 3, difference);
  }
  SetBooleanResult(call, same);
  SetOKVariable(call, written);
}
