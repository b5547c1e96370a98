#include "legacy/toolbox/system/VQuickTimeBridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/streams/VFileStream.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

sLONG gQTVersion = 0;
std::unique_ptr<VText> gQTProgressTexts[4];

constexpr sLONG kQTVersion3 = 0x03000000, kQTVersion4 = 0x04000000;
constexpr sWORD kNoPicture = -108;

void SwapPictureHeader(char* bytes, sLONG size) {
  for (sLONG at = 0; at + 1 < std::min<sLONG>(size, 10); at += 2) std::swap(bytes[at], bytes[at + 1]);
}

QTHandle CopyIntoQTHandle(const void* bytes, sLONG size, QTHandle into) {
  if (!into || !ResizeQuickTimeHandle(into, size)) {
    FreeQuickTimeHandle(into);
    into = NewQuickTimeHandle(size);
  }
  if (!into) return nullptr;
  if (size > 0) {
    std::memcpy(LockQuickTimeHandle(into), bytes, size_t(size));
    UnlockQuickTimeHandle(into);
  }
  return into;
}

QTHandle LayerToQT(VHandle handle, QTHandle into, bool swapHeader) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!handle || !memory) return into;
  const sLONG size = memory->GetHandleSize(handle);
  QTHandle result = CopyIntoQTHandle(memory->LockHandle(handle), size, into);
  memory->UnlockHandle(handle);
  if (result && swapHeader) {
    SwapPictureHeader(LockQuickTimeHandle(result), size);
    UnlockQuickTimeHandle(result);
  }
  return result;
}

VHandle QTToLayer(QTHandle handle, VHandle into, bool swapHeader) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return into;
  sLONG size = GetQuickTimeHandleSize(handle);
  if (into) {
    if (!memory->SetHandleSize(into, size)) size = 0;
  } else if (!(into = memory->NewHandle(size, 0))) {
    FreeQuickTimeHandle(handle);
    return nullptr;
  }
  if (size > 0) {
    char* target = memory->LockHandle(into);
    std::memcpy(target, LockQuickTimeHandle(handle), size_t(size));
    UnlockQuickTimeHandle(handle);
    if (swapHeader) SwapPictureHeader(target, size);
    memory->UnlockHandle(into);
  }
  FreeQuickTimeHandle(handle);
  return into;
}

// Reads big-endian words of a picture: PICT data are stored so whatever the stream's platforms.
bool ReadBig(VStream& stream, uLONG* out, sLONG bytes) {
  uBYTE raw[4];
  sLONG count = bytes;
  if (stream.GetData(raw, &count) != 0 || count != bytes) return false;
  *out = 0;
  for (sLONG i = 0; i < bytes; ++i) *out = *out << 8 | raw[i];
  return true;
}

}  // namespace

sLONG QTStartup() {
  gQTVersion = StartQuickTime();
  return gQTVersion;
}

void QTShutdown() {
  for (auto& text : gQTProgressTexts) text.reset();
  if (gQTVersion != 0) StopQuickTime();
  gQTVersion = 0;
}

sLONG GetQTVersion() { return gQTVersion; }

void SetQTProgressText(sLONG index, const VString& text) {
  if (index < 1 || index > 4) return;
  auto copy = std::make_unique<VText>();
  copy->AssignValue(text);
  gQTProgressTexts[index - 1] = std::move(copy);
}

bool HasQTProgressText(sLONG index) { return index >= 1 && index <= 4 && gQTProgressTexts[index - 1] != nullptr; }

QTHandle QTHandleFromHandle(VHandle handle, QTHandle into, bool dispose) {
  QTHandle result = LayerToQT(handle, into, false);
  if (dispose && handle) VMemoryMgr::Get()->DisposeHandle(handle);
  return result;
}

QTHandle QTPictureFromHandle(VHandle picture) { return LayerToQT(picture, nullptr, true); }

QTHandle QTPictureFromHandle(VHandle picture, QTHandle into) {
  QTHandle result = LayerToQT(picture, into, true);
  if (picture) VMemoryMgr::Get()->DisposeHandle(picture);
  return result;
}

QTHandle QTPictureFromBytes(const void* bytes, sLONG length) {
  if (!bytes || length < 0) return nullptr;
  QTHandle result = CopyIntoQTHandle(bytes, length, nullptr);
  if (result) {
    SwapPictureHeader(LockQuickTimeHandle(result), length);
    UnlockQuickTimeHandle(result);
  }
  return result;
}

