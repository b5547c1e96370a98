#include "legacy/toolbox/graphics/VQuickTime.h"

#include <atomic>
#include <new>
#include <vector>

namespace oldbox {

struct VQuickTimeBlock {
  std::vector<char> bytes;
  sLONG locks = 0;
};

namespace {
std::atomic<sLONG> gLiveQuickTimeHandles{0};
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

sWORD CompressPictureWithQuickTime(QTHandle, QTHandle, uLONG, sLONG) { return kQuickTimeMissing; }

sWORD ConvertPictureFileWithQuickTime(const char*, const char*, uLONG, sLONG, sLONG, sLONG, sLONG, QTProgressProc, sLONG,
                                      uLONG, sLONG) {
  return kQuickTimeMissing;
}

sWORD ImportPictureFileWithQuickTime(const char*, sLONG, QTHandle, QTProgressProc, sLONG) { return kQuickTimeMissing; }
sWORD ExportPictureWithQuickTime(char*, QTHandle, uLONG, sLONG) { return kQuickTimeMissing; }

void ChooseFileWithQuickTime(char* buffer, sLONG capacity) {
  if (buffer && capacity > 0) buffer[0] = 0;
}

bool RunImageSettingsDialogWithQuickTime(void*) { return false; }

}  // namespace oldbox
