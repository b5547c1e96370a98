#include "legacy/compat/CIFF_File.h"

#include <vector>

#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VStream.h"

using namespace nexa;

CIFF_File::CIFF_File(VStream* stream) : fStream(stream) {
  fHooks.form = FormHook;
  fHooks.cat = CatHook;
  fHooks.list = ListHook;
  fHooks.owner = this;
}

sLONG CIFF_File::GetForm(IFFGroupContext*) { return 0; }
sLONG CIFF_File::GetCat(IFFGroupContext*) { return 0; }
sLONG CIFF_File::GetList(IFFGroupContext*) { return 0; }
sLONG CIFF_File::GetProp(IFFGroupContext*) { return 0; }

CIFF_File* CIFF_File::Owner(IFFGroupContext* context) { return static_cast<HookFrame*>(context->frame)->owner; }
sLONG CIFF_File::FormHook(IFFGroupContext* context) { return Owner(context)->GetForm(context); }
sLONG CIFF_File::CatHook(IFFGroupContext* context) { return Owner(context)->GetCat(context); }
sLONG CIFF_File::ListHook(IFFGroupContext* context) { return Owner(context)->GetList(context); }

// --- writing ---------------------------------------------------------------------------------------

sLONG CIFF_File::OpenWrite(IFFGroupContext* context, sLONG limit) {
  fFile = IFFFile{};
  fFile.stream = fStream;
  fFile.start = fStart;
  sLONG err = IFFOpenWrite(&fFile, context, limit);
  context->frame = &fHooks;
  if (err != 0) return err;
  fCurrent = context;
  fOpen = true;
  return 0;
}

sLONG CIFF_File::OpenWriteGroup(IFFGroupContext* context) {
  if (!fCurrent) return kIFFClientError;
  sLONG err = IFFOpenWriteGroup(fCurrent, context);
  if (err == 0) fCurrent = context;
  return err;
}

sLONG CIFF_File::CloseWriteGroup() {
  if (!fCurrent || !fCurrent->parent) return kIFFClientError;
  IFFGroupContext* context = fCurrent;
  fCurrent = context->parent;
  if (context->chunkID != 0) return kIFFClientError;
  fCurrent->bytesSoFar += context->position - fCurrent->position;
  fCurrent->position = context->position;
  return 0;
}

sLONG CIFF_File::PutChunkHeader(sLONG id, sLONG size) {
  return fCurrent ? IFFPutChunkHeader(fCurrent, id, size) : kIFFClientError;
}

sLONG CIFF_File::WriteBytes(const void* data, sLONG count) {
  return fCurrent ? IFFWriteBytes(fCurrent, data, count) : kIFFClientError;
}

sLONG CIFF_File::PutByte(uBYTE value) { return WriteBytes(&value, 1); }
sLONG CIFF_File::PutWord(sWORD value) { return WriteBytes(&value, 2); }
sLONG CIFF_File::PutLong(sLONG value) { return WriteBytes(&value, 4); }

sLONG CIFF_File::PutChunkEnd() { return fCurrent ? IFFPutChunkEnd(fCurrent) : kIFFClientError; }

sLONG CIFF_File::PutChunk(sLONG id, sLONG size, const void* data) {
  return fCurrent ? IFFPutChunk(fCurrent, id, size, data) : kIFFClientError;
}

sLONG CIFF_File::StartWriteGroup(sLONG groupID, sLONG size, sLONG subtype, IFFGroupContext* context) {
  sLONG err = PutChunkHeader(groupID, size);
  if (err == 0) err = WriteBytes(&subtype, 4);
  if (err == 0) err = OpenWriteGroup(context);
  return err;
}

sLONG CIFF_File::EndWriteGroup() {
  sLONG err = CloseWriteGroup();
  if (err == 0) err = PutChunkEnd();
  return err;
}

sLONG CIFF_File::WriteString(const VString& text) {
  sLONG bytes = text.GetLength() * 2;
  sLONG err = PutLong(bytes);
  if (err == 0) err = PutLong(2);
  if (err == 0) err = WriteBytes(text.GetCPointer(), bytes);
  return err;
}

// --- reading ---------------------------------------------------------------------------------------

