#include "legacy/compat/IFFFile.h"

#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VStream.h"

using namespace nexa;

namespace {

constexpr sLONG kOpenTag = IFFTag('B', 'P', 'T', 'R');
constexpr sLONG kMemoryReserve = 4000;
constexpr sLONG kFileError = -36;  // the legacy file system's I/O error
constexpr sLONG kSeekPastEnd = -39;
constexpr sLONG kSeekBeforeStart = -40;

bool IsTopLevelGroup(sLONG id) { return id == kIFF_FORM || id == kIFF_LIST || id == kIFF_CAT; }
bool IsGroup(sLONG id) { return IsTopLevelGroup(id) || id == kIFF_PROP; }
sLONG Reversed(sLONG v) { return sLONG(ByteSwapLong(uLONG(v))); }

// The ID and size of a header in the file's order.
void PackHeader(uBYTE out[8], sLONG id, sLONG size, bool swap) {
  if (swap) {
    id = Reversed(id);
    size = Reversed(size);
  }
  std::memcpy(out, &id, 4);
  std::memcpy(out + 4, &size, 4);
}

sLONG ReadMemory(IFFFile* file, void* buffer, sLONG count) {
  sLONG available = file->dataSize - file->position;
  sLONG n = count < available ? count : available;
  if (n <= 0) return 0;
  auto* bytes = static_cast<uBYTE*>(VMemory::LockHandle(file->memory));
  std::memcpy(buffer, bytes + file->start + file->position, size_t(n));
  VMemory::UnlockHandle(file->memory);
  file->position += n;
  return n;
}

sLONG WriteMemory(IFFFile* file, const void* data, sLONG count) {
  sLONG8 end = sLONG8(file->position) + count;
  if (end > 0x7FFFFFFF - kMemoryReserve) return kFileError;
  if (end > file->capacity) {
    if (!VMemory::SetHandleSize(file->memory, VSize(file->start) + VSize(end) + kMemoryReserve)) return -108;
    file->capacity = sLONG(end) + kMemoryReserve;
  }
  auto* bytes = static_cast<uBYTE*>(VMemory::LockHandle(file->memory));
  std::memcpy(bytes + file->start + file->position, data, size_t(count));
  VMemory::UnlockHandle(file->memory);
  file->position = sLONG(end);
  if (file->position > file->dataSize) file->dataSize = file->position;
  return 0;
}

}  // namespace

// --- file records ----------------------------------------------------------------------------------

IFFFile* IFFOpenMemoryFile(VHandle handle, sLONG startOffset) {
  VSize size = VMemory::GetHandleSize(handle);
  if (!handle || startOffset < 0 || VSize(startOffset) > size || size > 0x7FFFFFFF) return nullptr;
  auto* file = new IFFFile;
  file->memory = handle;
  file->start = startOffset;
  file->dataSize = file->capacity = sLONG(size) - startOffset;
  file->tag = kOpenTag;
  return file;
}

IFFFile* IFFOpenFileDesc(VFileDesc* adopted) {
  if (!adopted) return nullptr;
  auto* file = new IFFFile;
  file->fileDesc = adopted;
  file->tag = kOpenTag;
  return file;
}

IFFFile* IFFOpenStreamFile(VStream* stream, sLONG startOffset) {
  if (!stream || startOffset < 0) return nullptr;
  auto* file = new IFFFile;
  file->stream = stream;
  file->start = startOffset;
  file->tag = kOpenTag;
  return file;
}

sLONG IFFCloseFile(IFFFile* file) {
  if (!file) return 0;
  file->tag = 0;
  if (file->fileDesc) {
    delete file->fileDesc;
  } else if (file->memory) {
    VSize size = VSize(file->start) + VSize(file->dataSize);
    if (VMemory::GetHandleSize(file->memory) != size) VMemory::SetHandleSize(file->memory, size);
  }
  delete file;
  return 0;
}

