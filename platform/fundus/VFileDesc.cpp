#include "platform/fundus/VFileDesc.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fundus/VFile.h"

namespace nexa {

VFileDesc::VFileDesc(VFile* adoptedFile, int fd, FileAccess access)
    : fFile(VRefPtr<VFile>::Adopt(adoptedFile)), fFd(fd), fAccess(access) {}

VFileDesc::~VFileDesc() { Close(); }

VError VFileDesc::Close() {
  if (fFd < 0) return VE_OK;
  int rc = ::close(fFd);
  fFd = -1;
  // A failed close can be a failed delayed write.
  return rc == 0 || fAccess == FA_READ ? VE_OK : VE_FILE_CANNOT_WRITE;
}

VError VFileDesc::GetDataAtPos(void* buffer, VSize count, sLONG8 pos, VSize* outRead) {
  if (outRead) *outRead = 0;
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  if (pos < 0) return VE_INVALID_PARAMETER;
  VSize done = 0;
  while (done < count) {
    ssize_t n = ::pread(fFd, static_cast<char*>(buffer) + done, count - done, off_t(pos + sLONG8(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fPos = pos + sLONG8(done);
      if (outRead) *outRead = done;
      return VE_FILE_CANNOT_READ;
    }
    if (n == 0) break;
    done += VSize(n);
  }
  fPos = pos + sLONG8(done);
  if (outRead) *outRead = done;
  return done < count ? VE_STREAM_EOF : VE_OK;
}

VError VFileDesc::PutDataAtPos(const void* data, VSize count, sLONG8 pos, VSize* outWritten) {
  if (outWritten) *outWritten = 0;
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  if (fAccess != FA_READ_WRITE) return VE_FILE_CANNOT_WRITE;
  if (pos < 0) return VE_INVALID_PARAMETER;
  VSize done = 0;
  VError err = VE_OK;
  while (done < count) {
    ssize_t n = ::pwrite(fFd, static_cast<const char*>(data) + done, count - done, off_t(pos + sLONG8(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = VE_FILE_CANNOT_WRITE;
      break;
    }
    done += VSize(n);
  }
  fPos = pos + sLONG8(done);
  if (outWritten) *outWritten = done;
  return err;
}

VError VFileDesc::GetData(void* buffer, VSize count, VSize* outRead) {
  return GetDataAtPos(buffer, count, fPos, outRead);
}

VError VFileDesc::PutData(const void* data, VSize count, VSize* outWritten) {
  return PutDataAtPos(data, count, fPos, outWritten);
}

VError VFileDesc::SetPos(sLONG8 pos, bool fromStart) {
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  sLONG8 target = fromStart ? pos : fPos + pos;
  if (target < 0) return VE_INVALID_PARAMETER;
  fPos = target;
  return VE_OK;
}

VError VFileDesc::GetSize(sLONG8* outSize) const {
  *outSize = 0;
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  struct stat st;
  if (::fstat(fFd, &st) != 0) return VE_FILE_CANNOT_READ;
  *outSize = sLONG8(st.st_size);
  return VE_OK;
}

sLONG8 VFileDesc::GetSize() const {
  sLONG8 size = 0;
  return GetSize(&size) == VE_OK ? size : -1;
}

VError VFileDesc::SetSize(sLONG8 size) {
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  if (fAccess != FA_READ_WRITE) return VE_FILE_CANNOT_WRITE;
  if (size < 0) return VE_INVALID_PARAMETER;
  return ::ftruncate(fFd, off_t(size)) == 0 ? VE_OK : VE_FILE_CANNOT_WRITE;
}

VError VFileDesc::Flush() {
  if (fFd < 0) return VE_STREAM_NOT_OPENED;
  if (fAccess != FA_READ_WRITE) return VE_OK;
  return ::fsync(fFd) == 0 ? VE_OK : VE_FILE_CANNOT_WRITE;
}

}  // namespace nexa
