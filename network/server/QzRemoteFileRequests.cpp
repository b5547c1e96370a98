// Files and folders of the server machine, asked by a folder kind and a path inside it. A path
// never leaves its folder: ".." and absolute paths are refused, whatever separators they use.
// Before a login only the client-update folder may be listed and read, by bare file names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "database/VQzDatabase.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VRemoteFileInfo.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VUUID.h"
#include "runtime/StandardFolder.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The components of a client's path ("/" or "\" separators, leading ones dropped); false for a
// path that names anything outside its folder.
bool SplitRelativePath(const VString& text, std::vector<std::string>& out) {
  std::string utf8 = text.ToUTF8();
  out.clear();
  std::string part;
  auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") out.push_back(part);
    part.clear();
    return true;
  };
  for (char c : utf8) {
    if (c == '\0') return false;
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  return flush();
}

}  // namespace

bool ResolveClientPath(const fs::path& folder, const VString& relative, bool allowAbsolute, fs::path& out) {
  std::vector<std::string> parts;
  if (!SplitRelativePath(relative, parts)) return false;
  std::string text = relative.ToUTF8();
  const bool absolute = !text.empty() && (text[0] == '/' || text[0] == '\\' || (text.size() > 1 && std::isalpha(uBYTE(text[0])) && text[1] == ':'));
  if (absolute && !allowAbsolute) return false;
  out = folder;
  for (const std::string& part : parts) out /= part;
  return true;
}

namespace {

// The first error a handler raised; pushed on the task's context so that its reply carries the
// error stack with the text.
class StFileRequestErrors {
 public:
  VError Fail(VError error, const fs::path& path = {}) {
    if (fError == VE_OK && error != VE_OK) {
      fError = error;
      auto* object = new VErrorBase(error);
      if (!path.empty()) object->SetParameter("path", VString(path.string().c_str()));
      VTask::GetCurrent()->PushRetainedError(object);
    }
    return error;
  }
  VError Get() const { return fError; }
  bool Failed() const { return fError != VE_OK; }

 private:
  VError fError = VE_OK;
};

bool IsLoggedIn(const VQzClientSession& session) { return session.token != nullptr; }

// The folder of a kind on the served database; empty when it has none.
fs::path StandardFolderOf(VQzRequestReply& request, sLONG kind, bool create) {
  return GetStandardFolder(kind, create, ServedDatabase(request));
}

// folder + relative; false (with the error raised) when the path would leave the folder or,
// before a login, is not a bare name in the client-update folder.
bool ResolveInside(const VQzClientSession& session, sLONG kind, const fs::path& folder, const VString& relative,
                   fs::path& out, StFileRequestErrors& errors) {
  std::vector<std::string> parts;
  if (!SplitRelativePath(relative, parts)) {
    errors.Fail(VE_FILE_BAD_NAME);
    return false;
  }
  if (!IsLoggedIn(session) && (kind != kQzClientUpdateFolderKind || parts.size() > 1)) {
    errors.Fail(VE_FILE_BAD_NAME);
    return false;
  }
  ResolveClientPath(folder, relative, true, out);
  return true;
}

// A path that names something inside the folder, not the folder itself: what a change needs.
bool ResolveItem(const VQzClientSession& session, sLONG kind, const fs::path& folder, const VString& relative,
                 fs::path& out, StFileRequestErrors& errors) {
  if (!ResolveInside(session, kind, folder, relative, out, errors)) return false;
  if (out == folder) {
    errors.Fail(VE_FILE_BAD_NAME);
    return false;
  }
  return true;
}

// A new name within the same folder: one component.
bool IsBareName(const VString& name) {
  std::vector<std::string> parts;
  return SplitRelativePath(name, parts) && parts.size() == 1 && name.ToUTF8() == parts[0];
}

// The reply of a handler that only succeeds or fails.
void ReplyWithErrors(VQzRequestReply& request, const StFileRequestErrors& errors) {
  request.SetReplyStatus(0);
  request.ReplyError(errors.Get());
}

// A body that did not read is answered with the stream's error.
bool AnsweredUnreadBody(VQzRequestReply& request, StFileRequestErrors& errors) {
  VError err = request.GetRequestStream()->GetLastError();
  if (err == VE_OK) return false;
  errors.Fail(err);
  ReplyWithErrors(request, errors);
  return true;
}

fs::path FolderOrFail(VQzRequestReply& request, sLONG kind, bool create, StFileRequestErrors& errors) {
  fs::path folder = StandardFolderOf(request, kind, create);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    errors.Fail(VE_NO_STANDARD_FOLDER);
    return {};
  }
  return folder;
}

