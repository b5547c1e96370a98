// A legacy memory resource block as the toolbox opens one (a packed view, a stored blob): in
// either byte order, over a fixed buffer and over a handle. Every resource is fetched, its
// fields flipped by the per-type flipper both ways (which must give its bytes back); then one
// is added, one removed, the block flushed and opened again, which must find what was left.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VMemResFile.h"

namespace {

oldbox::VMemoryMgr_Mac gLegacyResourcesMemory;

// Every resource of the file, fetched, flipped both ways and given back; the count seen.
long ReadLegacyResources(oldbox::VMemResFile& file) {
  using namespace oldbox;
  long seen = 0;
  VArrayLong* types = file.GetResourceTypes();
  if (!types) return 0;
  for (sLONG t = 1; t <= types->GetCount(); ++t) {
    const auto type = uLONG(types->GetLong(t));
    delete file.GetResourceNames(type);
    VArrayWord* ids = file.GetResourceIDs(type);
    if (!ids) continue;
    for (sLONG i = 1; i <= ids->GetCount(); ++i) {
      VHandle resource = file.GetResource(type, ids->GetWord(i), nullptr);
      if (!resource) continue;
      ++seen;
      const sLONG size = file.GetResourceSize(resource);
      char* data = file.LockResource(resource);
      std::vector<char> before(data, data + size);
      if (FlipResource(1, type, size, data) != FlipResource(0, type, size, data)) std::abort();
      if (size > 0 && std::memcmp(before.data(), data, size_t(size)) != 0) std::abort();
      file.UnlockResource(resource);
      file.ReleaseResource(resource);
    }
    delete ids;
  }
  delete types;
  return seen;
}

}  // namespace

QZ_FUZZ_SETUP(legacy_resources) { oldbox::VMemoryMgr::Install(&gLegacyResourcesMemory); }

QZ_FUZZ_TARGET(legacy_resources) {
  using namespace oldbox;
  if (size > 1 << 20) return 0;
  {
    VMemResFile fixed(data, sLONG(size));
    ReadLegacyResources(fixed);
    if (fixed.AddResource(MakeFourCharCode('D', 'A', 'T', 'A'), 1, nullptr, "x", 1) != -1) std::abort();
  }
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle block = memory->NewHandleFromData(data, sLONG(size));
  if (!block) return 0;
  long left = 0;
  bool open = false;
  {
    VMemResFile file(block, false);
    open = file.IsOpen();
    if (open) {
      long seen = ReadLegacyResources(file);
      const uLONG type = MakeFourCharCode('F', 'U', 'Z', 'Z');
      if (file.AddResource(type, -1, nullptr, "added", 5) == -1) std::abort();
      if (VArrayLong* types = file.GetResourceTypes()) {
        const auto first = uLONG(types->GetLong(1));
        if (file.RemoveResource(first, file.GetIndResourceID(first, 1))) --seen;
        delete types;
      }
      left = seen + 1;
      if (file.Flush() != 0) std::abort();
    }
  }
  if (open) {
    VMemResFile again(block, false);
    if (!again.IsOpen() || again.IsDirty() || ReadLegacyResources(again) != left) std::abort();
  }
  memory->DisposeHandle(block);
  return 0;
}