sLONG IFFFileRead(IFFFile* file, void* buffer, sLONG count) {
  if (count <= 0) return 0;
  if (file->memory) return ReadMemory(file, buffer, count);
  VSize read = 0;
  VError err = VE_OK;
  if (file->fileDesc)
    err = file->fileDesc->GetData(buffer, VSize(count), &read);
  else
    err = file->stream->GetData(buffer, VSize(count), &read);
  if (err != VE_OK && read == 0 && err != VE_STREAM_EOF) return kFileError;
  if (file->stream && err == VE_STREAM_EOF) file->stream->ResetLastError();
  return sLONG(read);
}

sLONG IFFFileWrite(IFFFile* file, const void* data, sLONG count) {
  if (count <= 0) return 0;
  if (file->memory) return WriteMemory(file, data, count);
  VError err = file->fileDesc ? file->fileDesc->PutData(data, VSize(count)) : file->stream->PutData(data, VSize(count));
  return err == VE_OK ? 0 : kFileError;
}

sLONG IFFFileSeek(IFFFile* file, sLONG offset, sLONG mode) {
  if (file->memory) {
    sLONG8 target = mode == 1 ? sLONG8(offset) : sLONG8(file->position) + offset;
    if (target > file->dataSize) {
      file->position = file->dataSize;
      return kSeekPastEnd;
    }
    if (target < 0) {
      file->position = 0;
      return kSeekBeforeStart;
    }
    file->position = sLONG(target);
    return 0;
  }
  if (file->fileDesc) return file->fileDesc->SetPos(offset, mode == 1) == VE_OK ? 0 : kFileError;
  sLONG8 target = mode == 1 ? sLONG8(file->start) + offset : file->stream->GetPos() + offset;
  if (target < file->start) return kSeekBeforeStart;
  return file->stream->SetPos(target) == VE_OK ? 0 : kFileError;
}

sLONG IFFFileSize(IFFFile* file) {
  if (file->memory) return file->dataSize;
  sLONG8 size = file->fileDesc ? file->fileDesc->GetSize() : file->stream->GetSize() - file->start;
  if (size < 0) return kFileError;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : sLONG(size);
}

// --- writing ---------------------------------------------------------------------------------------

sLONG IFFOpenWrite(IFFFile* file, IFFGroupContext* context, sLONG limit) {
  *context = IFFGroupContext{};
  context->file = file;
  context->bound = limit;
  if (IFFFileSeek(file, 0, 1) != 0) return kIFFIOError;
  if (limit != kIFFSizeUnknown && (limit & 1) != 0) return kIFFClientError;
  return 0;
}

void IFFSetOtherByteOrder(IFFGroupContext* context) { context->swap = 1; }

sLONG IFFPutChunkHeader(IFFGroupContext* context, sLONG id, sLONG size) {
  if (context->chunkID != 0 || id <= 0) return kIFFClientError;
  if (!context->parent && (!IsTopLevelGroup(id) || context->position != 0)) return kIFFClientError;
  bool known = size != kIFFSizeUnknown;
  if (known && size < 0) return kIFFClientError;
  if (context->bound != kIFFSizeUnknown && sLONG8(context->position) + 8 + (known ? size : 0) > context->bound)
    return kIFFClientError;
  context->chunkID = id;
  context->chunkSize = size;
  context->bytesSoFar = 0;
  uBYTE header[8];
  PackHeader(header, id, size, context->swap);
  if (IFFFileWrite(context->file, header, 8) != 0) return kIFFIOError;
  context->position += 8;
  return 0;
}

sLONG IFFWriteBytes(IFFGroupContext* context, const void* data, sLONG count) {
  if (context->chunkID <= 0 || count < 0) return kIFFClientError;
  if (context->bound != kIFFSizeUnknown && sLONG8(context->position) + count > context->bound) return kIFFClientError;
  if (context->chunkSize != kIFFSizeUnknown && sLONG8(context->bytesSoFar) + count > context->chunkSize)
    return kIFFClientError;
  if (sLONG8(context->position) + count > 0x7FFFFFFE) return kIFFClientError;
  if (count > 0 && IFFFileWrite(context->file, data, count) != 0) return kIFFIOError;
  context->bytesSoFar += count;
  context->position += count;
  return 0;
}

