#include "network/protocol/VRemoteFileInfo.h"

#include <sys/stat.h>

#include "platform/fundus/VStream.h"

using namespace nexa;
namespace fs = std::filesystem;

VRemoteFileInfo::VRemoteFileInfo(const fs::path& file) {
  std::error_code ec;
  if (fs::is_symlink(file, ec)) {
    fAliasName = VString(file.filename().string().c_str());
    fs::path target = fs::read_symlink(file, ec);
    fName = VString((ec ? file.filename() : target.filename()).string().c_str());
  } else {
    fName = VString(file.filename().string().c_str());
  }
  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0) {
    fDataForkSize = sLONG8(status.st_size);
    fModificationTime.FromUnixMilliseconds(sLONG8(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
  }
}

VError VRemoteFileInfo::WriteToStream(VStream* stream) const {
  stream->PutValue(fName);
  stream->PutValue(fAliasName);
  stream->PutValue(fModificationTime);
  stream->PutLong8(fDataForkSize);
  stream->PutLong8(fResourceForkSize);
  return stream->GetLastError();
}

VError VRemoteFileInfo::ReadFromStream(VStream* stream) {
  stream->GetValue(fName);
  stream->GetValue(fAliasName);
  stream->GetValue(fModificationTime);
  stream->GetLong8(fDataForkSize);
  stream->GetLong8(fResourceForkSize);
  return stream->GetLastError();
}

bool VRemoteFileInfo::operator==(const VRemoteFileInfo& other) const {
  return fName == other.fName && fAliasName == other.fAliasName && fModificationTime == other.fModificationTime &&
         fDataForkSize == other.fDataForkSize && fResourceForkSize == other.fResourceForkSize;
}

bool VRemoteFileInfo::IsSameAsFile(const fs::path& file) const {
  if (!VString(file.filename().string().c_str()).EqualToString(fName, false)) return false;
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || sLONG8(status.st_size) != fDataForkSize) return false;
  VTime local;
  local.FromUnixMilliseconds(sLONG8(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
  const sLONG8 seconds = (local.GetStamp() - fModificationTime.GetStamp()) / 1000;
  return seconds > -10 && seconds < 10;
}
