// The stream form of VString: a 32-bit count of UTF-16 units, then the units, integers in the
// stream's byte order.
#include <algorithm>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VString.h"

namespace nexa {

VError VString::WriteToStream(VStream* stream, sLONG) const {
  if (VError err = stream->PutLong(fLength); err != VE_OK) return err;
  return stream->PutWords(reinterpret_cast<const sWORD*>(GetCPointer()), VSize(fLength));
}

VError VString::ReadFromStream(VStream* stream, sLONG) {
  sLONG count = 0;
  if (VError err = stream->GetLong(count); err != VE_OK) {
    Clear();
    return err;
  }
  if (count < 0) {
    Clear();
    return VE_STREAM_BAD_DATA;
  }
  // The count comes from the data: grow as the units arrive rather than trusting it up front.
  constexpr sLONG kFirstChunk = 4096;
  Clear();
  sLONG done = 0;
  while (done < count) {
    sLONG capacity = std::min(count, std::max(kFirstChunk, done * 2));
    UniChar* p = GetCPointerForWrite(capacity);
    if (!p) {
      Clear();
      return VE_MEMORY_FULL;
    }
    VSize n = VSize(capacity - done);
    VError err = stream->GetWords(reinterpret_cast<sWORD*>(p + done), &n);
    done += sLONG(n);
    Validate(done);
    if (err != VE_OK) {
      Clear();
      return err;
    }
  }
  return VE_OK;
}

}  // namespace nexa
