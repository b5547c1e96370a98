#pragma once
// The compression layer of a backup archive: the stream in blocks of at most 32,768 bytes, each
// compressed by the archive's method and guarded by the MD5 of its uncompressed and of its
// stored bytes. A block that does not shrink is stored as it is.
//
// Block, little-endian: 'Comp', flags (method in bits 0-7, 0x100 = no digests), stored size S,
// uncompressed size U, [MD5 of the U bytes, MD5 of the S bytes], the S stored bytes.
#include <memory>
#include <vector>

#include "maintenance/archive/VArchiveLayer.h"

class ICompressionProvider {
 public:
  virtual ~ICompressionProvider() = default;
  // The compressed length in `destination` (65,536 bytes), or 0 when the data did not shrink or
  // could not be compressed.
  virtual nexa::sLONG Compress(const void* source, nexa::sLONG length, void* destination) = 0;
  // The bytes produced (0 when the work area could not be had).
  virtual nexa::sLONG Decompress(const void* source, nexa::sLONG length, void* destination,
                                 nexa::sLONG expected) = 0;
};

// Method 1, "Fast".
class VLZ3ACompressor : public nexa::VObject, public ICompressionProvider {
 public:
  nexa::sLONG Compress(const void* source, nexa::sLONG length, void* destination) override;
  nexa::sLONG Decompress(const void* source, nexa::sLONG length, void* destination, nexa::sLONG expected) override;
};

// Method 2, "Compact".
class VARCompressor : public nexa::VObject, public ICompressionProvider {
 public:
  nexa::sLONG Compress(const void* source, nexa::sLONG length, void* destination) override;
  nexa::sLONG Decompress(const void* source, nexa::sLONG length, void* destination, nexa::sLONG expected) override;
};

class VCompressStream : public VArchiveLayer {
 public:
  static constexpr nexa::sLONG kBlockSize = 32768;
  static constexpr nexa::sLONG kStoredSize = 65536;

  VCompressStream(nexa::VStream* lower, nexa::sLONG method, bool digests);  // lower not owned
  ~VCompressStream() override;

 protected:
  QZ_STREAM_TRANSFER_OVERRIDES;
  nexa::VError DoFlush() override;

 private:
  nexa::VError Prepare();
  nexa::VError FlushBlock(bool force);
  nexa::VError ReadBlock(bool* outEnd);
  void Release();

  nexa::sLONG fMethod;
  bool fDigests;
  std::unique_ptr<ICompressionProvider> fCompressor;
  std::vector<nexa::uBYTE> fData;    // uncompressed bytes of the current block
  std::vector<nexa::uBYTE> fStored;  // its stored form
  size_t fCount = 0;                 // writing: pending; reading: already served
  size_t fBlockLength = 0;           // reading: U of the current block
};
