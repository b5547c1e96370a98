#include "legacy/toolbox/files/VFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "legacy/toolbox/streams/VFileStream.h"
#include "platform/win32/WinError.h"

namespace oldbox {

namespace {

constexpr const char* kFileAfpAttribute = "user.AFP_AfpInfo";
constexpr sLONG kFileAfpSize = 60;
constexpr int kFileMaxLinkHops = 40;

void FilePutBE32(uBYTE* p, uLONG v) {
  p[0] = uBYTE(v >> 24);
  p[1] = uBYTE(v >> 16);
  p[2] = uBYTE(v >> 8);
  p[3] = uBYTE(v);
}
void FilePutLE32(uBYTE* p, uLONG v) {
  p[0] = uBYTE(v);
  p[1] = uBYTE(v >> 8);
  p[2] = uBYTE(v >> 16);
  p[3] = uBYTE(v >> 24);
}
uLONG FileGetBE32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]; }

bool FileAttributesUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The folder part of a native path, with its '/'.
std::string FileFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

VFile::VFile(const VString& path, uLONG type, uLONG creator, sLONG extensionFlag) : VPath(path) {
  Init(type, creator, extensionFlag);
}
VFile::VFile(const UniChar* path, uLONG type, uLONG creator, sLONG extensionFlag) : VPath(path) {
  Init(type, creator, extensionFlag);
}
VFile::VFile(const uBYTE* pstring, sLONG charSet, uLONG type, uLONG creator, sLONG extensionFlag)
    : VPath(pstring, charSet) {
  Init(type, creator, extensionFlag);
}
VFile::VFile(const char* text, sLONG charSet, uLONG type, uLONG creator, sLONG extensionFlag) : VPath(text, charSet) {
  Init(type, creator, extensionFlag);
}
VFile::VFile(const VPath& folder, const VString& name, uLONG type, uLONG creator, sLONG extensionFlag)
    : VPath(folder, name) {
  Init(type, creator, extensionFlag);
}

VFile::VFile(const vuzorere::FSSpec& spec, uLONG type, uLONG creator) : VPath(Utf8ToPathText(vuzorere::FSSpecPath(spec))) {
  Init(type, creator, 0);
}

sLONG VFile::GetFileSpec(vuzorere::FSSpec* out) const {
  return vuzorere::FSMakeFSSpecFromPath(GetNativePath().c_str(), out);
}

VFile::VFile(const VFile& other)
    : VPath(other), fType(other.fType), fCreator(other.fCreator), fExtensionFlag(other.fExtensionFlag) {
  fState = kPathUnknown;
}

void VFile::Init(uLONG type, uLONG creator, sLONG extensionFlag) {
  fType = type;
  fCreator = creator;
  fExtensionFlag = extensionFlag;
  SplitExtension();
  // No file-type map gives a type for an extension here: a type of 0 stays 0.
  if (type == 0) fCreator = 0;
}

VFile::~VFile() {
  // A replacing file that was never closed is dropped: the file it was to replace stays.
  if (!fAsidePath.empty()) AbandonCreate();
  if (fDescriptor >= 0 && !fBorrowedDescriptor) close(fDescriptor);
  if (fHookOwned) delete fHook;
}

bool VFile::KeepsExtension() const { return fExtensionFlag == 1 || fType == 0x3F3F3F3F || fType == 0; }

VFolder* VFile::GetParentFolder() const {
  VText parent;
  ExtractParentPath(fPath, parent, 2);
  return parent.GetLength() > 0 ? new VFolder(parent) : nullptr;
}

sLONG VFile::ReportSystemError(int error, bool allowZero) {
  const win32::DWORD system = win32::ErrnoToWinError(error);
  sLONG code = kFileOtherError;
  switch (system) {
    case win32::ERROR_SUCCESS: code = kFileOK; break;
    case win32::ERROR_PATH_NOT_FOUND: code = kFileNotFound; break;
    case win32::ERROR_HANDLE_EOF: code = kFileEndOfFile; break;
    case win32::ERROR_HANDLE_DISK_FULL: code = kFileDiskFull; break;
    default: break;
  }
  if (system != win32::ERROR_SUCCESS) {
    auto* record = new VFileError;
    record->SetSystemError(sLONG(system));
    record->SetErrorCode(code);
    VText text;
    Utf8ToPathText(strerror(error), text);
    record->SetMessage(text);
    VText full;
    GetFullPath(full);
    record->SetPath(full);
    fErrors.PushError(record);
  }
  if (code == kFileOK && !allowZero) code = kFileOtherError;
  return code;
}

