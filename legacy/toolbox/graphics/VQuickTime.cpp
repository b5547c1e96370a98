#include "legacy/toolbox/graphics/VQuickTime.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <new>
#include <vector>

#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "platform/vuzorere/FileDialogs.h"

namespace oldbox {

struct VQuickTimeBlock {
  std::vector<char> bytes;
  sLONG locks = 0;
};

namespace {
std::atomic<sLONG> gLiveQuickTimeHandles{0};
// QuickTime's answers for a picture no exporter takes, and for a file that cannot be written.
constexpr sWORD kQuickTimeCannotExport = -8969;
constexpr sWORD kQuickTimeCannotWrite = -36;
}

sLONG StartQuickTime() { return 0; }
void StopQuickTime() {}

QTHandle NewQuickTimeHandle(sLONG size) {
  if (size < 0) return nullptr;
  auto* block = new (std::nothrow) VQuickTimeBlock;
  if (!block) return nullptr;
  try {
    block->bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  ++gLiveQuickTimeHandles;
  return block;
}

bool ResizeQuickTimeHandle(QTHandle handle, sLONG size) {
  if (!handle || size < 0) return false;
  // A locked block keeps its address: it may shrink, not move.
  if (handle->locks > 0 && size_t(size) > handle->bytes.capacity()) return false;
  try {
    handle->bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

sLONG GetQuickTimeHandleSize(QTHandle handle) { return handle ? sLONG(handle->bytes.size()) : 0; }

void FreeQuickTimeHandle(QTHandle handle) {
  if (!handle) return;
  --gLiveQuickTimeHandles;
  delete handle;
}

char* LockQuickTimeHandle(QTHandle handle) {
  if (!handle) return nullptr;
  ++handle->locks;
  return handle->bytes.data();
}

void UnlockQuickTimeHandle(QTHandle handle) {
  if (handle && handle->locks > 0) --handle->locks;
}

QTHandle DuplicateQuickTimeHandle(QTHandle handle) {
  if (!handle) return nullptr;
  QTHandle copy = NewQuickTimeHandle(sLONG(handle->bytes.size()));
  if (copy) copy->bytes = handle->bytes;
  return copy;
}

sLONG GetLiveQuickTimeHandleCount() { return gLiveQuickTimeHandles; }

QTHandle ConvertPictureWithQuickTime(QTHandle, sLONG) { return nullptr; }
QTHandle TransformPictureWithQuickTime(sLONG, QTHandle) { return nullptr; }

QTHandle PictureFromDataWithQuickTime(const void*, sLONG, sLONG, sLONG* outExtra) {
  if (outExtra) *outExtra = 0;
  return nullptr;
}

sWORD CompressPictureWithQuickTime(QTHandle source, QTHandle destination, uLONG codecType, sLONG quality) {
  return QTCompressPicture(source, destination, quality, codecType);
}

sWORD ConvertPictureFileWithQuickTime(const char*, const char*, uLONG, sLONG, sLONG, sLONG, sLONG, QTProgressProc, sLONG,
                                      uLONG, sLONG) {
  return kQuickTimeMissing;
}

sWORD ImportPictureFileWithQuickTime(const char*, sLONG, QTHandle, QTProgressProc, sLONG) { return kQuickTimeMissing; }
sWORD ExportPictureWithQuickTime(char* path255, QTHandle picture, uLONG exporterSubtype, sLONG) {
  if (!path255 || !picture) return 0;
  // Choosing the file is the caller's dialog: without a path there is nothing to export to.
  if (!path255[0]) return kQuickTimeMissing;
  QTHandle file = QTExportPictureToHandle(picture, exporterSubtype);
  if (!file) return kQuickTimeCannotExport;
  const std::string path(path255, strnlen(path255, 255));
  const std::string temporary = path + ".export-tmp";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(LockQuickTimeHandle(file), GetQuickTimeHandleSize(file));
    UnlockQuickTimeHandle(file);
    written = bool(out.flush());
  }
  FreeQuickTimeHandle(file);
  // Written whole beside the file, then put in its place: a failure leaves the old file.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return kQuickTimeCannotWrite;
  }
  return 0;
}

void ChooseFileWithQuickTime(char* buffer, sLONG capacity) {
  if (!buffer || capacity <= 0) return;
  buffer[0] = 0;
  // The toolkit's open dialog over the files the picture codecs read; a path longer than the
  // buffer is refused by the dialog, never cut.
  static const char kFilter[] = "Pictures\0*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pct;*.pict\0All files\0*.*\0";
  std::vector<char> chosen(size_t(capacity), 0);
  vuzorere::OpenFileName request;
  request.filter = kFilter;
  request.file = chosen.data();
  request.maxFile = uint32_t(capacity);
  request.flags = vuzorere::kOFNHideReadOnly | vuzorere::kOFNPathMustExist | vuzorere::kOFNFileMustExist;
  if (vuzorere::GetOpenFileNameA(&request)) std::memcpy(buffer, chosen.data(), size_t(capacity));
  buffer[capacity - 1] = 0;
}

bool RunImageSettingsDialogWithQuickTime(void*) { return false; }

sWORD InitializeQTML(sLONG) { return kQuickTimeMissing; }
void TerminateQTML() {}
sWORD EnterMovies() { return kQuickTimeMissing; }
void ExitMovies() {}
QTComponent FindNextComponent(QTComponent, const QTComponentDescription&) { return nullptr; }

sWORD GetComponentInfo(QTComponent, QTComponentDescription* out, QTHandle, QTHandle) {
  if (out) *out = QTComponentDescription{};
  return kQuickTimeMissing;
}

sWORD OpenComponent(QTComponent, QTComponentInstance* out) {
  if (out) *out = nullptr;
  return kQuickTimeMissing;
}

sWORD OpenADefaultComponent(uLONG, uLONG, QTComponentInstance* out) { return OpenComponent(nullptr, out); }
QTComponentInstance OpenDefaultComponent(uLONG, uLONG) { return nullptr; }
sWORD CloseComponent(QTComponentInstance) { return kQuickTimeMissing; }

sWORD GraphicsImportGetMIMETypeList(QTComponentInstance, QTAtomContainer* out) {
  if (out) *out = nullptr;
  return kQuickTimeMissing;
}

sWORD GraphicsImportGetExportImageTypeList(QTComponentInstance importer, QTAtomContainer* out) {
  return GraphicsImportGetMIMETypeList(importer, out);
}

sWORD GraphicsExportGetMIMETypeList(QTComponentInstance exporter, QTAtomContainer* out) {
  return GraphicsImportGetMIMETypeList(exporter, out);
}

sWORD GraphicsExportGetDefaultFileNameExtension(QTComponentInstance, uLONG* out) {
  if (out) *out = 0;
  return kQuickTimeMissing;
}

sWORD GraphicsExportGetDefaultFileTypeAndCreator(QTComponentInstance, uLONG* outType, uLONG* outCreator) {
  if (outType) *outType = 0;
  if (outCreator) *outCreator = 0;
  return kQuickTimeMissing;
}

sWORD QTCountChildrenOfType(QTAtomContainer, QTAtom, uLONG) { return 0; }

QTAtom QTFindChildByIndex(QTAtomContainer, QTAtom, uLONG, sWORD, sLONG* outID) {
  if (outID) *outID = 0;
  return 0;
}

sWORD QTCopyAtomDataToPtr(QTAtomContainer, QTAtom, bool, sLONG, void*, sLONG* outSize) {
  if (outSize) *outSize = 0;
  return kQuickTimeMissing;
}

}  // namespace oldbox
