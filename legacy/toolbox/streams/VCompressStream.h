#pragma once
// Data in blocks of at most 32,768 bytes compressed by the host's block compressor (method 1
// LZ3A, any other AR), each optionally guarded by the MD5 of its raw and of its stored bytes. A
// block that does not shrink is stored raw.
//
// Block: 'Comp', the method word (the method in bits 0-7, 0x100 when no digests follow), the
// stored size, the raw size, [the two digests], the stored bytes.
#include <vector>

#include "legacy/toolbox/streams/VLayerStream.h"

namespace oldbox {

class VCompressStream : public VLayerStream {
 public:
  static constexpr uLONG kTag = 0x436F6D70;  // 'Comp'
  static constexpr sLONG kRawBlockSize = 32768;
  static constexpr sLONG kStoredBlockSize = 65536;

  // The inner stream stays the caller's.
  VCompressStream(VStream* inner, sLONG method, bool withMD5);
  // A stream still writing writes its last block; the inner stream stays open.
  ~VCompressStream() override;

  sWORD CloseReading() override;
  sWORD CloseWriting(bool setSize) override;
  sWORD DoPutData(const void* source, sLONG count) override;
  sWORD DoGetData(void* target, sLONG* inOutCount) override;

 private:
  sWORD Prepare(uLONG state) override;
  sWORD WriteBlock(bool final);
  sWORD ReadBlock();

  sLONG fMethod;
  bool fWithMD5;
  std::vector<uBYTE> fCompressed;
  std::vector<uBYTE> fRaw;
  uLONG fRawFill = 0;  // writing: bytes pending; reading: the next byte to deliver
  uLONG fRawSize = 0;  // reading: the bytes of the block in hand
};

}  // namespace oldbox