sLONG IFFPutChunkEnd(IFFGroupContext* context) {
  if (context->chunkID <= 0) return kIFFClientError;
  if (context->chunkSize == kIFFSizeUnknown) {
    sLONG size = context->swap ? Reversed(context->bytesSoFar) : context->bytesSoFar;
    if (IFFFileSeek(context->file, -(context->bytesSoFar + 4), 3) != 0 || IFFFileWrite(context->file, &size, 4) != 0 ||
        IFFFileSeek(context->file, context->bytesSoFar, 3) != 0)
      return kIFFIOError;
  } else if (context->bytesSoFar != context->chunkSize) {
    return kIFFClientError;
  }
  if (context->bytesSoFar & 1) {
    const uBYTE pad = 0;
    if (IFFFileWrite(context->file, &pad, 1) != 0) return kIFFIOError;
    context->position += 1;
  }
  context->chunkID = context->chunkSize = context->bytesSoFar = 0;
  return 0;
}

sLONG IFFPutChunk(IFFGroupContext* context, sLONG id, sLONG size, const void* data) {
  if (size == kIFFSizeUnknown) return kIFFClientError;
  sLONG err = IFFPutChunkHeader(context, id, size);
  if (err == 0) err = IFFWriteBytes(context, data, size);
  if (err == 0) err = IFFPutChunkEnd(context);
  return err;
}

sLONG IFFOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* context) {
  *context = IFFGroupContext{};
  context->parent = parent;
  context->frame = parent->frame;
  context->file = parent->file;
  context->position = parent->position;
  context->bound = parent->bound;
  context->swap = parent->swap;
  if (parent->chunkID <= 0 || (context->position & 1) != 0) return kIFFClientError;
  if (parent->chunkSize != kIFFSizeUnknown) {
    sLONG8 end = sLONG8(parent->position) + parent->chunkSize - parent->bytesSoFar;
    if (context->bound == kIFFSizeUnknown || end < context->bound) context->bound = sLONG(end);
  }
  if (context->bound != kIFFSizeUnknown && (context->bound & 1) != 0) return kIFFClientError;
  return 0;
}

sLONG IFFStartWriteGroup(IFFGroupContext* parent, sLONG groupID, sLONG size, sLONG subtype, IFFGroupContext* context) {
  sLONG err = IFFPutChunkHeader(parent, groupID, size);
  if (err == 0) err = IFFWriteLong(parent, subtype);
  if (err == 0) err = IFFOpenWriteGroup(parent, context);
  return err;
}

sLONG IFFEndWriteGroup(IFFGroupContext* context) {
  if (context->chunkID != 0) return kIFFClientError;
  IFFGroupContext* parent = context->parent;
  if (!parent) return kIFFClientError;
  parent->bytesSoFar += context->position - parent->position;
  parent->position = context->position;
  return IFFPutChunkEnd(parent);
}

sLONG IFFWritePString(IFFGroupContext* context, const VString& text) {
  uBYTE pstring[256];
  VStringToMacString(text, pstring, sizeof pstring);
  return IFFWriteBytes(context, pstring, sLONG(pstring[0]) + 1);
}

sLONG IFFWriteByte(IFFGroupContext* context, uBYTE value) { return IFFWriteBytes(context, &value, 1); }

sLONG IFFWriteWord(IFFGroupContext* context, sWORD value) {
  if (context->swap) value = sWORD(ByteSwapWord(uWORD(value)));
  return IFFWriteBytes(context, &value, 2);
}

sLONG IFFWriteLong(IFFGroupContext* context, sLONG value) {
  if (context->swap) value = Reversed(value);
  return IFFWriteBytes(context, &value, 4);
}

// --- reading ---------------------------------------------------------------------------------------

sLONG IFFOpenRead(IFFFile* file, IFFGroupContext* context, IFFClientFrame* frame) {
  *context = IFFGroupContext{};
  context->frame = frame;
  context->file = file;
  sLONG size = IFFFileSize(file);
  if (size < 0) return size;
  if (size < 8) return kIFFNotIFF;
  context->bound = size;
  if (IFFFileSeek(file, 0, 1) != 0) return kIFFIOError;
  return 0;
}