VHandle HandleFromQTHandle(QTHandle handle, VHandle into) { return QTToLayer(handle, into, false); }
VHandle HandleFromQTPicture(QTHandle picture, VHandle into) { return QTToLayer(picture, into, true); }

QTHandle NewQTHandle(sLONG size) { return NewQuickTimeHandle(size); }
void DisposeQTHandle(QTHandle handle) { FreeQuickTimeHandle(handle); }
QTHandle DuplicateQTHandle(QTHandle handle) { return DuplicateQuickTimeHandle(handle); }

VHandle QTConvertPictureHandle(VHandle picture, sLONG kind) {
  if (gQTVersion < kQTVersion4 || !picture) return nullptr;
  QTHandle converted = ConvertPictureWithQuickTime(QTPictureFromHandle(picture), kind);
  return converted ? HandleFromQTPicture(converted, nullptr) : nullptr;
}

VHandle QTTransformPictureHandle(sLONG selector, VHandle picture) {
  if (gQTVersion < kQTVersion4 || !picture) return nullptr;
  QTHandle transformed = TransformPictureWithQuickTime(selector, QTPictureFromHandle(picture));
  return transformed ? HandleFromQTPicture(transformed, nullptr) : nullptr;
}

QTHandle QTPictureFromData(const void* bytes, sLONG length, sLONG kind, sLONG* outExtra) {
  if (outExtra) *outExtra = 0;
  if (gQTVersion < kQTVersion3) return nullptr;
  return PictureFromDataWithQuickTime(bytes, length, kind, outExtra);
}

sLONG QTExportPicture(VFile* file, VHandle picture, uLONG exporterSubtype, sLONG options, bool ask, VFile** outNewFile) {
  if (outNewFile) *outNewFile = nullptr;
  if (!picture) return kNoPicture;
  if (gQTVersion == 0) return kQuickTimeMissing;
  char path[256] = {};
  if (!ask && file) {
    VText full;
    file->GetFullPath(full);
    full.ToCString(path, sizeof path, kCharSetAnsi);
  }
  QTHandle qt = QTPictureFromHandle(picture);
  const sWORD result = ExportPictureWithQuickTime(path, qt, exporterSubtype, options);
  FreeQuickTimeHandle(qt);
  if (result == 0 && ask && outNewFile && path[0])
    *outNewFile = new VFile(path, kCharSetAnsi, MakeFourCharCode('?', '?', '?', '?'), 0, 0);
  return result;
}

VFile* QTChooseFile() {
  char path[1024] = {};
  ChooseFileWithQuickTime(path, sizeof path);
  return path[0] ? new VFile(path, kCharSetAnsi, MakeFourCharCode('?', '?', '?', '?'), 0, 0) : nullptr;
}

bool RunQTImageSettingsDialog(void* settings) {
  return gQTVersion != 0 && RunImageSettingsDialogWithQuickTime(settings);
}

sLONG QuantizeSpatialQuality(sLONG quality) {
  if (quality >= 1024) return 1024;
  if (quality >= 1023) return 1023;
  if (quality >= 768) return 768;
  if (quality >= 512) return 512;
  if (quality < 256) return 0;
  return 256;
}

void NormalizeQTQuality(sLONG& quality) { quality = QuantizeSpatialQuality(quality); }

sLONG QTConvertPictureFile(VFile& source, VFile& destination, VQTPictureParams& params, bool progress, bool jpeg) {
  // The packed field is not aligned: normalised through a copy.
  sLONG quality = params.quality;
  NormalizeQTQuality(quality);
  params.quality = quality;
  if (gQTVersion == 0) return uWORD(kQuickTimeMissing);
  char sourcePath[261] = {}, destinationPath[261] = {};
  VText path;
  source.GetFullPath(path);
  path.ToCString(sourcePath, sizeof sourcePath, kCharSetAnsi);
  VText other;
  destination.GetFullPath(other);
  const bool inPlace = PathTextToUtf8(other) == PathTextToUtf8(path);
  if (!inPlace) other.ToCString(destinationPath, sizeof destinationPath, kCharSetAnsi);
  const sWORD converted = ConvertPictureFileWithQuickTime(sourcePath, inPlace ? nullptr : destinationPath,
                                                          params.codecType, params.second, quality, params.third,
                                                          0, nullptr, progress ? 4 : 0, params.codecType, 0);
  if (!jpeg || converted != 0) return uWORD(converted);
  return uWORD(sWORD(QTRewritePictureFileAsJPEG(destination, progress)));
}