sLONG VFile::OpenNative(sLONG permission) {
  int flags = 0;
  switch (permission) {
    case 1: flags = O_RDONLY; break;
    case 2: flags = O_WRONLY; break;
    case 3:
    case 4: flags = O_RDWR; break;
    default: return kFileBadMode;
  }
  const int descriptor = open(GetNativePath().c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return ReportSystemError(errno);
  fDescriptor = descriptor;
  fBorrowedDescriptor = false;
  fPosition = 0;
  fFailedWrite = kFileOK;
  return kFileOK;
}

sLONG VFile::Open(sLONG permission, sLONG) {
  if (fState >= kPathOpenRead) return kFileAlreadyOpen;
  if (!Exists()) return kFileNotFound;
  sLONG code = kFileOK;
  if (permission == 0) {
    permission = 4;
    while (permission >= 1 && (code = OpenNative(permission)) != kFileOK) --permission;
    if (permission < 1) return kFileCannotOpen;
  } else if ((code = OpenNative(permission)) != kFileOK) {
    return code;
  }
  fState = kPathExists + permission;
  return kFileOK;
}

sLONG VFile::FinishReplace() {
  const std::string target = GetNativePath();
  const std::string aside = fAsidePath;
  fAsidePath.clear();
  // A new file takes no file's place that appeared meanwhile.
  const int moved = fAsideReplaces ? rename(aside.c_str(), target.c_str())
                                   : renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (moved == 0) return kFileOK;
  const sLONG code = errno == EEXIST ? sLONG(kFileAlreadyExists) : ReportSystemError(errno);
  unlink(aside.c_str());
  return code;
}

sLONG VFile::Close(bool reportNotOpen) {
  if (fDescriptor < 0 || fState < kPathOpenRead) return reportNotOpen ? kFileNotOpen : kFileOK;
  const bool writing = fState >= kPathOpenWrite;
  // The first error is the answer; after any, a replacing file is dropped and the old one stays.
  sLONG code = kFileOK;
  if (writing && !fBorrowedDescriptor && fsync(fDescriptor) != 0 && errno != EINVAL) code = ReportSystemError(errno);
  if (!fBorrowedDescriptor && close(fDescriptor) != 0) {
    ReportSystemError(errno);
    if (code == kFileOK) code = kFileCannotClose;
  }
  fDescriptor = -1;
  fBorrowedDescriptor = false;
  fState = kPathExists;
  if (!fAsidePath.empty()) {
    if (code == kFileOK) code = fFailedWrite;
    if (code == kFileOK) {
      code = FinishReplace();
    } else {
      unlink(fAsidePath.c_str());
      fAsidePath.clear();
    }
  }
  if (code == kFileOK && writing && fHook && !fHook->ConfirmClose(*this)) code = kFileHookRefused;
  return code;
}

void VFile::AbandonCreate() {
  if (fDescriptor >= 0 && !fBorrowedDescriptor) close(fDescriptor);
  fDescriptor = -1;
  fBorrowedDescriptor = false;
  if (!fAsidePath.empty()) {
    unlink(fAsidePath.c_str());
    fAsidePath.clear();
  }
  fState = kPathUnknown;
}

sLONG VFile::Read(void* buffer, sLONG* ioCount) {
  if (!IsOpen()) return kFileNotOpen;
  if (fStream) fStream->FlushBuffer();
  const sLONG wanted = std::max<sLONG>(*ioCount, 0);
  sLONG done = 0;
  while (done < wanted) {
    const ssize_t got = pread(fDescriptor, static_cast<char*>(buffer) + done, size_t(wanted - done), fPosition);
    if (got < 0) {
      if (errno == EINTR) continue;
      *ioCount = done;
      return ReportSystemError(errno);
    }
    if (got == 0) break;
    done += sLONG(got);
    fPosition += got;
  }
  *ioCount = done;
  return done < wanted ? kFileEndOfFile : kFileOK;
}

sLONG VFile::Write(const void* buffer, sLONG count) {
  if (fState <= kPathOpenRead || fDescriptor < 0) return kFileNotOpenForWriting;
  sLONG done = 0;
  // A short write goes on with the rest; a device that takes nothing more is full.
  while (done < count) {
    const ssize_t put = pwrite(fDescriptor, static_cast<const char*>(buffer) + done, size_t(count - done), fPosition);
    if (put < 0) {
      if (errno == EINTR) continue;
      const sLONG code = ReportSystemError(errno);
      NoteFailedWrite(code);
      return code;
    }
    if (put == 0) {
      const sLONG code = ReportSystemError(ENOSPC);
      NoteFailedWrite(code);
      return code;
    }
    done += sLONG(put);
    fPosition += put;
  }
  return kFileOK;
}

sLONG VFile::ReadAt(void* buffer, sLONG* ioCount, sLONG8 position) {
  const sLONG code = SetPosition(position);
  if (code != kFileOK) {
    *ioCount = 0;
    return code;
  }
  return Read(buffer, ioCount);
}

sLONG VFile::WriteAt(const void* buffer, sLONG count, sLONG8 position) {
  const sLONG code = SetPosition(position);
  return code != kFileOK ? code : Write(buffer, count);
}

sLONG VFile::SetPosition(sLONG8 position) {
  if (!IsOpen()) return kFileNotOpen;
  if (position < 0) return ReportSystemError(EINVAL);
  fPosition = position;
  return kFileOK;
}

sLONG VFile::MovePosition(sLONG8 delta) { return IsOpen() ? SetPosition(fPosition + delta) : sLONG(kFileNotOpen); }

sLONG8 VFile::GetSize(sLONG fork) {
  if (!IsOpen() && !Exists()) return -1;
  if (fStream) return fStream->GetSize();
  if (fork == 1) return 0;
  struct stat info;
  if (IsOpen()) return fstat(fDescriptor, &info) == 0 ? sLONG8(info.st_size) : -1;
  return stat(GetNativePath().c_str(), &info) == 0 ? sLONG8(info.st_size) : -1;
}

sLONG VFile::SetSize(sLONG8 size) {
  if (fState <= kPathOpenRead || fDescriptor < 0) return kFileNotOpenForWriting;
  if (ftruncate(fDescriptor, off_t(size)) != 0) return ReportSystemError(errno);
  return kFileOK;
}

sLONG VFile::Flush() {
  if (!IsOpen()) return kFileNotOpen;
  if (fsync(fDescriptor) != 0 && errno != EINVAL) return ReportSystemError(errno);
  return kFileOK;
}

sLONG VFile::Create(bool replace) {
  if (fState >= kPathOpenRead) return kFileAlreadyExists;
  const std::string target = GetNativePath();
  int descriptor = -1;
  const bool exists = Exists();
  if (exists && !replace) return kFileAlreadyExists;
  // A name the folder cannot hold fails here, as an open under it would, not at the close.
  const std::string folder = FileFolderOf(target);
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest > 0 && target.size() - folder.size() > size_t(longest)) {
    fState = kPathUnknown;
    return ReportSystemError(ENAMETOOLONG);
  }
  // Written aside, next to where it goes, and put there at the close: a crash or a failed write
  // leaves the old file, or none, never half a new one under the name.
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    // In the same folder, named apart from the file: a name near the longest still has room.
    char name[32];
    snprintf(name, sizeof name, ".qznew-%d-%d", int(getpid()), int(random() & 0xFFFFFF));
    const std::string aside = folder + name;
    descriptor = open(aside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
      fAsidePath = aside;
    else if (errno != EEXIST)
      break;
  }
  if (descriptor < 0) {
    fState = kPathUnknown;
    return ReportSystemError(errno);
  }
  fAsideReplaces = exists;
  // The replacement is no more open to others than the file it replaces.
  struct stat old;
  if (exists && stat(target.c_str(), &old) == 0) fchmod(descriptor, old.st_mode & 07777);
  fDescriptor = descriptor;
  fBorrowedDescriptor = false;
  fPosition = 0;
  fFailedWrite = kFileOK;
  // No file-type map says which types have an alternate code: every typed file keeps its
  // type and creator.
  if (fType != 0 && fCreator != 0) {
    bool written = false;
    WriteTypeAndCreator(fAsidePath.empty() ? target : fAsidePath, fType, fCreator, &written);
  }
  fState = kPathOpenReadWrite;
  return kFileOK;
}

