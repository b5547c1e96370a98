#include "network/protocol/VRemoteFileInfo.h"

#include <sys/stat.h>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VValueBag.h"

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

void VRemoteFileInfo::SaveToBag(VValueBag& bag, VString& outElementName) const {
  bag.SetString(VString("name"), fName);
  bag.SetString(VString("alias_name"), fAliasName);
  bag.SetTime(VString("modification_time"), fModificationTime);
  bag.SetLong8(VString("data_fork_size"), fDataForkSize);
  bag.SetLong8(VString("resource_fork_size"), fResourceForkSize);
  outElementName = VString("remote_file_info");
}

void VRemoteFileInfo::LoadFromBag(const VValueBag& bag) {
  bag.GetString(VString("name"), fName);
  bag.GetString(VString("alias_name"), fAliasName);
  bag.GetTime(VString("modification_time"), fModificationTime);
  GetLong8FromBag(bag, VString("data_fork_size"), fDataForkSize);
  GetLong8FromBag(bag, VString("resource_fork_size"), fResourceForkSize);
}

bool GetLong8FromBag(const VValueBag& bag, const VString& key, sLONG8& out) { return bag.GetLong8(key, out); }