FolderCacheBuilder gFolderCacheBuilder = nullptr;

bool IsCacheFolderKind(sLONG kind) {
  return kind == 21 || kind == 23 || kind == 25 || kind == 31 || kind == 33 || kind == 41;
}

// 54
void ListFiles(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  sLONG kind = in->GetLong();
  if (in->GetLastError() != VE_OK) {
    request.SetReplyStatus(kQzReply_Unknown);
    return;
  }
  if (!IsLoggedIn(session) && kind != kQzClientUpdateFolderKind) {
    StFileRequestErrors errors;
    errors.Fail(VE_FOLDER_KIND_NOT_SERVED);
    ReplyWithErrors(request, errors);
    return;
  }
  if (IsCacheFolderKind(kind) && gFolderCacheBuilder && !gFolderCacheBuilder(ServedDatabase(request), kind)) {
    StFileRequestErrors errors;
    errors.Fail(MakeVError(kCOMPONENT_NEXA, 5));
    ReplyWithErrors(request, errors);
    return;
  }
  request.SetReplyStatus(0);
  fs::path folder = StandardFolderOf(request, kind, false);
  std::vector<fs::path> files;
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(folder, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      std::error_code typeError;
      if (entry.is_regular_file(typeError) || entry.is_symlink(typeError)) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  VStream* out = request.GetReplyStream();
  for (const fs::path& file : files) VRemoteFileInfo(file).WriteToStream(out);
  VRemoteFileInfo().WriteToStream(out);
}

// 58: a size reply, then frames of at most 8142 bytes, then an empty end frame.
void DownloadFile(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  sLONG kind = in->GetLong();
  VString name = ReadRequestText(in);
  uBYTE fork = in->GetByte();
  StFileRequestErrors errors;
  if (AnsweredUnreadBody(request, errors)) return;
  std::vector<char> buffer;
  buffer.resize(kQzFileTransferBuffer);
  fs::path folder = FolderOrFail(request, kind, false, errors);
  fs::path file;
  int fd = -1;
  sLONG8 size = 0;
  if (!errors.Failed() && ResolveItem(session, kind, folder, name, file, errors)) {
    std::error_code ec;
    if (fs::is_symlink(file, ec)) {
      fs::path target = fs::canonical(file, ec);
      if (ec) errors.Fail(VE_FILE_NOT_FOUND, file);
      else if (!fs::is_regular_file(target, ec)) file.clear();  // an alias of something else: nothing to send
      else file = target;
    }
    // Files here have no resource fork: asking for it answers the size 0.
    if (!errors.Failed() && !file.empty() && fork != 1) {
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat status {};
      if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        errors.Fail(fs::exists(file, ec) ? VE_FILE_CANNOT_OPEN : VE_FILE_NOT_FOUND, file);
      else
        size = sLONG8(status.st_size);
    }
  }
  if (errors.Failed()) {
    if (fd >= 0) ::close(fd);
    ReplyWithErrors(request, errors);
    return;
  }
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutLong8(size);
  VError sent = request.ReplyOk();
  sLONG8 remaining = size;
  while (sent == VE_OK && remaining > 0) {
    ssize_t got = ::read(fd, buffer.data(), size_t(std::min<sLONG8>(remaining, sLONG8(buffer.size()))));
    if (got <= 0) {
      // The file shrank or failed under us: the client learns it instead of waiting for bytes.
      errors.Fail(VE_FILE_CANNOT_READ, file);
      break;
    }
    sent = request.ReplyOkThenData(0, buffer.data(), VSize(got));
    remaining -= got;
    VTask::Yield();
  }
  if (fd >= 0) ::close(fd);
  if (sent != VE_OK) return;  // the connection is gone: nobody to answer
  if (errors.Failed())
    request.ReplyError(errors.Get());
  else
    request.ReplyOkThenData(0, nullptr, 0);
}

// 55: the bytes go to a temporary file beside the destination, which replaces it only once
// every byte arrived; a failure or a broken connection removes the temporary file.
void UploadFile(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  sLONG kind = in->GetLong();
  VString relative = ReadRequestText(in);
  in->GetLong();  // the file attributes: this system's files have none that the client sets
  VTime first, second;
  in->GetValue(first);
  in->GetValue(second);
  sLONG8 dataSize = in->GetLong8();
  sLONG8 resourceSize = in->GetLong8();
  sLONG bufferSize = in->GetLong();
  StFileRequestErrors errors;
  if (AnsweredUnreadBody(request, errors)) return;
  std::vector<char> buffer;
  fs::path folder, destination, temporary;
  if (bufferSize <= 0 || uLONG(bufferSize) > GetMaxRequestSize() || dataSize < 0) {
    errors.Fail(VE_MEMORY_FULL);
  } else if (resourceSize != 0) {
    // Nowhere to keep a resource fork on this system: refused rather than dropped.
    errors.Fail(VE_UNIMPLEMENTED);
  } else {
    buffer.resize(size_t(bufferSize));
    folder = FolderOrFail(request, kind, false, errors);
  }
  std::error_code ec;
  if (!errors.Failed() && ResolveItem(session, kind, folder, relative, destination, errors)) {
    if (fs::is_directory(destination, ec)) {
      errors.Fail(VE_DESTINATION_IS_FOLDER, destination);
    } else {
      VString uuidText;
      VUUID(true).GetString(uuidText);
      temporary = destination.parent_path() / uuidText.ToUTF8();
      fs::create_directories(destination.parent_path(), ec);
      if (!fs::is_directory(destination.parent_path(), ec)) errors.Fail(VE_FILE_REQUEST_FAILED, destination);
    }
  }
  int fd = -1;
  if (!errors.Failed()) {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) errors.Fail(VE_FILE_CANNOT_CREATE, temporary);
  }
  auto dropTemporary = [&] {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.empty()) fs::remove(temporary, ec);
  };
  request.SetReplyStatus(0);
  request.ReplyError(errors.Get());
  if (errors.Failed()) {
    dropTemporary();
    return;
  }
  VQzServer* server = request.GetServer();
  sLONG waitMs = std::max<sLONG>(server ? server->GetSettings().idleTimeoutSeconds : 60, 1) * 1000;
  sLONG8 remaining = dataSize;
  bool connectionLost = false;
  bool outOfStep = false;  // a chunk's bytes were left unread: nothing more can be read in order
  while (remaining > 0) {
    char header[6];
    sWORD chunkKind = 0;
    uLONG length = 0;
    sWORD status = ReceiveBytesWithin(session.connection, header, 6, waitMs);
    if (status == 0) ReadFrameHeader(header, chunkKind, length, false);
    if (status == 0 && chunkKind == kQzUploadChunk_End) break;
    if (status == 0 && chunkKind != kQzUploadChunk_DataFork) {
      errors.Fail(VE_FILE_REQUEST_FAILED);
      outOfStep = length > 0;
    } else if (status == 0 && (length > uLONG(bufferSize) || sLONG8(length) > remaining)) {
      // Neither written past the buffer nor skipped.
      errors.Fail(VE_INVALID_PARAMETER);
      outOfStep = true;
    } else if (status == 0 && length > 0) {
      status = ReceiveBytesWithin(session.connection, buffer.data(), length, waitMs);
      if (status == 0 && ::write(fd, buffer.data(), length) != ssize_t(length)) errors.Fail(VE_FILE_CANNOT_WRITE, temporary);
    }
    if (status != 0) {
      errors.Fail(MakeQZRTError(status));
      connectionLost = true;
    }
    if (errors.Failed()) break;
    remaining -= length;
    if (remaining > 0) {
      request.SetReplyStatus(0);
      if (request.ReplyError(VE_OK) != VE_OK) {
        connectionLost = true;
        errors.Fail(MakeQZRTError(kQzStatus_ConnectionBroken));
        break;
      }
    }
    VTask::Yield();
  }
  if (!errors.Failed()) {
    if (::fsync(fd) != 0 || ::close(fd) != 0) errors.Fail(VE_FILE_CANNOT_WRITE, temporary);
    fd = -1;
  }
  if (!errors.Failed()) {
    // rename replaces the destination in one step: a reader sees the old file or the new one.
    fs::rename(temporary, destination, ec);
    if (ec) errors.Fail(VE_FILE_CANNOT_RENAME, destination);
  }
  if (errors.Failed()) {
    dropTemporary();
    if (!connectionLost) request.ReplyError(errors.Get());
    if (outOfStep) CloseConnection(session.connection);
    return;
  }
  // A time the client did not give (null or zero) leaves the file's own.
  bool hasFirst = !first.IsNull() && first.GetStamp() != 0, hasSecond = !second.IsNull() && second.GetStamp() != 0;
  if (hasFirst || hasSecond)
    VFile(VString(destination.string().c_str())).SetTimeAttributes(hasFirst ? &first : nullptr, hasSecond ? &second : nullptr);
  request.ReplyError(VE_OK);
}