sLONG VFile::Delete() {
  if (fState >= kPathOpenRead) return kFileAlreadyOpen;
  if (!Exists()) return kFileNotFound;
  fState = kPathUnknown;
  if (unlink(GetNativePath().c_str()) != 0) return ReportSystemError(errno);
  return kFileOK;
}

sLONG VFile::Rename(const VString& newName) {
  if (fState >= kPathOpenRead) return kFileAlreadyOpen;
  if (!Exists()) return kFileNotFound;
  fState = kPathUnknown;
  const std::string name = PathTextToUtf8(newName);
  if (name.find('/') != std::string::npos) return kFileBadName;
  const std::string from = GetNativePath();
  VText full;
  GetFullPath(full);
  const std::string fullText = PathTextToUtf8(full);
  const std::string to = FileFolderOf(fullText) + name;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, ResolveToolboxPath(to).c_str(), RENAME_NOREPLACE) != 0)
    return ReportSystemError(errno);
  if (fExtension) fExtension->SetEmpty(false);
  SetPathUtf8(to);
  SplitExtension();
  return kFileOK;
}

sLONG VFile::AttachStream(VFileStream* stream) {
  if (fStream && stream && stream != fStream) return kFileAlreadyOpen;
  fStream = stream;
  return kFileOK;
}

