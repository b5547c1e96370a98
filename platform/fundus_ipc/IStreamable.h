#pragma once
#include "platform/fundus/Kernel.h"

namespace nexa {

class VStream;

// An object that writes itself to a stream and reads itself back, in the stream's byte order.
class IStreamable {
 public:
  virtual ~IStreamable() = default;
  virtual VError ReadFromStream(VStream* stream, sLONG param = 0) = 0;
  virtual VError WriteToStream(VStream* stream, sLONG param = 0) const = 0;
};

// What a streamable answers when it has no stream to read from or write to.
constexpr VError VE_STREAM_CANNOT_READ = MakeVError(kCOMPONENT_NEXA, 203);
constexpr VError VE_STREAM_CANNOT_WRITE_TO = MakeVError(kCOMPONENT_NEXA, 204);

}  // namespace nexa
