#include "legacy/toolbox/files/VPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFileIterator.h"
#include "legacy/toolbox/files/VFolder.h"

namespace oldbox {

namespace {

std::mutex gPathCurrentLock;
std::string gPathCurrentFolder;

std::u16string PathUnits(const VString& text) {
  VText copy(text);
  std::u16string units;
  const auto* data = static_cast<const UniChar*>(copy.LockData());
  if (data) units.assign(reinterpret_cast<const char16_t*>(data), size_t(copy.GetLength()));
  copy.UnlockData();
  return units;
}

void SetPathUnits(VString& out, const std::u16string& units) {
  out.FromUniBlock(reinterpret_cast<const UniChar*>(units.data()), 0, sLONG(units.size()));
  out.SetNull(false);
}

// A whole UTF-8 text cut to at most `capacity` bytes, never inside a character.
size_t PathCutUtf8(const std::string& text, size_t capacity) {
  if (text.size() <= capacity) return text.size();
  size_t cut = capacity;
  while (cut > 0 && (uBYTE(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}


}  // namespace

std::string PathTextToUtf8(const VString& text) {
  const std::u16string units = PathUnits(text);
  if (units.empty()) return {};
  std::string out(units.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), int32_t(out.size()), &length, units.data(), int32_t(units.size()), 0xFFFD,
                     nullptr, &status);
  out.resize(U_SUCCESS(status) ? size_t(length) : 0);
  return out;
}

void Utf8ToPathText(const std::string& utf8, VString& out) {
  std::u16string units(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units.data(), int32_t(units.size()), &length, utf8.data(), int32_t(utf8.size()), 0xFFFD,
                       nullptr, &status);
  units.resize(U_SUCCESS(status) ? size_t(length) : 0);
  SetPathUnits(out, units);
}

VText Utf8ToPathText(const std::string& utf8) {
  VText text;
  Utf8ToPathText(utf8, text);
  return text;
}

std::string GetToolboxCurrentFolder() {
  std::lock_guard<std::mutex> lock(gPathCurrentLock);
  if (gPathCurrentFolder.empty()) {
    char buffer[PATH_MAX];
    gPathCurrentFolder = getcwd(buffer, sizeof buffer) ? buffer : "/";
    if (gPathCurrentFolder.back() != '/') gPathCurrentFolder += '/';
  }
  return gPathCurrentFolder;
}

void SetToolboxCurrentFolder(const std::string& absoluteFolder) {
  std::lock_guard<std::mutex> lock(gPathCurrentLock);
  gPathCurrentFolder = absoluteFolder;
  if (gPathCurrentFolder.empty() || gPathCurrentFolder.back() != '/') gPathCurrentFolder += '/';
}

std::string ResolveToolboxPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return GetToolboxCurrentFolder() + path;
}

VPath::VPath(const VPath& other) : VObject(), fState(other.fState) {
  fPath.AssignValue(other.fPath);
  if (other.fExtension) fExtension = new VText(*other.fExtension);
}

VPath::VPath(const char* text, sLONG charSet) {
  // An ANSI path is the system's own, that is UTF-8.
  if (!text) return;
  if (charSet == kCharSetAnsi)
    Utf8ToPathText(text, fPath);
  else
    fPath.SetCString(text, charSet);
}

VPath::VPath(const uBYTE* pstring, sLONG charSet) {
  if (!pstring) return;
  if (charSet == kCharSetAnsi)
    Utf8ToPathText(std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]), fPath);
  else
    fPath.SetPString(pstring, charSet);
}

VPath::VPath(const UniChar* text) {
  if (text) fPath.SetUniCString(text);
}

VPath::VPath(const VString& text) { fPath.AssignValue(text); }

VPath::VPath(const VPath& folder, const VString& name) {
  fPath.AssignValue(folder.fPath);
  VText tail(name);
  fPath.Insert(tail, fPath.GetLength() + 1);
}

VPath::~VPath() { delete fExtension; }

void VPath::SetPathUtf8(const std::string& utf8) { Utf8ToPathText(utf8, fPath); }

std::string VPath::GetNativePath() const {
  VText full;
  GetPathWithExtension(full);
  return ResolveToolboxPath(PathTextToUtf8(full));
}

bool VPath::Exists() {
  if (fState != kPathUnknown) return fState >= kPathExists;
  VText withExtension;
  GetPathWithExtension(withExtension);
  const std::string relative = PathTextToUtf8(withExtension);
  const std::string native = ResolveToolboxPath(relative);
  struct stat info;
  bool found = false;
  bool isFolder = false;
  if (!IsFolder() && lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    found = true;  // a link is a file, a shortcut, wherever it leads
  } else if (stat(native.c_str(), &info) == 0) {
    found = true;
    isFolder = S_ISDIR(info.st_mode);
  }
  if (!found) {
    fState = kPathMissing;
    return false;
  }
  if (!relative.empty() && relative[0] != '/') {
    // A relative name found in the current folder takes its absolute path.
    std::string absolute = ResolveToolboxPath(relative);
    if (fExtension) fExtension->SetEmpty(false);
    SetPathUtf8(absolute);
    SplitExtension();
  }
  fState = isFolder == IsFolder() ? kPathExists : kPathOtherKind;
  return fState >= kPathExists;
}