void VFile::SetClosingHook(VFileClosingHook* hook, bool owned) {
  if (fHookOwned && fHook != hook) delete fHook;
  fHook = hook;
  fHookOwned = owned;
}

sLONG VFile::AttachRefNum(int descriptor) {
  fState = kPathOpenRead;
  if (fDescriptor >= 0) return kFileNotOpen;
  fDescriptor = descriptor;
  fBorrowedDescriptor = true;
  fPosition = 0;
  return kFileOK;
}

sLONG VFile::DetachRefNum() {
  fState = kPathExists;
  if (fDescriptor < 0) return kFileNotOpen;
  fDescriptor = -1;
  fBorrowedDescriptor = false;
  return kFileOK;
}

sLONG VFile::CopyLoop(VFileStream& from, VFileStream& to, sLONG8 count) {
  const sLONG chunk = sLONG(std::min<sLONG8>(32768, std::max<sLONG8>(count, 1)));
  std::vector<char> buffer;
  try {
    buffer.resize(size_t(chunk));
  } catch (const std::bad_alloc&) {
    return kFileNoMemory;
  }
  sLONG code = kFileOK;
  while (count > 0 && code <= kFileEndOfFile) {
    sLONG n = sLONG(std::min<sLONG8>(count, chunk));
    code = from.GetData(buffer.data(), &n);
    if (n <= 0) break;
    const sLONG put = to.PutData(buffer.data(), n);
    if (put != kFileOK) code = put;
    count -= n;
  }
  return code;
}

sLONG VFile::CopyToFile(VFile& destination, bool replace, sLONG fork) {
  if (!Exists()) return kFileNotFound;
  sLONG code = kFileOK;
  if (fork == 0) {
    code = destination.Create(replace);
  } else if (!destination.Exists()) {
    code = kFileNotFound;
  } else if ((code = destination.Open(2, 1)) == kFileOK && (code = destination.SetSize(0)) != kFileOK) {
    destination.Close(false);
  }
  if (code != kFileOK) return code;
  VFileStream source(this, uBYTE(fork));
  VFileStream target(&destination, uBYTE(fork));
  code = source.OpenReading();
  if (code == kFileOK) {
    code = target.OpenWriting();
    if (code == kFileOK) {
      code = CopyLoop(source, target, source.GetSize());
      const sLONG closed = target.CloseWriting(true);
      if (code <= kFileEndOfFile) code = closed;
    }
    const sLONG closed = source.CloseReading();
    if (code <= kFileEndOfFile) code = closed;
  }
  // The close gives the copy its name: its failure is the copy's.
  if (code != kFileOK && fork == 0) {
    destination.AbandonCreate();
  } else {
    const sLONG closed = destination.Close(true);
    if (code == kFileOK) code = closed;
  }
  return code;
}

