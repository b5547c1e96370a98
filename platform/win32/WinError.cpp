#include "platform/win32/WinError.h"

#include <cerrno>

namespace win32 {

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD error) { tLastError = error; }

DWORD ErrnoToWinError(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case ENOTTY:
    case ENOSYS:
    case EOPNOTSUPP:
      return ERROR_INVALID_FUNCTION;
    case EIO:
      return ERROR_IO_DEVICE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_HANDLE_DISK_FULL;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno() {
  DWORD e = ErrnoToWinError(errno);
  SetLastError(e);
  return e;
}

}  // namespace win32