sLONG QTExportPictureFileAsJPEG(VFile& source, VFile& destination, sLONG quality, bool progress) {
  VQTPictureParams params;
  params.codecType = MakeFourCharCode('j', 'p', 'e', 'g');
  params.quality = quality;
  return QTConvertPictureFile(source, destination, params, progress, true);
}

sLONG QTRewritePictureFileAsJPEG(VFile& file, bool) {
  constexpr sLONG kPictureStart = 522;  // the 512-byte file header, the picture's size and frame
  constexpr uLONG kJpegStart = 0xFFD8FFE0;
  VFile source(file);
  if (source.Open(1) != kFileOK) return kQTRewriteFailed;
  VFileStream stream(&source, 0);
  if (stream.OpenReading() != 0 || stream.SetPos(kPictureStart) != 0) return kQTRewriteFailed;
  // The opcodes up to the compressed data.
  sLONG jpegAt = -1, jpegLength = 0;
  for (;;) {
    uLONG opcode = 0;
    if (!ReadBig(stream, &opcode, 2) || opcode == 0x00FF) break;
    if (opcode == 0x8200) {
      const sLONG noted = stream.GetPos();
      uLONG dataLength = 0;
      if (!ReadBig(stream, &dataLength, 4) || stream.SkipBytes(82) != 0) break;
      uLONG word = 0;
      while (ReadBig(stream, &word, 4) && word != kJpegStart) stream.SetPosByOffset(-2);
      if (word != kJpegStart) break;
      jpegAt = stream.GetPos() - 4;
      jpegLength = sLONG(dataLength) - (jpegAt - noted) + 4;
      break;
    }
    const sLONG skip = GetPictOpcodeDataLength(&stream, sWORD(opcode));
    if (skip < 0 || stream.SkipBytes(skip) != 0) break;
  }
  // The JPEG's own marker must lie inside the compressed data the opcode declares.
  if (jpegAt < 0 || jpegLength < 4 || sLONG8(jpegAt) + jpegLength > source.GetSize()) return kQTRewriteFailed;
  stream.SetPos(jpegAt);

  // The new name: what follows the last '.' becomes "jpg".
  VText path;
  file.GetFullPath(path);
  const std::string utf8 = PathTextToUtf8(path);
  const size_t dot = utf8.rfind('.');
  const size_t slash = utf8.rfind('/');
  const std::string jpegPath =
      (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? utf8.substr(0, dot + 1) : utf8 + ".") + "jpg";
  VFile jpeg(Utf8ToPathText(jpegPath));
  // A picture file already named .jpg is replaced by its JPEG; another file of that name stays.
  const bool itself = jpegPath == utf8;
  if (!itself && jpeg.Exists()) return kFileAlreadyExists;
  if (jpeg.Create(itself) != kFileOK) return kQTRewriteFailed;
  // Up to 64 KiB at a time, less while memory is refused.
  std::unique_ptr<char[]> buffer;
  sLONG bufferSize = 65536;
  while (bufferSize > 0 && !(buffer = std::unique_ptr<char[]>(new (std::nothrow) char[size_t(bufferSize)])))
    bufferSize /= 2;
  bool copied = buffer != nullptr;
  for (sLONG left = jpegLength; copied && left > 0;) {
    sLONG count = std::min(left, bufferSize);
    copied = stream.GetData(buffer.get(), &count) == 0 && count > 0 && jpeg.Write(buffer.get(), count) == kFileOK;
    left -= count;
  }
  stream.CloseReading();
  source.Close();
  if (!copied) {
    // Nothing of the half JPEG takes the name; the picture file stays.
    jpeg.AbandonCreate();
    return kQTRewriteFailed;
  }
  if (jpeg.Close() != kFileOK) return kQTRewriteFailed;
  if (itself) return 0;
  return source.Delete() == kFileOK ? sLONG(0) : sLONG(kQTRewriteFailed);
}

}  // namespace oldbox