// 42
void ReadFile(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VString relative = ReadRequestText(in);
  sLONG kind = in->GetLong();
  StFileRequestErrors errors;
  request.SetReplyStatus(0);
  if (in->GetLastError() != VE_OK) errors.Fail(in->GetLastError());
  else if (relative.IsEmpty()) errors.Fail(VE_FILE_NOT_FOUND);
  fs::path folder, file;
  if (!errors.Failed()) folder = FolderOrFail(request, kind, false, errors);
  std::vector<uBYTE> data;
  if (!errors.Failed() && ResolveItem(session, kind, folder, relative, file, errors)) {
    std::error_code ec;
    sLONG8 size = fs::is_regular_file(file, ec) ? sLONG8(fs::file_size(file, ec)) : -1;
    if (size < 0) errors.Fail(VE_FILE_NOT_FOUND, file);
    // The whole file travels in one reply, which a client takes only up to its maximum.
    else if (uLONG8(size) > GetMaxRequestSize()) errors.Fail(VE_MEMORY_FULL, file);
    else if (VError err = VFile(VString(file.string().c_str())).GetContent(data); err != VE_OK) errors.Fail(err, file);
  }
  if (errors.Failed()) {
    request.ReplyError(errors.Get());
    return;
  }
  VStream* out = request.GetReplyStream();
  out->PutLong(sLONG(data.size()));
  if (!data.empty()) out->PutData(data.data(), data.size());
}

