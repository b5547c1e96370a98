#pragma once
// A buffered reader of one segment file: a window of whole 4 KB pages that is reloaded only when
// a read leaves it; reads longer than the window go to the file directly.
#include <vector>

#include "platform/fundus/VFileDesc.h"

class AFastRead {
 public:
  static constexpr nexa::sLONG kPageSize = 4096;
  // The descriptor is not owned; the buffer holds the size rounded up to whole pages.
  AFastRead(nexa::VFileDesc* desc, nexa::sLONG size);

  // Bytes delivered; fewer than asked at the file's end (the last error says so). A null
  // destination only moves the position.
  nexa::sLONG Read(void* destination, nexa::sLONG length);
  void SetPos(nexa::sLONG8 offset) { fPos = offset; }
  nexa::sLONG8 GetPos() const { return fPos; }
  nexa::VError GetLastError() const { return fLastError; }
  bool IsValid() const { return fDesc != nullptr; }
  // The file's size when the reader was made (the import only reads).
  nexa::sLONG8 GetFileSize() const { return fFileSize; }
  // The end of the furthest bytes delivered (0 before any read).
  nexa::sLONG8 GetFurthestRead() const { return fFurthest; }

 private:
  nexa::VFileDesc* fDesc;
  nexa::sLONG8 fFileSize = 0;
  nexa::sLONG fPages = 1;
  std::vector<nexa::uBYTE> fBuffer;
  nexa::sLONG8 fWindowStart = 0;
  nexa::sLONG fWindowValid = 0;
  nexa::sLONG8 fPos = -1;
  nexa::sLONG8 fFurthest = 0;
  nexa::VError fLastError = nexa::VE_OK;
};
