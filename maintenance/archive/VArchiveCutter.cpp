#include "maintenance/archive/VArchiveCutter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "maintenance/archive/ArchiveFormat.h"
#include "maintenance/archive/VFileDurability.h"

using namespace nexa;
using namespace archive;

namespace {

constexpr size_t kWriteBuffer = 0x600000;
constexpr size_t kReadBuffer = 0x10000;

}  // namespace

VArchiveCutter::VArchiveCutter(std::string folder, std::string name) : fFolder(std::move(folder)), fName(std::move(name)) {}

VArchiveCutter::~VArchiveCutter() {
  CloseAny();
  if (fFD >= 0) ::close(fFD);
}

std::string VArchiveCutter::PathOf(uLONG segment) const {
  std::string path = fFolder.empty() || fFolder.back() == '/' ? fFolder + fName : fFolder + "/" + fName;
  return segment == 0 ? path : path + "." + std::to_string(segment);
}

VError VArchiveCutter::OpenFile(uLONG segment, bool writing) {
  std::string path = PathOf(segment);
  if (writing) {
    std::string pending = path + kPendingSuffix;
    fFD = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fMode);
    if (fFD < 0) return VE_FILE_CANNOT_CREATE;
    fWritten.push_back(path);
  } else {
    fFD = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fFD < 0) return errno == ENOENT ? VE_FILE_NOT_FOUND : VE_FILE_CANNOT_OPEN;
  }
  fSegment = segment;
  fWriting = writing;
  fFilePos = 0;
  fBuffered = fBufferNext = 0;
  return VE_OK;
}

VError VArchiveCutter::CloseFile() {
  if (fFD < 0) return kErrNoStream;
  VError err = fWriting ? FlushBuffer() : VE_OK;
  if (err == VE_OK && fWriting && ::fsync(fFD) != 0) err = VE_FILE_CANNOT_WRITE;
  ::close(fFD);
  fFD = -1;
  return err;
}