sLONG VFile::CopyTo(const VString& destination, bool replace, sLONG fork) {
  if (!Exists()) return kFileNotFound;
  VFile target(destination, fType, fCreator, 0);
  return CopyToFile(target, replace, fork);
}

sLONG VFile::CopyFromFile(VFile& source, bool replace) {
  sLONG code = Create(replace);
  if (code != kFileOK) return code;
  VFileStream target(this, 0);
  code = target.OpenWriting();
  if (code == kFileOK) {
    VFileStream from(&source, 0);
    const sLONG8 count = source.GetSize(0);
    code = from.OpenReading();
    if (code == kFileOK) {
      code = CopyLoop(from, target, count);
      const sLONG closed = from.CloseReading();
      if (code <= kFileEndOfFile) code = closed;
    }
    const sLONG closed = target.CloseWriting(true);
    if (code <= kFileEndOfFile) code = closed;
  }
  if (code != kFileOK) {
    AbandonCreate();
  } else {
    const sLONG closed = Close(true);
    if (code == kFileOK) code = closed;
  }
  return code;
}

sLONG VFile::WriteTypeAndCreator(const std::string& path, uLONG type, uLONG creator, bool* outWritten) {
  if (outWritten) *outWritten = false;
  uBYTE record[kFileAfpSize] = {};
  const ssize_t had = getxattr(path.c_str(), kFileAfpAttribute, record, sizeof record);
  if (had != kFileAfpSize) {
    if (had < 0 && FileAttributesUnsupported(errno)) return 0;
    std::memset(record, 0, sizeof record);
    FilePutLE32(record, 0x00504641);
    FilePutLE32(record + 4, 0x00010000);
    FilePutLE32(record + 12, 0x80000000);
    record[48] = 4;
  }
  FilePutBE32(record + 16, type);
  FilePutBE32(record + 20, creator);
  if (setxattr(path.c_str(), kFileAfpAttribute, record, sizeof record, 0) != 0)
    return FileAttributesUnsupported(errno) ? 0 : -1;
  if (outWritten) *outWritten = true;
  return 0;
}

bool VFile::ReadTypeAndCreator(const std::string& path, uLONG* outType, uLONG* outCreator) {
  uBYTE record[kFileAfpSize];
  if (getxattr(path.c_str(), kFileAfpAttribute, record, sizeof record) != kFileAfpSize) return false;
  if (outType) *outType = FileGetBE32(record + 16);
  if (outCreator) *outCreator = FileGetBE32(record + 20);
  return true;
}

