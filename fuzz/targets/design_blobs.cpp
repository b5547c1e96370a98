// The design objects' stored forms read from a structure: the first byte chooses the reader (a
// comment blob, a method list block of this or the other byte order, a list of the previous
// generation, a code descriptor, a comment of the previous format), the rest is its bytes. Nothing may read past them, and what a
// reader accepts must hold together.
#include <cstdlib>
#include <memory>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "design/VComment.h"
#include "design/VMethodList.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPtrStream.h"

QZ_FUZZ_TARGET(design_blobs) {
  using namespace nexa;
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 5) {
    case 0: {
      VString rtf;
      if (ParseCommentBlob(bytes, length, rtf) && MakeCommentBlob(rtf).size() > length) std::abort();
      break;
    }
    case 1: {
      std::vector<uBYTE> block(bytes, bytes + length);
      if (SwapMethodListHandle(block, true)) {
        std::unique_ptr<VMethodList> list(VMethodList::FromBlock(block));
        for (sLONG i = 1; list && i <= list->CountMethods(); ++i) {
          VString name;
          list->GetMethodNameById(list->GetIdAt(i), name);
        }
      }
      break;
    }
    case 2: {
      std::vector<uBYTE> block(bytes, bytes + length);
      if (!ConvertLegacyMethodList(block, sLONG(length % 17))) break;
      std::unique_ptr<VMethodList> list(VMethodList::FromBlock(block));
      if (!list) std::abort();
      break;
    }
    case 4: {
      // A converted comment is one of the current layout, or the bytes are left as they were.
      std::vector<uBYTE> blob(bytes, bytes + length);
      bool done = false;
      if (ConvertLegacyComment(&blob, &done)) {
        VString rtf;
        if (!ParseCommentBlob(blob.data(), blob.size(), rtf)) std::abort();
      } else if (blob != std::vector<uBYTE>(bytes, bytes + length)) {
        std::abort();
      }
      break;
    }
    default: {
      VConstPtrStream stream(bytes, VSize(length));
      stream.OpenReading();
      VError error = VE_OK;
      if (VCodeDescriptor* d = ReadCodeDescriptor(&stream, &error)) {
        VPtrStream out;
        out.OpenWriting();
        WriteCodeDescriptor(&out, d);
        out.CloseWriting();
        d->Release();
      }
      break;
    }
  }
  return 0;
}
