#pragma once
// A stream over a legacy file through a buffer (64 KB unless set): bytes written stay in the
// buffer until it fills, moves or the stream closes. Positions are 64-bit inside; the stream
// interface's 32-bit forms answer the low part.
#include <vector>

#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

class VFile;

class VFileStream : public VStream {
 public:
  // The file stays the caller's; the stream opens it when it is not open and then closes it.
  VFileStream(VFile* file, uBYTE fork);
  ~VFileStream() override;
  VFileStream(const VFileStream&) = delete;
  VFileStream& operator=(const VFileStream&) = delete;

  QZ_TOOLBOX_STREAM_TRANSFER_OVERRIDES;
  sLONG GetSize() override { return sLONG(fLogicalSize); }
  sLONG GetPos() override;
  sWORD SetSize(sLONG size) override { return SetSize8(size); }
  sWORD SetPos(sLONG position) override { return SetPos8(uLONG(position)); }
  sWORD SetPosByOffset(sLONG delta) override { return SetPos8(fPosition + delta); }
  sLONG FindByte(uBYTE value) override { return Find(&value, 1); }
  sLONG FindWord(sWORD value) override { return Find(&value, 2); }
  sLONG FindLong(sLONG value) override { return Find(&value, 4); }

  sLONG8 GetSize8() const { return fLogicalSize; }
  sLONG8 GetPos8() const { return fPosition; }
  sWORD SetSize8(sLONG8 size);
  sWORD SetPos8(sLONG8 position);
  // Flushes a writing stream, then takes a buffer of that capacity (0: none).
  sWORD SetBufferSize(sLONG capacity);
  // Writes out the buffered bytes; the file asks it before it reads.
  void FlushBuffer();
  bool IsWriting() const { return fOpen && fWriting; }
  VFile* GetFile() const { return fFile; }

 private:
  sWORD Allocate();
  sWORD FileError(sLONG code);
  sLONG Find(const void* value, sLONG width);

  bool fOwnsFile = false;
  bool fOpen = false;
  bool fWriting = false;
  uBYTE fFork;
  VFile* fFile;
  sLONG8 fPosition = 0;
  sLONG8 fLogicalSize = 0;
  sLONG8 fBufferStart = 0;
  sLONG fBufferCount = 0;
  sLONG fCapacity = 0;
  std::vector<char> fBuffer;
};

}  // namespace oldbox