bool VPath::ExistsAsOtherKind() {
  Exists();
  return fState == kPathOtherKind;
}

sLONG VPath::GetState() {
  if (fState == kPathUnknown) Exists();
  return fState;
}

void VPath::SplitExtension() {
  if (KeepsExtension()) {
    if (!fExtension)
      fExtension = new VText;
    else
      fExtension->SetEmpty(false);
  }
  std::u16string units = PathUnits(fPath);
  size_t i = units.size();
  while (i > 0 && units[i - 1] != u'.' && units[i - 1] != u'/') --i;
  // A dot that begins a name makes it hidden, not an extension. Without a file-type map to
  // give it back from the type, an extension not kept apart stays in the path.
  if (fExtension && i > 1 && units[i - 1] == u'.' && units[i - 2] != u'/') {
    if (fExtension) SetPathUnits(*fExtension, units.substr(i));
    units.resize(i - 1);
    SetPathUnits(fPath, units);
  } else if (fExtension) {
    fExtension->SetEmpty(false);
  }
}

void VPath::GetPathWithExtension(VString& out) const {
  out.AssignValue(fPath);
  if (IsFolder()) return;
  if (fExtension && fExtension->GetLength() > 0) {
    std::u16string units = PathUnits(fPath);
    units += u'.';
    units += PathUnits(*fExtension);
    SetPathUnits(out, units);
  }
}

