#include "platform/fundus/VFileStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nexa {

namespace {
constexpr VSize kBufferSize = 65536;
}

VFileStream::VFileStream(const VFile& file, int options) : fPath(file.GetPath()), fOptions(options) {}

VFileStream::VFileStream(VFileDesc* desc) : fDesc(desc) {}

VFileStream::~VFileStream() { CloseAny(); }

void VFileStream::CloseOwnDesc() {
  if (fOwnedDesc) {
    fOwnedDesc.reset();
    fDesc = nullptr;
  }
  fBufferLength = 0;
  fBufferDirty = false;
}

VError VFileStream::DoOpenReading() {
  fBufferLength = 0;
  fBufferDirty = false;
  if (!fDesc) {
    VFileDesc* desc = nullptr;
    if (VError err = VFile(fPath).Open(FA_READ, &desc); err != VE_OK) return err;
    fOwnedDesc.reset(desc);
    fDesc = desc;
  }
  fSize = fDesc->GetSize();
  return fSize < 0 ? VE_FILE_CANNOT_READ : VE_OK;
}

VError VFileStream::DoOpenWriting() {
  fBufferLength = 0;
  fBufferDirty = false;
  fAtomic = !fDesc && (fOptions & FO_REPLACE_ATOMICALLY);
  if (fAtomic) {
    if (!fPath.IsFile()) return VE_FILE_BAD_NAME;
    fReplacement.clear();
    fSize = 0;
    return VE_OK;
  }
  if (!fDesc) {
    VFileDesc* desc = nullptr;
    if (VError err = VFile(fPath).Open(FA_READ_WRITE, &desc, fOptions); err != VE_OK) return err;
    fOwnedDesc.reset(desc);
    fDesc = desc;
  }
  fSize = fDesc->GetSize();
  return fSize < 0 ? VE_FILE_CANNOT_WRITE : VE_OK;
}

VError VFileStream::DoCloseReading() {
  CloseOwnDesc();
  return VE_OK;
}

VError VFileStream::DoCloseWriting(bool setSize) {
  if (fAtomic) {
    // Only a writing that went through whole replaces the file.
    VError err = GetLastError() == VE_OK ? ReplaceFileContent(fPath, fReplacement.data(), fReplacement.size())
                                         : VE_OK;
    fReplacement.clear();
    fReplacement.shrink_to_fit();
    return err;
  }
  VError err = WriteBuffer();
  if (err == VE_OK && setSize && fDesc->GetSize() > fSize) err = fDesc->SetSize(fSize);
  if (fOwnedDesc) {
    VError closed = fOwnedDesc->Close();
    if (err == VE_OK) err = closed;
  }
  CloseOwnDesc();
  return err;
}

VError VFileStream::ResizeReplacement(VSize size) {
  try {
    fReplacement.resize(size);
  } catch (const std::bad_alloc&) {
    return VE_MEMORY_FULL;
  }
  fSize = sLONG8(size);
  return VE_OK;
}

VError VFileStream::WriteBuffer() {
  if (!fBufferDirty || fBufferLength == 0) {
    fBufferDirty = false;
    return VE_OK;
  }
  VError err = fDesc->PutDataAtPos(fBuffer.data(), fBufferLength, fBufferStart);
  fBufferDirty = false;
  fBufferLength = 0;
  return err;
}

VError VFileStream::DoPutData(const void* data, VSize count) {
  sLONG8 pos = GetPos();
  if (fAtomic) {
    VSize end = VSize(pos) + count;
    if (end > fReplacement.size()) {
      if (VError err = ResizeReplacement(end); err != VE_OK) return err;
    }
    std::memcpy(fReplacement.data() + pos, data, count);
    return VE_OK;
  }
  bool follows = fBufferDirty && pos == fBufferStart + sLONG8(fBufferLength);
  if (!follows || fBufferLength + count > kBufferSize) {
    if (VError err = WriteBuffer(); err != VE_OK) return err;
  }
  if (count >= kBufferSize) {
    if (VError err = fDesc->PutDataAtPos(data, count, pos); err != VE_OK) return err;
  } else {
    if (fBuffer.size() < kBufferSize) fBuffer.resize(kBufferSize);
    if (!fBufferDirty) {
      fBufferStart = pos;
      fBufferLength = 0;
      fBufferDirty = true;
    }
    std::memcpy(fBuffer.data() + fBufferLength, data, count);
    fBufferLength += count;
  }
  fSize = std::max(fSize, pos + sLONG8(count));
  return VE_OK;
}

VError VFileStream::DoGetData(void* buffer, VSize* ioCount) {
  sLONG8 pos = GetPos();
  VSize wanted = *ioCount;
  VSize done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < wanted) {
    sLONG8 at = pos + sLONG8(done);
    if (at >= fBufferStart && at < fBufferStart + sLONG8(fBufferLength)) {
      VSize offset = VSize(at - fBufferStart);
      VSize n = std::min(wanted - done, fBufferLength - offset);
      std::memcpy(out + done, fBuffer.data() + offset, n);
      done += n;
      continue;
    }
    VSize read = 0;
    VError err;
    if (wanted - done >= kBufferSize) {
      err = fDesc->GetDataAtPos(out + done, wanted - done, at, &read);
      done += read;
    } else {
      if (fBuffer.size() < kBufferSize) fBuffer.resize(kBufferSize);
      err = fDesc->GetDataAtPos(fBuffer.data(), kBufferSize, at, &read);
      fBufferStart = at;
      fBufferLength = read;
    }
    if (err == VE_STREAM_EOF || read == 0) {
      if (fBufferLength > 0 && at >= fBufferStart && at < fBufferStart + sLONG8(fBufferLength)) continue;
      break;
    }
    if (err != VE_OK) {
      *ioCount = done;
      return err;
    }
  }
  *ioCount = done;
  return VE_OK;
}

sLONG8 VFileStream::DoGetSize() {
  if (fAtomic && IsWriting()) return sLONG8(fReplacement.size());
  if (IsReading() || IsWriting()) return fSize;
  sLONG8 size = 0;
  if (fDesc) return fDesc->GetSize();
  return VFile(fPath).GetSize(&size) == VE_OK ? size : 0;
}

VError VFileStream::DoSetSize(sLONG8 size) {
  if (!IsWriting()) return VE_STREAM_NOT_OPENED;
  if (fAtomic) return ResizeReplacement(VSize(size));
  if (VError err = WriteBuffer(); err != VE_OK) return err;
  if (VError err = fDesc->SetSize(size); err != VE_OK) return err;
  fSize = size;
  return VE_OK;
}

VError VFileStream::DoSetPos(sLONG8 pos) {
  // While writing, a position past the end extends the file with zeros.
  if (IsWriting() && pos > fSize) return DoSetSize(pos);
  return VE_OK;
}

VError VFileStream::DoFlush() {
  if (fAtomic || !IsWriting()) return VE_OK;
  return WriteBuffer();
}

}  // namespace nexa
