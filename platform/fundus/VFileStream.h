#pragma once
#include <memory>
#include <vector>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VStream.h"

namespace nexa {

// A buffered stream over a file. On a VFile, the file is opened by OpenReading (read only) or
// OpenWriting (read-write with the options: by default created when missing and emptied) and
// closed with the stream. On an open VFileDesc, the stream reads and writes it from position 0
// and leaves it open. Writing keeps the bytes beyond what is written unless the file was emptied;
// GetSize is the larger of the two.
class VFileStream : public VStream {
 public:
  explicit VFileStream(const VFile& file, int options = FO_CREATE_IF_NOT_FOUND | FO_OVERWRITE);
  explicit VFileStream(VFileDesc* desc);  // not owned
  ~VFileStream() override;

 protected:
  VError DoOpenReading() override;
  VError DoOpenWriting() override;
  VError DoCloseReading() override;
  VError DoCloseWriting(bool setSize) override;
  VError DoPutData(const void* data, VSize count) override;
  VError DoGetData(void* buffer, VSize* ioCount) override;
  sLONG8 DoGetSize() override;
  VError DoSetSize(sLONG8 size) override;
  VError DoSetPos(sLONG8 pos) override;
  VError DoFlush() override;

 private:
  VError WriteBuffer();
  VError ResizeReplacement(VSize size);
  void CloseOwnDesc();

  VFilePath fPath;
  int fOptions = 0;
  VFileDesc* fDesc = nullptr;
  std::unique_ptr<VFileDesc> fOwnedDesc;
  bool fAtomic = false;
  std::vector<char> fReplacement;  // the content being written with FO_REPLACE_ATOMICALLY
  std::vector<char> fBuffer;
  sLONG8 fBufferStart = 0;  // file position of fBuffer[0]
  VSize fBufferLength = 0;
  bool fBufferDirty = false;
  sLONG8 fSize = 0;
};

}  // namespace nexa