sLONG VFile::CreateWithResourceMap(bool keepOpen, bool replace) {
  if (fState >= kPathOpenRead) return kFileAlreadyExists;
  if (Exists() && !replace) return kFileAlreadyExists;
  const int descriptor = open(GetNativePath().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return ReportSystemError(errno);
  fDescriptor = descriptor;
  fBorrowedDescriptor = false;
  fPosition = 0;
  fState = kPathOpenReadWrite;
  VFileStream stream(this, 0);
  sLONG code = stream.OpenWriting();
  if (code == kFileOK) {
    const std::vector<uBYTE> empty = NewEmptyForkFile();
    stream.PutData(empty.data(), sLONG(empty.size()));
    code = stream.GetError();
    const sLONG closed = stream.CloseWriting(true);
    if (code == kFileOK) code = closed;
  }
  if (!keepOpen) Close(false);
  return code;
}

sLONG8 VFile::FileTimeOf(sLONG kind, const std::string& path, VDate* date, VHour* time) {
  if (date) date->FromDate(VDateRecord{});
  if (time) time->FromLong(0);
  struct statx info;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return 0;
  struct statx_timestamp stamp = info.stx_mtime;
  if (kind == 2) stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
  if (date || time) {
    const time_t seconds = time_t(stamp.tv_sec);
    struct tm parts;
    if (localtime_r(&seconds, &parts)) {
      if (date) date->FromDate(VDateRecord{sWORD(parts.tm_mday), sWORD(parts.tm_mon + 1), sWORD(parts.tm_year + 1900)});
      if (time) time->FromLong(parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec);
    }
  }
  return (sLONG8(stamp.tv_sec) + 11644473600LL) * 10000000LL + stamp.tv_nsec / 100;
}

sLONG8 VFile::GetCreationDate(VDate* date, VHour* time) const { return FileTimeOf(2, GetNativePath(), date, time); }
sLONG8 VFile::GetModificationDate(VDate* date, VHour* time) const {
  return FileTimeOf(1, GetNativePath(), date, time);
}

bool VFile::IsShortcut() {
  if (GetState() < kPathExists) return false;
  struct stat info;
  return lstat(GetNativePath().c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

VPath* VFile::ResolveShortcut() {
  if (GetState() < kPathExists) return nullptr;
  std::string path = GetNativePath();
  // A chain that loops, or runs longer than the system itself would follow, resolves to nothing.
  for (int hop = 0;; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hop == kFileMaxLinkHops) return nullptr;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return nullptr;
    target[length] = 0;
    path = target[0] == '/' ? std::string(target) : FileFolderOf(path) + target;
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return nullptr;
  VText text;
  Utf8ToPathText(path, text);
  if (S_ISDIR(info.st_mode)) return new VFolder(text);
  return new VFile(text, 0, 0, 0);
}

sLONG VFile::CreateShortcutTo(const VPath& target) {
  if (fState >= kPathExists) return kFileAlreadyExists;
  if (symlink(target.GetNativePath().c_str(), GetNativePath().c_str()) != 0) return -1;
  fState = kPathUnknown;
  return kFileOK;
}

VHandle NewPathAliasRecord(const VPath& item, sWORD kind) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return nullptr;
  VText full;
  item.GetPathWithExtension(full);
  const sLONG units = full.GetLength();
  VHandle handle = memory->NewHandle(6 + 2 * (units + 1), 0);
  if (!handle) return nullptr;
  char* data = memory->LockHandle(handle);
  const uLONG header = 4096;
  std::memcpy(data, &header, 4);
  std::memcpy(data + 4, &kind, 2);
  full.ToUniCString(reinterpret_cast<UniChar*>(data + 6), units + 1);
  memory->UnlockHandle(handle);
  return handle;
}

VHandle VFile::NewAliasHandle() const { return NewPathAliasRecord(*this, 0); }

VPath* VFile::ResolveAliasHandle(VHandle handle) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!handle || !memory) return nullptr;
  const sLONG size = memory->GetHandleSize(handle);
  if (size < 8) return nullptr;
  const char* data = memory->LockHandle(handle);
  sWORD kind = 0;
  std::memcpy(&kind, data + 4, 2);
  const sLONG units = (size - 6) / 2 - 1;
  std::vector<UniChar> text(size_t(units) + 1, 0);
  std::memcpy(text.data(), data + 6, size_t(units) * 2);
  memory->UnlockHandle(handle);
  VText path;
  path.FromUniBlock(text.data(), 0, sLONG(std::find(text.begin(), text.end(), 0) - text.begin()));
  if (kind == 1) return new VFolder(path);
  return new VFile(path, 0, 0, 0);
}

sLONG VFile::GetVolumeSpace(sLONG8* outFree, sLONG8* outTotal) {
  *outFree = 0;
  *outTotal = 0;
  struct statvfs info;
  std::string where = GetNativePath();
  if (statvfs(where.c_str(), &info) != 0 && statvfs(FileFolderOf(where).c_str(), &info) != 0)
    return ReportSystemError(errno);
  *outFree = sLONG8(info.f_bavail) * sLONG8(info.f_frsize);
  *outTotal = sLONG8(info.f_blocks) * sLONG8(info.f_frsize);
  return kFileOK;
}

}  // namespace oldbox
