#pragma once
// The zip component ('Zip '): gzip streams in memory, over zlib.
#include "platform/fundus_ipc/VComponentManager.h"

namespace nexa {

class VStream;

constexpr OsType kZipComponentType = MakeOsType('Z', 'i', 'p', ' ');

// Compression levels the component takes. The default level's header carries the best level's
// mark (XFL 2): gzip has none for a middle level, and the BLOB commands read a header without a
// mark as not compressed.
enum : sLONG { kZipLevelFastest = 17, kZipLevelDefault = 21, kZipLevelBest = 25 };

// Errors of the component.
constexpr VError VE_ZIP_BAD_LEVEL = MakeVError(kZipComponentType, 106);
constexpr VError VE_ZIP_BAD_DATA = MakeVError(kZipComponentType, 107);
constexpr VError VE_ZIP_TOO_LARGE = MakeVError(kZipComponentType, 108);
constexpr VError VE_ZIP_FAILED = MakeVError(kZipComponentType, 109);

class CZipComponent : public CComponent {
 public:
  OsType GetComponentType() const override { return kZipComponentType; }
  // Writes one gzip member of the bytes to the stream (opened for writing by the caller).
  // VE_ZIP_BAD_LEVEL for a level other than the three above.
  virtual VError CompressMemory(const void* bytes, sLONG8 size, sLONG level, VStream* out) = 0;
  // Writes what the gzip members of the bytes expand to, in blocks, never more than
  // maxExpandedSize bytes (VE_ZIP_TOO_LARGE then, whatever the stream's trailer claims).
  // VE_ZIP_BAD_DATA for bytes that are not gzip or fail its checks.
  virtual VError ExpandMemory(const void* bytes, sLONG8 size, VStream* out, sLONG8 maxExpandedSize = -1) = 0;
};

// Makes the zip component known to the component manager.
void RegisterZipComponent();

}  // namespace nexa