// 43: written through a temporary file, so that a crash leaves the old content or the new.
void WriteFile(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VString relative = ReadRequestText(in);
  sLONG kind = in->GetLong();
  sLONG size = in->GetLong();
  StFileRequestErrors errors;
  std::vector<char> data;
  if (in->GetLastError() == VE_OK && size > 0) {
    if (sLONG8(size) > in->GetRemaining()) {
      errors.Fail(VE_STREAM_EOF);
    } else {
      data.resize(size_t(size));
      in->GetData(data.data(), data.size());
    }
  }
  if (!errors.Failed() && in->GetLastError() != VE_OK) errors.Fail(in->GetLastError());
  fs::path folder, file;
  if (!errors.Failed()) folder = FolderOrFail(request, kind, true, errors);
  if (!errors.Failed() && ResolveItem(session, kind, folder, relative, file, errors)) {
    VError err = ReplaceFileContent(VFilePath(VString(file.string().c_str())), data.data(), data.size());
    if (err != VE_OK) errors.Fail(err, file);
  }
  ReplyWithErrors(request, errors);
}

// 53: in the structure's folder.
void FileExists(VQzRequestReply& request, VQzClientSession& session) {
  VString relative = ReadRequestText(request.GetRequestStream());
  StFileRequestErrors errors;
  request.SetReplyStatus(0);
  fs::path folder = StandardFolderOf(request, 3, false), file;
  std::error_code ec;
  bool exists = !folder.empty() && ResolveItem(session, 3, folder, relative, file, errors) &&
                fs::is_regular_file(file, ec);
  request.GetReplyStream()->PutByte(exists ? 1 : 0);
}

