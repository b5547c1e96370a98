#include "legacy/toolbox/docking/VLayoutPackage.h"

#include <cstdio>
#include <cstring>

#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> lines;
  return lines;
}

void CopyResources(VResourceFile* from, VMemResFile& to, uLONG type, sWORD first, sWORD last) {
  for (sWORD index = from->CountResources(type); index >= 1; --index) {
    bool copy = false;
    VHandle handle = from->GetIndResource(type, index, &copy);
    if (!handle) continue;
    const sWORD id = from->GetResourceID(handle);
    if (first == -1 || (id >= first && id <= last)) {
      VStr<255> name;
      from->GetResourceName(name, handle);
      const char* data = from->LockResource(handle);
      to.AddResource(type, id, name.GetLength() ? &name : nullptr, data, from->GetResourceSize(handle));
      from->UnlockResource(handle);
    }
    from->ReleaseResource(handle);
  }
}

uLONG Swap(uLONG v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

}  // namespace

void WriteLayoutPackageLog(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::vector<std::string>& lines = Log();
  if (lines.size() == 32) lines.erase(lines.begin());
  lines.push_back(line);
}

const std::vector<std::string>& GetLayoutPackageLog() { return Log(); }

bool ReadResourceStamp(VResourceFile* file, uLONG type, sWORD id, uLONG& stamp) {
  if (!file) return false;
  bool copy = false;
  VHandle handle = file->GetResource(type, id, &copy);
  if (!handle) return false;
  const bool whole = file->GetResourceSize(handle) >= 4;
  if (whole) {
    std::memcpy(&stamp, file->LockResource(handle), 4);
    file->UnlockResource(handle);
  }
  file->ReleaseResource(handle);
  return whole;
}

VHandle BuildLayoutPackage(VResourceFile* file, const VString& name, sWORD profileID) {
  if (!file) return nullptr;
  bool copy = false;
  if (VHandle ready = file->GetNamedResource(kTypeLayoutPackage, name, &copy)) return file->DetachResource(ready);
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle handle = memory->NewEmptyHandle();
  if (!handle) return nullptr;
  {
    VMemResFile package(handle, true);
    VControlRecord profile;
    uLONG stamp = 0;
    sLONG count = 0;
    if (profile.Read(file, kTypeProfile, profileID, 6)) {
      stamp = uLONG(profile.Long(0));
      count = profile.Word(4);
    }
    if (count > 0) {
      for (sLONG i = count - 1; i >= 0; --i) {
        const sLONG at = 6 + 8 * i;
        if (!profile.Has(at, 8)) continue;
        CopyResources(file, package, uLONG(profile.Long(at)), profile.Word(at + 4), profile.Word(at + 6));
      }
    } else {
      static const char* const kDefaultTypes[] = {"XBAR", "XBUT", "XCAT", "XCCH", "XCHK", "XCOM", "XDOK", "XDRP",
                                                  "XEDT", "XIC#", "XICO", "XKEY", "XKLI", "XLCH", "XMBA", "XMBU",
                                                  "XMNU", "XPRO", "XRAD", "XTH#", "XTHM", "XTXT", "STR#"};
      for (const char* t : kDefaultTypes) CopyResources(file, package, MakeFourCharCode(t[0], t[1], t[2], t[3]), -1, -1);
    }
    package.AddResource(kTypePackageStamp, 0, nullptr, &stamp, 4);
    package.Flush();
  }
  return handle;
}

bool IsSoundLayoutPackage(const void* data, sLONG size) {
  const auto* bytes = static_cast<const uBYTE*>(data);
  if (!bytes || size < VMemResFile::kHeaderSize) return false;
  uLONG header[3];
  std::memcpy(header, bytes, sizeof header);
  const bool swapped = header[0] == Swap(VMemResFile::kTag);
  if (!swapped && header[0] != VMemResFile::kTag) return false;
  const uLONG count = swapped ? Swap(header[2]) : header[2];
  const uLONG marker = swapped ? Swap(VMemResFile::kMarker) : VMemResFile::kMarker;
  sLONG8 at = VMemResFile::kHeaderSize;
  for (uLONG i = 0; i < count; ++i) {
    if (at + VMemResFile::kRecordHeaderSize > size) return false;
    uLONG word = 0, length = 0;
    std::memcpy(&word, bytes + at, 4);
    std::memcpy(&length, bytes + at + 40, 4);
    if (swapped) length = Swap(length);
    if (word != marker || at + VMemResFile::kRecordHeaderSize + sLONG8(length) > size) return false;
    at += VMemResFile::kRecordHeaderSize + ((sLONG8(length) + 3) & ~sLONG8(3));
  }
  return true;
}

}  // namespace oldbox
