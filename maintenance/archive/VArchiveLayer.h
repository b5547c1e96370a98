#pragma once
// What the compression, redundancy and interlacing layers share: the stream below (not owned),
// no size, position or resizing (error 2), and reads served from the unit (block, group or
// matrix) last decoded.
#include <functional>
#include <vector>

#include "platform/fundus/VStream.h"

class VArchiveLayer : public nexa::VStream {
 protected:
  explicit VArchiveLayer(nexa::VStream* lower) : fLower(lower) {}

  nexa::sLONG8 DoGetSize() override { return 0; }
  nexa::VError DoSetSize(nexa::sLONG8) override;
  nexa::VError DoSetPos(nexa::sLONG8) override;

  // Delivers bytes [next, end) of `data`, calling `refill` (which sets next and end anew, or
  // *outEnd at the clean end of the lower stream) each time they are used up.
  static nexa::VError Serve(void* buffer, nexa::VSize* ioCount, const std::vector<nexa::uBYTE>& data, size_t& next,
                            size_t& end, const std::function<nexa::VError(bool*)>& refill);

  nexa::VStream* fLower;
};