// 56, 57, 59, 60, 61, 62, 63: one change each, answered with its error or an empty reply.
void ChangeFiles(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  VStream* in = request.GetRequestStream();
  sLONG kind = in->GetLong();
  VString first = ReadRequestText(in);
  VString second;
  sLONG flag = 0;
  if (id == kQzRequest_DeleteFolder) flag = in->GetLong();
  if (id == kQzRequest_RenameFolder || id == kQzRequest_RenameFile || id == kQzRequest_MoveFolder ||
      id == kQzRequest_MoveFile)
    second = ReadRequestText(in);
  // 32 bits, the width the client writes.
  if (id == kQzRequest_MoveFile) flag = in->GetLong();
  StFileRequestErrors errors;
  if (AnsweredUnreadBody(request, errors)) return;
  fs::path folder = FolderOrFail(request, kind, id == kQzRequest_CreateFolder, errors), item;
  if (errors.Failed() || !ResolveItem(session, kind, folder, first, item, errors)) {
    ReplyWithErrors(request, errors);
    return;
  }
  std::error_code ec;
  switch (id) {
    case kQzRequest_DeleteFile:
      if (!fs::is_regular_file(item, ec) && !fs::is_symlink(item, ec)) errors.Fail(VE_FILE_NOT_FOUND, item);
      else if (!fs::remove(item, ec)) errors.Fail(VE_FILE_CANNOT_DELETE, item);
      break;
    case kQzRequest_DeleteFolder:
      if (!fs::is_directory(item, ec) || fs::is_symlink(item, ec)) errors.Fail(VE_FOLDER_NOT_FOUND, item);
      else if (flag == 1 ? (fs::remove_all(item, ec), bool(ec)) : !fs::remove(item, ec))
        errors.Fail(flag == 1 ? VE_FILE_CANNOT_DELETE : VE_FOLDER_NOT_EMPTY, item);
      break;
    case kQzRequest_CreateFolder:
      fs::create_directories(item, ec);
      if (!fs::is_directory(item, ec)) errors.Fail(VE_FILE_CANNOT_CREATE, item);
      break;
    case kQzRequest_RenameFolder:
    case kQzRequest_RenameFile: {
      bool folderWanted = id == kQzRequest_RenameFolder;
      fs::path target = item.parent_path() / second.ToUTF8();
      if (!IsBareName(second)) errors.Fail(VE_FILE_BAD_NAME, item);
      else if (folderWanted ? !fs::is_directory(item, ec) : !fs::is_regular_file(item, ec))
        errors.Fail(folderWanted ? VE_FOLDER_NOT_FOUND : VE_FILE_NOT_FOUND, item);
      else if (fs::exists(target, ec)) errors.Fail(VE_FILE_ALREADY_EXISTS, target);
      else if (fs::rename(item, target, ec); ec) errors.Fail(VE_FILE_CANNOT_RENAME, item);
      break;
    }
    case kQzRequest_MoveFolder:
    case kQzRequest_MoveFile: {
      fs::path destination;
      if (!ResolveInside(session, kind, folder, second, destination, errors)) break;
      if (!fs::is_directory(destination, ec)) {
        errors.Fail(VE_NO_STANDARD_FOLDER, destination);
        break;
      }
      fs::path target = destination / item.filename();
      if (id == kQzRequest_MoveFolder) {
        if (!fs::is_directory(item, ec)) {
          errors.Fail(VE_FOLDER_NOT_FOUND, item);
          break;
        }
        // A folder of that name in the destination gives way; the move waits for it to be gone.
        if (fs::exists(target, ec) && (fs::remove_all(target, ec), ec)) {
          errors.Fail(VE_FILE_CANNOT_DELETE, target);
          break;
        }
      } else if (!fs::is_regular_file(item, ec)) {
        errors.Fail(VE_FILE_NOT_FOUND, item);
        break;
      } else if (flag != 1 && fs::exists(target, ec)) {
        // Without the overwrite option the file in the destination stays.
        errors.Fail(VE_FILE_ALREADY_EXISTS, target);
        break;
      }
      fs::rename(item, target, ec);
      if (ec) errors.Fail(VE_FILE_CANNOT_RENAME, item);
      break;
    }
    default:
      break;
  }
  ReplyWithErrors(request, errors);
}

}  // namespace

bool DispatchRemoteFileRequest(VQzRequestReply& request, VQzClientSession& session) {
  switch (request.GetRequestID()) {
    case kQzRequest_ListFiles: ListFiles(request, session); return true;
    case kQzRequest_DownloadFile: DownloadFile(request, session); return true;
    case kQzRequest_UploadFile: UploadFile(request, session); return true;
    case kQzRequest_ReadFile: ReadFile(request, session); return true;
    case kQzRequest_WriteFile: WriteFile(request, session); return true;
    case kQzRequest_FileExists: FileExists(request, session); return true;
    case kQzRequest_DeleteFile:
    case kQzRequest_DeleteFolder:
    case kQzRequest_CreateFolder:
    case kQzRequest_RenameFolder:
    case kQzRequest_RenameFile:
    case kQzRequest_MoveFolder:
    case kQzRequest_MoveFile: ChangeFiles(request, session); return true;
    default: return false;
  }
}

void SetFolderCacheBuilder(FolderCacheBuilder builder) { gFolderCacheBuilder = builder; }
