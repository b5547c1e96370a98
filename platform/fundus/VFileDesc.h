#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

class VFile;

enum FileAccess { FA_READ = 0, FA_READ_WRITE = 1 };

// Options of VFile::Open, combined with |.
enum FileOpenOptions {
  FO_DEFAULT = 0,
  FO_CREATE_IF_NOT_FOUND = 2,
  FO_OVERWRITE = 4,  // the content is emptied on opening
  // VFileStream only: the bytes written are kept in memory and replace the file atomically when
  // the writing closes without error (see VFile::SetContent); a failed writing leaves the file.
  FO_REPLACE_ATOMICALLY = 0x100,
};

// An open file. Reads and writes go at the descriptor's own position (GetData/PutData, which
// move it) or at a given one (...AtPos, which leave the position after the bytes moved). The file
// is closed with the object.
class VFileDesc : public VObject {
 public:
  ~VFileDesc() override;
  VFileDesc(const VFileDesc&) = delete;
  VFileDesc& operator=(const VFileDesc&) = delete;

  // A read that finds the end first delivers what there is and answers VE_STREAM_EOF.
  VError GetData(void* buffer, VSize count, VSize* outRead = nullptr);
  VError PutData(const void* data, VSize count, VSize* outWritten = nullptr);
  VError GetDataAtPos(void* buffer, VSize count, sLONG8 pos, VSize* outRead = nullptr);
  VError PutDataAtPos(const void* data, VSize count, sLONG8 pos, VSize* outWritten = nullptr);

  sLONG8 GetPos() const { return fPos; }
  VError SetPos(sLONG8 pos, bool fromStart = true);  // else from the current position
  VError GetSize(sLONG8* outSize) const;
  sLONG8 GetSize() const;  // -1 on error
  VError SetSize(sLONG8 size);
  // Pushes the written bytes to the disk.
  VError Flush();
  VError Close();
  bool IsOpen() const { return fFd >= 0; }
  FileAccess GetMode() const { return fAccess; }
  // The file this descriptor was opened on (not retained).
  VFile* GetParentVFile() const { return fFile.Get(); }

 private:
  friend class VFile;
  VFileDesc(VFile* adoptedFile, int fd, FileAccess access);

  VRefPtr<VFile> fFile;
  int fFd;
  FileAccess fAccess;
  sLONG8 fPos = 0;
};

}  // namespace nexa
