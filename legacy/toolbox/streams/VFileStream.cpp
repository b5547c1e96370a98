#include "legacy/toolbox/streams/VFileStream.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/files/VFile.h"

namespace oldbox {

namespace {
constexpr sLONG kFileStreamDefaultBuffer = 0x10000;
}

VFileStream::VFileStream(VFile* file, uBYTE fork) : fFork(fork), fFile(file) {}

VFileStream::~VFileStream() {
  if (fOpen && fWriting && fFile && fFile->GetAttachedStream() == this) fFile->AttachStream(nullptr);
  if (fOwnsFile && fFile) fFile->Close(false);
}

sWORD VFileStream::FileError(sLONG code) {
  VFileErrorStack& errors = fFile->GetErrors();
  if (errors.GetCount() > 0) fErrors.PushCopy(*errors.GetError(errors.GetCount()));
  return sWORD(code);
}

sWORD VFileStream::Allocate() {
  fBuffer.clear();
  if (fCapacity == 0) fCapacity = kFileStreamDefaultBuffer;
  sLONG capacity = fCapacity;
  if (!fWriting && fLogicalSize < capacity) capacity = sLONG(fLogicalSize);
  while (capacity > 0 && fBuffer.empty()) {
    try {
      fBuffer.resize(size_t(capacity));
    } catch (const std::bad_alloc&) {
      capacity /= 2;
    }
  }
  fCapacity = sLONG(fBuffer.size());
  fBufferStart = 0;
  fBufferCount = 0;
  if (fBuffer.empty() && fLogicalSize > 0) return kStreamNoMemory;
  return kStreamOK;
}

sWORD VFileStream::OpenReading() {
  if (fOpen) return kStreamAlreadyOpen;
  if (!fFile) return kStreamNoMedium;
  fOwnsFile = false;
  if (fFile->GetState() <= kPathExists) {
    if (fFile->Open(1, fFork) != kFileOK) return FileError(kStreamCannotOpenFile);
    fOwnsFile = true;
  }
  fOpen = true;
  fWriting = false;
  fPosition = 0;
  fLogicalSize = std::max<sLONG8>(fFile->GetSize(fFork), 0);
  fStatus = kStreamOK;
  const sWORD allocated = Allocate();
  if (allocated != kStreamOK) fStatus = allocated;
  return fStatus;
}

sWORD VFileStream::OpenWriting() {
  if (fOpen) return kStreamAlreadyOpen;
  if (!fFile) return kStreamCannotOpenFile;
  if (fFile->GetAttachedStream() && fFile->GetAttachedStream() != this) return kStreamAlreadyOpen;
  const sLONG state = fFile->GetState();
  if (state == kPathOpenRead) return kStreamOpenReadOnlyElsewhere;
  fOwnsFile = false;
  if (state < kPathOpenWrite) {
    if (fFile->Open(2, fFork) != kFileOK) return FileError(kStreamCannotOpenFile);
    fOwnsFile = true;
  }
  fOpen = true;
  fWriting = true;
  fPosition = 0;
  fLogicalSize = std::max<sLONG8>(fFile->GetSize(fFork), 0);
  fFile->AttachStream(this);
  fStatus = kStreamOK;
  const sWORD allocated = Allocate();
  if (allocated != kStreamOK) fStatus = allocated;
  return fStatus;
}

void VFileStream::FlushBuffer() {
  if (!fOpen || !fWriting || fBufferCount == 0 || fStatus != kStreamOK) return;
  const sLONG code = fFile->WriteAt(fBuffer.data(), fBufferCount, fBufferStart);
  if (code != kFileOK) fStatus = FileError(code);
  fBufferStart = fPosition;
  fBufferCount = 0;
}

sWORD VFileStream::DoPutData(const void* source, sLONG count) {
  if (!fOpen || !fWriting) return kStreamNotWriting;
  if (count <= 0) return kStreamOK;
  const sLONG8 end = fPosition + count;
  if (fPosition < fBufferStart || end > fBufferStart + fCapacity) FlushBuffer();
  if (fStatus != kStreamOK) return fStatus;
  if (fBufferCount == 0) fBufferStart = fPosition;
  if (fBufferStart + fCapacity < end) {
    const sLONG code = fFile->WriteAt(source, count, fPosition);
    if (code != kFileOK) return fStatus = FileError(code);
  } else {
    const sLONG offset = sLONG(fPosition - fBufferStart);
    std::memcpy(fBuffer.data() + offset, source, size_t(count));
    fBufferCount = std::max(fBufferCount, offset + count);
  }
  fPosition = end;
  fLogicalSize = std::max(fLogicalSize, fPosition);
  if (fBufferCount == 0) fBufferStart = fPosition;
  return kStreamOK;
}

sWORD VFileStream::DoGetData(void* target, sLONG* inOutCount) {
  if (fOpen && fWriting) return kStreamNotReading;
  if (!fOpen) {
    *inOutCount = 0;
    return kStreamNotOpen;
  }
  const sLONG wanted = std::max<sLONG>(*inOutCount, 0);
  VFileStream* writer = fFile->GetAttachedStream();
  if (writer && writer != this && writer->IsWriting()) {
    // What another stream still holds for the file is written out first.
    writer->FlushBuffer();
    fLogicalSize = writer->GetSize8();
    sLONG got = wanted;
    const sLONG code = fFile->ReadAt(target, &got, fPosition);
    *inOutCount = got;
    if (code != kFileOK && code != kFileEndOfFile) return FileError(code);
    fPosition += got;
    return got < wanted ? kStreamEndOfData : kStreamOK;
  }
  if (fBufferCount > 0 && fPosition >= fBufferStart && fPosition + wanted <= fBufferStart + fBufferCount) {
    std::memcpy(target, fBuffer.data() + (fPosition - fBufferStart), size_t(wanted));
    fPosition += wanted;
    return kStreamOK;
  }
  if (wanted > fCapacity) {
    sLONG got = wanted;
    const sLONG code = fFile->ReadAt(target, &got, fPosition);
    *inOutCount = got;
    if (code != kFileOK && code != kFileEndOfFile) return FileError(code);
    fPosition += got;
    return got < wanted ? kStreamEndOfData : kStreamOK;
  }
  sLONG got = fCapacity;
  const sLONG code = fFile->ReadAt(fBuffer.data(), &got, fPosition);
  if (code != kFileOK && code != kFileEndOfFile) {
    fBufferCount = 0;
    *inOutCount = 0;
    return FileError(code);
  }
  fBufferStart = fPosition;
  fBufferCount = got;
  const sLONG delivered = std::min(wanted, got);
  std::memcpy(target, fBuffer.data(), size_t(delivered));
  fPosition += delivered;
  *inOutCount = delivered;
  return delivered < wanted ? kStreamEndOfData : kStreamOK;
}

sWORD VFileStream::CloseWriting(bool setSize) {
  if (!fOpen || !fWriting) return kStreamNotWriting;
  FlushBuffer();
  sWORD result = fStatus;
  if (fFile->GetAttachedStream() == this) fFile->AttachStream(nullptr);
  fBuffer.clear();
  fBuffer.shrink_to_fit();
  fBufferCount = 0;
  if (setSize) {
    const sLONG sized = fFile->SetSize(fLogicalSize);
    if (sized != kFileOK && result == kStreamOK) result = FileError(sized);
  }
  // The first error stays the answer, and a file that did not get all its bytes does not take
  // the place of the one it replaces.
  if (result != kStreamOK) fFile->NoteFailedWrite(result);
  if (fOwnsFile) {
    const sLONG closed = fFile->Close(false);
    if (result == kStreamOK) result = sWORD(closed);
  }
  fOwnsFile = false;
  fOpen = false;
  fWriting = false;
  fStatus = kStreamNotOpen;
  return result;
}

sWORD VFileStream::CloseReading() {
  if (fOpen && fWriting) return kStreamNotReading;
  sWORD result = fStatus;
  fBuffer.clear();
  fBuffer.shrink_to_fit();
  fBufferCount = 0;
  if (fOwnsFile && fFile) result = sWORD(fFile->Close(false));
  fOwnsFile = false;
  fOpen = false;
  fStatus = kStreamNotOpen;
  return result;
}

sLONG VFileStream::GetPos() { return fOpen && fStatus <= kStreamEndOfData ? sLONG(fPosition) : -1; }

sWORD VFileStream::SetSize8(sLONG8 size) {
  if (!fOpen || !fWriting) return kStreamNotWriting;
  fLogicalSize = size;
  if (fBufferStart >= size)
    fBufferCount = 0;
  else
    fBufferCount = sLONG(std::min<sLONG8>(fBufferCount, size - fBufferStart));
  const sLONG code = fFile->SetSize(size);
  fStatus = code == kFileOK ? sWORD(kStreamOK) : FileError(code);
  return fStatus;
}

sWORD VFileStream::SetPos8(sLONG8 position) {
  if (fStatus > kStreamEndOfData) return fStatus;
  if (position < 0) return fStatus = kStreamEndOfData;
  if (fWriting) {
    fStatus = kStreamOK;
    if (position > fBufferStart + fBufferCount || position < fBufferStart) FlushBuffer();
    if (fStatus != kStreamOK) return fStatus;
    if (position > fLogicalSize) {
      const sLONG code = fFile->SetSize(position);
      if (code != kFileOK) return fStatus = FileError(code);
      fLogicalSize = position;
    }
    fPosition = position;
    if (fBufferCount == 0) fBufferStart = position;
    return fStatus;
  }
  fPosition = position;
  return fStatus = position > fLogicalSize ? kStreamEndOfData : kStreamOK;
}

sWORD VFileStream::SetBufferSize(sLONG capacity) {
  FlushBuffer();
  fBuffer.clear();
  fBufferCount = 0;
  fCapacity = std::max<sLONG>(capacity, 0);
  if (fOpen && fCapacity > 0) {
    const sWORD code = Allocate();
    if (code != kStreamOK) return fStatus = code;
  } else if (fOpen) {
    fCapacity = 0;
  }
  return fStatus;
}

sLONG VFileStream::Find(const void* value, sLONG width) {
  if (fStatus != kStreamOK || !fOpen || fWriting) return 0;
  const auto* wanted = static_cast<const uBYTE*>(value);
  uBYTE window[1024];
  for (sLONG8 at = fPosition; at + width <= fLogicalSize;) {
    sLONG got = sLONG(std::min<sLONG8>(sizeof window, fLogicalSize - at));
    const sLONG code = fFile->ReadAt(window, &got, at);
    if (code != kFileOK && code != kFileEndOfFile) return 0;
    if (got < width) return 0;
    for (sLONG i = 0; i + width <= got; ++i)
      if (std::memcmp(window + i, wanted, size_t(width)) == 0) return sLONG(at + i + 1);
    at += got - width + 1;
  }
  return 0;
}

}  // namespace oldbox