VError VArchiveCutter::FlushBuffer() {
  size_t done = 0;
  while (done < fBuffered) {
    ssize_t n = ::write(fFD, fBuffer.data() + done, fBuffered - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return VE_FILE_CANNOT_WRITE;
    done += size_t(n);
  }
  fBuffered = 0;
  return VE_OK;
}

VError VArchiveCutter::WriteRaw(const uBYTE* data, size_t count) {
  while (count > 0) {
    if (fBuffered == fBuffer.size())
      if (VError err = FlushBuffer(); err != VE_OK) return err;
    size_t take = std::min(count, fBuffer.size() - fBuffered);
    std::memcpy(fBuffer.data() + fBuffered, data, take);
    fBuffered += take;
    fFilePos += sLONG8(take);
    data += take;
    count -= take;
  }
  return VE_OK;
}

VError VArchiveCutter::WriteHeader() {
  if (fFD < 0 || !fWriting || fFilePos != 0 || fSegment != 0) return VE_OK;
  uBYTE header[kHeaderSize];
  PutLE32(header, kTagHeader);
  PutLE32(header + 4, uLONG(fCompression));
  PutLE32(header + 8, uLONG(fRedundancy));
  PutLE32(header + 12, uLONG(fInterlacing));
  PutLE32(header + 16, 1);
  return WriteRaw(header, sizeof header);
}

VError VArchiveCutter::DoOpenWriting() {
  if (fFD >= 0) return kErrAlreadyOpen;
  try {
    fBuffer.assign(kWriteBuffer, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  fWritten.clear();
  fNextSegment = 1;
  return OpenFile(0, true);
}

VError VArchiveCutter::DoCloseWriting(bool) {
  if (fFD < 0) return kErrNoStream;
  VError err = WriteHeader();  // an empty archive still says what it is
  VError closed = CloseFile();
  std::vector<uBYTE>().swap(fBuffer);
  return err != VE_OK ? err : closed;
}

VError VArchiveCutter::DoFlush() {
  if (fFD < 0 || !fWriting) return VE_OK;
  return FlushBuffer();
}

VError VArchiveCutter::DoSetSize(sLONG8) { return kErrCannotResize; }

// Every segment but the last holds exactly the segment size: a write longer than a segment goes
// on over as many files as it needs, so that a reader finds each byte where the size puts it.
VError VArchiveCutter::DoPutData(const void* data, VSize count) {
  if (fFD < 0 || !fWriting) return kErrNotWriting;
  if (VError err = WriteHeader(); err != VE_OK) return err;
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  while (count > 0) {
    if (fSegmentSize > 0 && fFilePos >= fSegmentSize) {
      if (VError err = CloseFile(); err != VE_OK) return err;
      if (VError err = OpenFile(fNextSegment++, true); err != VE_OK) return err;
    }
    size_t here = count;
    if (fSegmentSize > 0) here = size_t(std::min<sLONG8>(sLONG8(count), fSegmentSize - fFilePos));
    if (VError err = WriteRaw(bytes, here); err != VE_OK) return err;
    bytes += here;
    count -= here;
  }
  return VE_OK;
}

VError VArchiveCutter::Commit() {
  if (fFD >= 0) return kErrAlreadyOpen;
  // The first file last: its name appears only once every segment has its own.
  for (size_t i = fWritten.size(); i-- > 0;) {
    std::string pending = fWritten[i] + kPendingSuffix;
    if (std::rename(pending.c_str(), fWritten[i].c_str()) != 0) return VE_FILE_CANNOT_RENAME;
  }
  SyncPath(fFolder);
  return VE_OK;
}

void VArchiveCutter::Discard() {
  if (fFD >= 0) {
    ::close(fFD);
    fFD = -1;
  }
  for (const std::string& path : fWritten) std::remove((path + kPendingSuffix).c_str());
}

VError VArchiveCutter::ReadHeader() {
  bool opened = false;
  if (fFD < 0) {
    if (VError err = OpenFile(0, false); err != VE_OK) return err;
    opened = true;
  }
  VError err = VE_OK;
  if (fSegment == 0 && fFilePos == 0) {
    uBYTE header[kHeaderSize];
    ssize_t n = ::pread(fFD, header, sizeof header, 0);
    // Only the tag as written: its byte-swapped form is not an archive.
    if (n == kHeaderSize && GetLE32(header) == kTagHeader) {
      fCompression = sLONG(GetLE32(header + 4));
      fRedundancy = sLONG(GetLE32(header + 8));
      fInterlacing = sLONG(GetLE32(header + 12));
      fNextSegment = GetLE32(header + 16);
      struct stat st{};
      fSegmentSize = ::fstat(fFD, &st) == 0 ? sLONG8(st.st_size) : 0;
      fHasHeader = true;
    }
  }
  if (opened) {
    ::close(fFD);
    fFD = -1;
  }
  return err;
}

VError VArchiveCutter::DoOpenReading() {
  if (fFD >= 0) return kErrAlreadyOpen;
  try {
    fBuffer.assign(kReadBuffer, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  if (VError err = OpenFile(0, false); err != VE_OK) return err;
  if (fHasHeader) {
    if (::lseek(fFD, kHeaderSize, SEEK_SET) != kHeaderSize) return VE_FILE_CANNOT_READ;
    fFilePos = kHeaderSize;
  }
  return VE_OK;
}

VError VArchiveCutter::DoCloseReading() {
  VError err = CloseFile();
  std::vector<uBYTE>().swap(fBuffer);
  return err;
}

VError VArchiveCutter::ReadRaw(uBYTE* data, size_t count, size_t* outRead) {
  *outRead = 0;
  while (*outRead < count) {
    if (fBufferNext == fBuffered) {
      ssize_t n = ::read(fFD, fBuffer.data(), fBuffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return VE_FILE_CANNOT_READ;
      if (n == 0) break;
      fBuffered = size_t(n);
      fBufferNext = 0;
    }
    size_t take = std::min(count - *outRead, fBuffered - fBufferNext);
    std::memcpy(data + *outRead, fBuffer.data() + fBufferNext, take);
    fBufferNext += take;
    fFilePos += sLONG8(take);
    *outRead += take;
  }
  return VE_OK;
}

// Each file is read to its end before the next segment is opened, so that an archive whose
// segments are not all of the first file's size still reads whole.
VError VArchiveCutter::DoGetData(void* buffer, VSize* ioCount) {
  VSize wanted = *ioCount;
  *ioCount = 0;
  if (fFD < 0 || fWriting) return kErrNotReading;
  uBYTE* out = static_cast<uBYTE*>(buffer);
  while (*ioCount < wanted) {
    size_t got = 0;
    if (VError err = ReadRaw(out + *ioCount, wanted - *ioCount, &got); err != VE_OK) return err;
    *ioCount += got;
    if (*ioCount == wanted) break;
    std::string next = PathOf(fSegment + 1);
    if (::access(next.c_str(), F_OK) != 0) break;  // the last file ended
    if (VError err = CloseFile(); err != VE_OK) return err;
    if (VError err = OpenFile(fSegment + 1, false); err != VE_OK) return err;
  }
  return VE_OK;
}