sLONG IFFOpenReadGroup(IFFGroupContext* parent, IFFGroupContext* context) {
  *context = IFFGroupContext{};
  context->parent = parent;
  context->frame = parent->frame;
  context->file = parent->file;
  context->swap = parent->swap;
  context->position = parent->position;
  sLONG8 bound = sLONG8(parent->position) + parent->chunkSize - parent->bytesSoFar;
  if (parent->chunkID <= 0 || bound > parent->bound || bound < parent->position || (bound & 1) != 0) {
    context->bound = parent->position;
    return kIFFBadIFF;
  }
  context->bound = sLONG(bound);
  return 0;
}

sLONG IFFCloseReadGroup(IFFGroupContext* context) {
  if (IFFGroupContext* parent = context->parent) {
    parent->bytesSoFar += context->position - parent->position;
    parent->position = context->position;
  }
  return 0;
}

sLONG IFFGetChunkHeader(IFFGroupContext* context) {
  // The rest of the current chunk, its pad byte included.
  sLONG8 skip = sLONG8(context->chunkSize) + (context->chunkSize & 1) - context->bytesSoFar;
  if (skip > 0) {
    if (sLONG8(context->position) + skip > context->bound || IFFFileSeek(context->file, sLONG(skip), 3) != 0) {
      context->chunkID = kIFFBadIFF;
      return kIFFBadIFF;
    }
    context->position += sLONG(skip);
  }
  context->chunkID = kIFFBadIFF;
  context->subtype = 0;
  context->bytesSoFar = 0;
  sLONG remaining = context->bound - context->position;
  if (remaining == 0) {
    context->chunkSize = 0;
    context->chunkID = kIFFEndMark;
    return kIFFEndMark;
  }
  if (uLONG(remaining) < 8) {
    context->chunkSize = remaining;
    return kIFFBadIFF;
  }
  sLONG header[2];
  sLONG read = IFFFileRead(context->file, header, 8);
  if (read < 0) {
    context->chunkID = kIFFIOError;
    return kIFFIOError;
  }
  if (read < 8) return kIFFBadIFF;
  sLONG id = header[0], size = header[1];
  if (context->swap) {
    id = Reversed(id);
    size = Reversed(size);
  }
  if (!context->parent && !IsTopLevelGroup(id)) {
    if (!IsTopLevelGroup(Reversed(id))) {
      context->chunkID = kIFFNotIFF;
      return kIFFNotIFF;
    }
    context->swap = 1;
    id = Reversed(id);
    size = Reversed(size);
  }
  context->position += 8;
  remaining -= 8;
  if (id <= 0) {
    context->chunkSize = 0;
    return kIFFBadIFF;
  }
  if (size < 0 || size > remaining) {
    context->chunkSize = remaining;
    return kIFFBadIFF;
  }
  context->chunkID = id;
  context->chunkSize = size;
  if (IsGroup(id)) {
    sLONG subtype = 0;
    if (sLONG err = IFFReadBytes(context, &subtype, 4); err != 0) {
      context->chunkID = err;
      return err;
    }
    context->subtype = context->swap ? Reversed(subtype) : subtype;
  }
  return id;
}

sLONG IFFGetFormChunkHeader(IFFGroupContext* context) {
  sLONG id = IFFGetChunkHeader(context);
  IFFCallback callback = nullptr;
  if (context->frame) {
    if (id == kIFF_FORM) callback = context->frame->form;
    if (id == kIFF_LIST) callback = context->frame->list;
    if (id == kIFF_CAT) callback = context->frame->cat;
  }
  if (id == kIFF_PROP) {
    id = kIFFBadIFF;
  } else if (IsTopLevelGroup(id)) {
    id = callback ? callback(context) : 0;
  } else {
    return id;
  }
  context->chunkID = id;
  return id;
}

sLONG IFFReadBytes(IFFGroupContext* context, void* buffer, sLONG count) {
  if (count < 0) return kIFFClientError;
  if (count > context->chunkSize - context->bytesSoFar) return kIFFShortChunk;
  if (count == 0) return 0;
  if (sLONG8(context->position) + count > context->bound) return kIFFShortChunk;
  sLONG read = IFFFileRead(context->file, buffer, count);
  if (read < 0) return kIFFIOError;
  if (read < count) return kIFFBadIFF;
  context->position += count;
  context->bytesSoFar += count;
  return 0;
}