void VPath::GetPathWithExtensionAnsi(char* buffer, sLONG capacity, sLONG charSet) const {
  if (!buffer || capacity <= 0) return;
  VText full;
  GetPathWithExtension(full);
  if (charSet != kCharSetAnsi) {
    full.ToCString(buffer, capacity, charSet);
    return;
  }
  const std::string text = PathTextToUtf8(full);
  const size_t length = PathCutUtf8(text, size_t(capacity - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

void VPath::GetPathWithExtensionUni(UniChar* buffer, sLONG capacity) const {
  if (!buffer || capacity <= 0) return;
  VText full;
  GetPathWithExtension(full);
  full.ToUniCString(buffer, capacity);
}

void VPath::GetExtension(VString& out) const {
  out.SetEmpty(false);
  if (IsFolder() || !fExtension || fExtension->GetLength() == 0) return;
  std::u16string units(1, u'.');
  units += PathUnits(*fExtension);
  SetPathUnits(out, units);
}

void VPath::GetName(VString& out) const {
  std::u16string units = PathUnits(fPath);
  size_t end = units.size();
  if (end > 0 && units[end - 1] == u'/') --end;
  const size_t slash = end == 0 ? std::u16string::npos : units.rfind(u'/', end - 1);
  if (slash == std::u16string::npos) {
    SetPathUnits(out, units);
    return;
  }
  SetPathUnits(out, units.substr(slash + 1, end - slash - 1));
}

void VPath::GetNameWithExtension(VString& out) const {
  GetName(out);
  if (fExtension && fExtension->GetLength() > 0) {
    std::u16string units = PathUnits(out);
    units += u'.';
    units += PathUnits(*fExtension);
    SetPathUnits(out, units);
  }
}

void VPath::GetItemDateTime(sLONG kind, VDate& date, VHour& time) const {
  date.FromDate(VDateRecord{});
  time.FromLong(0);
  struct statx info;
  const std::string native = GetNativePath();
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return;
  time_t seconds = time_t(info.stx_mtime.tv_sec);
  if (kind == 2) seconds = time_t((info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec);
  if (kind == 3) seconds = time_t(info.stx_atime.tv_sec);
  struct tm parts;
  if (!gmtime_r(&seconds, &parts)) return;
  date.FromDate(VDateRecord{sWORD(parts.tm_mday), sWORD(parts.tm_mon + 1), sWORD(parts.tm_year + 1900)});
  time.FromLong(parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec);
}

void VPath::GetModificationDateTime(VDate& date, VHour& time) const { GetItemDateTime(1, date, time); }
void VPath::GetCreationDateTime(VDate& date, VHour& time) const { GetItemDateTime(2, date, time); }
void VPath::GetLastAccessDateTime(VDate& date, VHour& time) const { GetItemDateTime(3, date, time); }

bool VPath::RevealInShell(bool) { return false; }

void VPath::ExtractParentPath(const VString& path, VString& out, sLONG separatorKind) {
  const std::u16string units = PathUnits(path);
  if (units.empty()) {
    out.SetEmpty(false);
    return;
  }
  const char16_t separator = separatorKind == 1 ? u':' : u'/';
  const size_t found = units.size() < 2 ? std::u16string::npos : units.rfind(separator, units.size() - 2);
  if (found == std::u16string::npos) {
    SetPathUnits(out, units);
  } else if (found == 0) {
    // The root of the file system is its own parent.
    SetPathUnits(out, separator == u'/' ? std::u16string(u"/") : units);
  } else {
    SetPathUnits(out, units.substr(0, found));
  }
}

void VPath::ExtractFolderPart(const VString& path, VString& out) {
  const std::u16string units = PathUnits(path);
  const size_t found = units.rfind(u'/');
  SetPathUnits(out, found == std::u16string::npos ? std::u16string() : units.substr(0, found));
}

VArrayString* VPath::ListFilePaths(bool recursive, const VString* path) {
  VText text;
  if (path)
    text.AssignValue(*path);
  else
    text.AssignValue(fPath);
  const sLONG length = text.GetLength();
  if (length > 1) {
    const UniChar last = text.GetCharAt(length);
    if (last == '/' || last == ':') text.Remove(length, 1);
  }
  auto* list = new VArrayString;
  VFolder folder(text);
  VFileIterator walk(folder, kIterateAll);
  for (VPath* item = walk.First(); item; item = walk.Next()) {
    VText full;
    item->GetFullPath(full);
    if (!item->IsFolder()) {
      list->AppendStringPtr(new VText(full), false);
    } else if (recursive) {
      VArrayString* sub = ListFilePaths(true, &full);
      for (sLONG i = sub->GetCount(); i >= 1; --i) list->AppendStringPtr(sub->DetachString(i), false);
      delete sub;
    }
    delete item;
    if (VEngine* engine = VEngine::Get()) engine->YieldToHost(1);
  }
  return list;
}

namespace {

void PathListInto(VPath& folder, sLONG flags, const std::u16string& prefix, VArrayString& fullPaths,
                  VArrayString& builtPaths, std::vector<std::string>& visited) {
  if (flags & kIterateResolveShortcuts) {
    // Links can lead back up the tree: each folder is walked once.
    VText full;
    folder.GetFullPath(full);
    const std::string key = PathTextToUtf8(full);
    for (const std::string& seen : visited)
      if (seen == key) return;
    visited.push_back(key);
  }
  VFileIterator walk(folder, flags);
  for (VPath* item = walk.First(); item; item = walk.Next()) {
    if (item->IsFolder()) {
      VText name;
      item->GetName(name);
      std::u16string sub = prefix + PathUnits(name) + u'/';
      PathListInto(*item, flags, sub, fullPaths, builtPaths, visited);
      if (VEngine* engine = VEngine::Get()) engine->YieldToHost(1);
    } else {
      VText full;
      item->GetFullPath(full);
      fullPaths.AppendStringPtr(new VText(full), false);
      VText name;
      item->GetNameWithExtension(name);
      auto* built = new VText;
      SetPathUnits(*built, prefix + PathUnits(name));
      builtPaths.AppendStringPtr(built, false);
    }
    delete item;
  }
}

}  // namespace

void VPath::ListFiles(sLONG flags, bool recursive, VArrayString& fullPaths, VArrayString& builtPaths) {
  if (!recursive) {
    VFileIterator walk(*this, flags);
    for (VPath* item = walk.First(); item; item = walk.Next()) {
      if (!item->IsFolder()) {
        VText full;
        item->GetFullPath(full);
        fullPaths.AppendStringPtr(new VText(full), false);
        builtPaths.AppendStringPtr(new VText(full), false);
      }
      delete item;
    }
    return;
  }
  VText full;
  GetFullPath(full);
  std::u16string prefix = PathUnits(full);
  if (prefix.empty() || prefix.back() != u'/') prefix += u'/';
  std::vector<std::string> visited;
  PathListInto(*this, flags, prefix, fullPaths, builtPaths, visited);
}

sLONG VPath::GrantEveryoneFullAccess() {
  const std::string native = GetNativePath();
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return -1;
  mode_t mode = info.st_mode & 07777;
  mode |= 0666;
  if (S_ISDIR(info.st_mode) || (mode & 0111)) mode |= 0111;  // a+rwX
  if (chmod(native.c_str(), mode) != 0) return -1;
  if (S_ISDIR(info.st_mode)) {
    // What is made inside later is open to everyone too: a default access list of owner,
    // group and others with every right.
    struct {
      uint32_t version;
      struct {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
      } entries[3];
    } acl = {2, {{0x01, 7, 0xFFFFFFFFu}, {0x04, 7, 0xFFFFFFFFu}, {0x20, 7, 0xFFFFFFFFu}}};
    if (setxattr(native.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) != 0 && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
      return -1;
  }
  return 0;
}

bool VPath::CanWrite() {
  if (!Exists()) return false;
  return faccessat(AT_FDCWD, GetNativePath().c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace oldbox