sLONG CIFF_File::OpenRead(IFFGroupContext* context) {
  *context = IFFGroupContext{};
  sLONG8 size = fStream ? fStream->GetSize() : -1;
  if (size <= 0) return kIFFIOError;
  if (size - fStart < 8) return kIFFNotIFF;
  fFile = IFFFile{};
  fFile.stream = fStream;
  fFile.start = fStart;
  sLONG err = IFFOpenRead(&fFile, context, &fHooks);
  if (err != 0) return err;
  fCurrent = context;
  fOpen = true;
  return 0;
}

sLONG CIFF_File::OpenReadGroup(IFFGroupContext* context) {
  if (!fCurrent) return kIFFClientError;
  sLONG err = IFFOpenReadGroup(fCurrent, context);
  if (err == 0) fCurrent = context;
  return err;
}

void CIFF_File::CloseToParent() {
  if (!fCurrent) return;
  if (fCurrent->parent) {
    IFFCloseReadGroup(fCurrent);
    fCurrent = fCurrent->parent;
  } else {
    fOpen = false;
  }
}

sLONG CIFF_File::CloseReadGroup() {
  CloseToParent();
  return 0;
}

sLONG CIFF_File::GetChunkHeader() { return fCurrent ? IFFGetChunkHeader(fCurrent) : kIFFClientError; }
sLONG CIFF_File::GetFormChunkHeader() { return fCurrent ? IFFGetFormChunkHeader(fCurrent) : kIFFClientError; }
sLONG CIFF_File::ReadBytes(void* buffer, sLONG count) {
  return fCurrent ? IFFReadBytes(fCurrent, buffer, count) : kIFFClientError;
}
sLONG CIFF_File::ReadWords(void* buffer, sLONG byteCount) {
  return fCurrent ? IFFReadWords(fCurrent, buffer, byteCount) : kIFFClientError;
}
sLONG CIFF_File::ReadLongs(void* buffer, sLONG byteCount) {
  return fCurrent ? IFFReadLongs(fCurrent, buffer, byteCount) : kIFFClientError;
}

sLONG CIFF_File::ReadString(VString& out) {
  out.Clear();
  sLONG header[2];
  sLONG err = ReadLongs(header, 8);
  if (err != 0) return err;
  sLONG bytes = header[0];
  if (bytes == 0) return 0;
  // The count is checked against the chunk before any memory is taken for it.
  if (bytes < 0) return kIFFClientError;
  if (bytes > IFFChunkBytesLeft(fCurrent)) return kIFFShortChunk;
  std::vector<uBYTE> buffer(size_t(bytes) + 1);
  if (header[1] != 2) return ReadBytes(buffer.data(), bytes);
  err = ReadWords(buffer.data(), bytes);
  if (err == 0) out.FromBlock(reinterpret_cast<const UniChar*>(buffer.data()), bytes / 2);
  return err;
}

sLONG CIFF_File::ReadFile() {
  IFFGroupContext context;
  sLONG result = OpenRead(&context);
  if (result != 0) return result;
  result = GetChunkHeader();
  if (result == kIFF_FORM) {
    result = GetForm(&context);
  } else if (result == kIFF_CAT) {
    result = GetCat(&context);
  } else if (result == kIFF_LIST) {
    result = GetList(&context);
  }
  CloseToParent();
  return result > 0 ? kIFFNotIFF : result;
}

sLONG CIFF_File::ReadList() {
  if (!fCurrent) return kIFFClientError;
  bool propsAllowed = fCurrent->chunkID != kIFF_CAT;
  IFFGroupContext list;
  sLONG result = OpenReadGroup(&list);
  if (result != 0) return result;
  do {
    sLONG id = GetChunkHeader();
    if (id == kIFF_FORM) {
      result = GetForm(&list);
    } else if (id == kIFF_CAT) {
      result = GetCat(&list);
    } else if (id == kIFF_LIST) {
      result = GetList(&list);
    } else if (id == kIFF_PROP && propsAllowed) {
      result = GetProp(&list);
    } else {
      result = id == kIFF_PROP ? kIFFBadIFF : id;
    }
    if (id != kIFF_PROP) propsAllowed = false;
  } while (result == 0);
  CloseToParent();
  if (result > 0) return kIFFBadIFF;
  return result == kIFFEndMark ? 0 : result;
}