sLONG IFFReadWords(IFFGroupContext* context, void* buffer, sLONG byteCount) {
  sLONG err = IFFReadBytes(context, buffer, byteCount);
  if (err == 0 && context->swap) ByteSwapWords(buffer, VSize(byteCount / 2));
  return err;
}

sLONG IFFReadLongs(IFFGroupContext* context, void* buffer, sLONG byteCount) {
  sLONG err = IFFReadBytes(context, buffer, byteCount);
  if (err == 0 && context->swap) ByteSwapLongs(buffer, VSize(byteCount / 4));
  return err;
}

sLONG IFFReadPString(IFFGroupContext* context, VString& out, sLONG maxLength) {
  out.Clear();
  uBYTE length = 0;
  sLONG err = IFFReadBytes(context, &length, 1);
  if (err != 0) return err;
  uBYTE text[255];
  err = IFFReadBytes(context, text, length);
  if (err != 0) return err;
  MacStringToVString(text, length, out);
  if (maxLength >= 0 && out.GetLength() > maxLength) out.Truncate(maxLength);
  return 0;
}

sLONG IFFReadPaddedPString(IFFGroupContext* context, uBYTE* buffer256) {
  buffer256[0] = 0;
  sLONG err = IFFReadBytes(context, buffer256, 1);
  if (err != 0) return err;
  sLONG length = buffer256[0];
  return IFFReadBytes(context, buffer256 + 1, length + ((length & 1) == 0 ? 1 : 0));
}

sLONG IFFSkipBytes(IFFGroupContext* context, sLONG count) {
  if (count <= 0) return 0;
  if (count > context->chunkSize - context->bytesSoFar) return kIFFShortChunk;
  if (IFFFileSeek(context->file, count, 3) != 0) return kIFFBadIFF;
  context->position += count;
  context->bytesSoFar += count;
  return 0;
}

sLONG IFFReadFile(IFFFile* file, IFFClientFrame* frame) {
  IFFGroupContext context;
  sLONG result = IFFOpenRead(file, &context, frame);
  if (result != 0) return result;
  result = IFFGetChunkHeader(&context);
  IFFCallback callback = nullptr;
  if (frame) {
    if (result == kIFF_FORM) callback = frame->form;
    if (result == kIFF_LIST) callback = frame->list;
    if (result == kIFF_CAT) callback = frame->cat;
  }
  if (result > 0) result = callback ? callback(&context) : 0;
  IFFCloseReadGroup(&context);
  return result > 0 ? kIFFNotIFF : result;
}

sLONG IFFReadList(IFFGroupContext* context, IFFClientFrame* frame) {
  IFFGroupContext list;
  sLONG result = IFFOpenReadGroup(context, &list);
  if (result != 0) return result;
  bool propsAllowed = context->chunkID != kIFF_CAT;
  if (propsAllowed) list.frame = frame;
  do {
    sLONG id = IFFGetChunkHeader(&list);
    IFFCallback callback = nullptr;
    if (id == kIFF_FORM) {
      callback = frame->form;
    } else if (id == kIFF_LIST) {
      callback = frame->list;
    } else if (id == kIFF_CAT) {
      callback = frame->cat;
    } else if (id == kIFF_PROP) {
      if (!propsAllowed) {
        result = kIFFBadIFF;
        break;
      }
      callback = frame->prop;
    } else {
      result = id;
      break;
    }
    if (id != kIFF_PROP) propsAllowed = false;
    result = callback ? callback(&list) : 0;
  } while (result == 0);
  IFFCloseReadGroup(&list);
  if (result > 0) return kIFFBadIFF;
  return result == kIFFEndMark ? 0 : result;
}

sLONG IFFIgnoreGroup(IFFGroupContext*) { return 0; }

double SwapDouble(const void* value) {
  uLONG8 bits;
  std::memcpy(&bits, value, 8);
  bits = ByteSwapLong8(bits);
  double out;
  std::memcpy(&out, &bits, 8);
  return out;
}
