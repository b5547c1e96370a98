// The IFF chunk engine that layouts, form lists and other chunked resources are read through:
// every group (FORM, LIST, CAT, PROP) opened as the readers open them, every chunk read in
// pieces as bytes, words, longs and Pascal strings, either byte order as the first header says.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "legacy/compat/IFFFile.h"
#include "platform/fundus/VMemory.h"

namespace {

struct IFFFuzzFrame : IFFClientFrame {
  int depth = 0;
  int chunks = 0;
};

nexa::sLONG IFFFuzzReadGroup(IFFGroupContext* parent) {
  auto* frame = static_cast<IFFFuzzFrame*>(parent->frame);
  // The program's readers stop nesting long before this.
  if (frame->depth >= 64) return kIFFBadForm;
  IFFGroupContext group;
  nexa::sLONG result = IFFOpenReadGroup(parent, &group);
  if (result != 0) return result;
  ++frame->depth;
  for (;;) {
    result = parent->chunkID == kIFF_FORM ? IFFGetFormChunkHeader(&group) : IFFGetChunkHeader(&group);
    if (result < 0 || ++frame->chunks > 100000) break;
    if (result == kIFF_FORM || result == kIFF_LIST || result == kIFF_CAT || result == kIFF_PROP) {
      result = IFFFuzzReadGroup(&group);
      if (result < 0 && result != kIFFEndMark) break;
      continue;
    }
    // A chunk's contents in the pieces readers take.
    uint8_t buffer[256];
    nexa::VString text;
    for (int piece = 0; piece < 64; ++piece) {
      nexa::sLONG got;
      switch ((frame->chunks + piece) % 5) {
        case 0: got = IFFReadBytes(&group, buffer, 3); break;
        case 1: got = IFFReadWords(&group, buffer, 4); break;
        case 2: got = IFFReadLongs(&group, buffer, 8); break;
        case 3: got = IFFReadPString(&group, text, 255); break;
        default: got = IFFSkipBytes(&group, 5); break;
      }
      if (got != 0) break;
    }
  }
  --frame->depth;
  IFFCloseReadGroup(&group);
  return result == kIFFEndMark ? 0 : result;
}

nexa::sLONG IFFFuzzReadList(IFFGroupContext* context) {
  auto* frame = static_cast<IFFFuzzFrame*>(context->frame);
  if (frame->depth >= 64) return kIFFBadForm;
  ++frame->depth;
  const nexa::sLONG result = IFFReadList(context, frame);
  --frame->depth;
  return result;
}

}  // namespace

QZ_FUZZ_TARGET(iff_chunks) {
  if (size > 1 << 20) return 0;
  nexa::VHandle handle = nexa::VMemory::NewHandleFromData(data, size);
  if (!handle) return 0;
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  IFFFuzzFrame frame;
  frame.form = frame.prop = IFFFuzzReadGroup;
  frame.list = frame.cat = IFFFuzzReadList;
  if (file) IFFReadFile(file, &frame);
  if (file) IFFCloseFile(file);
  nexa::VMemory::DisposeHandle(handle);
  return 0;
}
