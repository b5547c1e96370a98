#include "maintenance/archive/VArchiveLayer.h"

#include <algorithm>
#include <cstring>

#include "maintenance/archive/ArchiveFormat.h"

using namespace nexa;

VError VArchiveLayer::DoSetSize(sLONG8) { return archive::kErrUnsupported; }
VError VArchiveLayer::DoSetPos(sLONG8) { return archive::kErrUnsupported; }

VError VArchiveLayer::Serve(void* buffer, VSize* ioCount, const std::vector<uBYTE>& data, size_t& next, size_t& end,
                            const std::function<VError(bool*)>& refill) {
  VSize wanted = *ioCount;
  *ioCount = 0;
  uBYTE* out = static_cast<uBYTE*>(buffer);
  while (*ioCount < wanted) {
    if (next >= end) {
      bool atEnd = false;
      if (VError err = refill(&atEnd); err != VE_OK) return err;
      if (atEnd) break;
      continue;  // a unit may hold no data
    }
    VSize take = std::min(wanted - *ioCount, end - next);
    std::memcpy(out + *ioCount, data.data() + next, take);
    next += take;
    *ioCount += take;
  }
  return VE_OK;
}
