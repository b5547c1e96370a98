#include "design/deploy/WindowsExecutable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "design/deploy/InfoBuild.h"

using namespace nexa;
using namespace win32;

namespace {

uint16_t WinExe16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t WinExe32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void WinExePut16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
size_t WinExeAlign4(size_t v) { return (v + 3) & ~size_t(3); }

std::u16string WinExeText(const VString& text) {
  std::u16string out;
  for (VIndex i = 1; i <= text.GetLength(); ++i) out.push_back(char16_t(text[i - 1]));
  return out;
}

char16_t WinExeLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The zero-terminated UTF-16 text at an offset, within the limit; false when it does not end there.
bool WinExeTextAt(const std::vector<uint8_t>& b, size_t at, size_t limit, std::u16string& out) {
  out.clear();
  for (size_t i = at; i + 1 < limit && i + 1 < b.size(); i += 2) {
    const char16_t c = char16_t(WinExe16(b, i));
    if (c == 0) return true;
    out.push_back(c);
  }
  return false;
}

bool WinExeSameKey(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (WinExeLower(a[i]) != WinExeLower(b[i])) return false;
  return true;
}

// The offsets of the layout: the StringFileInfo (F) and its first StringTable; false when the
// block has none or is too short for them. The StringFileInfo is found by its key among the
// root's children: a VarFileInfo may come first.
bool WinExeLayout(const std::vector<uint8_t>& block, size_t& outF, size_t& outTableEnd) {
  if (block.size() < 6) return false;
  const size_t rootEnd = std::min<size_t>(WinExe16(block, 0), block.size());
  outF = 0;
  for (size_t at = (size_t(WinExe16(block, 2)) + 43) & ~size_t(3); at + 6 <= rootEnd;) {
    const size_t length = WinExe16(block, at);
    if (length < 6) return false;
    std::u16string key;
    if (WinExeTextAt(block, at + 6, std::min(rootEnd, at + length), key) && key == u"StringFileInfo") {
      outF = at;
      break;
    }
    at += WinExeAlign4(length);
  }
  if (outF == 0 || outF + 60 > block.size()) return false;
  // The table's key is its language and code page: 8 hex digits.
  std::u16string table;
  if (!WinExeTextAt(block, outF + 42, outF + 60, table) || table.size() != 8 ||
      !std::all_of(table.begin(), table.end(), [](char16_t c) { return c < 128 && std::isxdigit(int(c)); }))
    return false;
  outTableEnd = outF + 36 + WinExe16(block, outF + 36);
  return outTableEnd <= block.size() && outTableEnd >= outF + 60 && outTableEnd <= outF + WinExe16(block, outF);
}

// Adds D to the 16-bit length at an offset.
void WinExeGrow(std::vector<uint8_t>& block, size_t at, long delta) {
  WinExePut16(block, at, uint16_t(long(WinExe16(block, at)) + delta));
}

// Whether each 16-bit length at those offsets stays in range once D is added to it: a length
// that wrapped would cut the block where it is read again.
bool WinExeGrowthFits(const std::vector<uint8_t>& block, std::initializer_list<size_t> offsets, long delta) {
  for (size_t at : offsets) {
    const long grown = long(WinExe16(block, at)) + delta;
    if (grown < 0 || grown > 0xFFFF) return false;
  }
  return true;
}

void WinExePutText(std::vector<uint8_t>& block, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) WinExePut16(block, at + 2 * i, uint16_t(text[i]));
  WinExePut16(block, at + 2 * text.size(), 0);
}

BOOL WinExeRememberGroup(LPSTR name, LONG_PTR record) {
  auto* group = reinterpret_cast<IconGroupName*>(record);
  if (IS_INTRESOURCE(name)) {
    group->id = int32_t(uintptr_t(name));
    group->text = "#" + std::to_string(group->id);
  } else {
    group->text = name;
    group->id = -1;
  }
  return 1;
}

}  // namespace

int ReadIconFile(const std::string& path, IconFileImages& out) {
  out = IconFileImages();
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 6 || WinExe16(file, 0) != 0 || WinExe16(file, 2) != 1) return 0;
  const size_t count = WinExe16(file, 4);
  if (file.size() < 6 + 16 * count) return 0;
  // Each image is copied out: images that all claim the whole file would multiply it by their
  // count, so together they may hold no more bytes than the file has after its directory.
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += WinExe32(file, 6 + 16 * i + 8);
  if (total > file.size() - (6 + 16 * count)) return 0;
  IconFileImages read;
  read.directory.assign(file.begin(), file.begin() + long(6 + 16 * count));
  read.group.assign(6 + 14 * count, 0);
  std::copy(file.begin(), file.begin() + 6, read.group.begin());
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    const uint32_t size = WinExe32(file, entry + 8), offset = WinExe32(file, entry + 12);
    if (offset > file.size() || size > file.size() - offset) return 0;
    read.images.emplace_back(file.begin() + long(offset), file.begin() + long(offset + size));
    const std::vector<uint8_t>& image = read.images.back();
    uint8_t* group = &read.group[6 + 14 * i];
    uint16_t planes = WinExe16(file, entry + 4), bits = WinExe16(file, entry + 6);
    if (image.size() >= 40 && WinExe32(image, 0) == 40) {
      // A device-independent bitmap: the group entry is made from its header.
      planes = WinExe16(image, 12);
      bits = WinExe16(image, 14);
      group[0] = uint8_t(WinExe32(image, 4));
      group[1] = uint8_t(int32_t(WinExe32(image, 8)) / 2);
      group[2] = uint8_t(uint32_t(planes) * bits);  // in unsigned: any header's values multiply
    } else {
      // A PNG image keeps what the directory says of it.
      group[0] = file[entry];
      group[1] = file[entry + 1];
      group[2] = file[entry + 2];
    }
    group[3] = 0;
    read.directory[entry + 3] = 0;
    WinExePut16(read.directory, entry + 4, planes);
    WinExePut16(read.directory, entry + 6, bits);
    std::vector<uint8_t> fields(6);
    WinExePut16(fields, 0, planes);
    WinExePut16(fields, 2, bits);
    std::copy(fields.begin(), fields.begin() + 4, group + 4);
    std::memcpy(group + 8, &file[entry + 8], 4);
  }
  out = std::move(read);
  return 1;
}

BOOL FirstIconGroupProc(HMODULE, LPCSTR, LPSTR name, LONG_PTR record) {
  WinExeRememberGroup(name, record);
  return 0;
}

BOOL IconGroup205Proc(HMODULE, LPCSTR, LPSTR name, LONG_PTR record) {
  WinExeRememberGroup(name, record);
  return IS_INTRESOURCE(name) && uintptr_t(name) == 205 ? 0 : 1;
}

int ReplaceExecutableIcons(const std::string& executable, const std::string& iconFile, ENUMRESNAMEPROCA selection) {
  HANDLE update = BeginUpdateResourceA(executable.c_str(), 0);
  HMODULE module = LoadLibraryExA(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  auto finish = [&](int result) {
    if (module) FreeLibrary(module);
    if (update) EndUpdateResourceA(update, 1);
    return result;
  };
  if (!module) return finish(1);
  IconGroupName chosen;
  EnumResourceNamesA(module, RT_GROUP_ICON, selection ? selection : FirstIconGroupProc, reinterpret_cast<LONG_PTR>(&chosen));
  if (chosen.text.empty()) return finish(2);
  const LPCSTR groupName = chosen.id >= 0 ? MAKEINTRESOURCEA(uint16_t(chosen.id)) : chosen.text.c_str();
  HRSRC found = FindResourceA(module, groupName, RT_GROUP_ICON);
  const void* locked = found ? LockResource(LoadResource(module, found)) : nullptr;
  const DWORD groupSize = found ? SizeofResource(module, found) : 0;
  if (!locked || groupSize < 6) return finish(2);
  const std::vector<uint8_t> old(static_cast<const uint8_t*>(locked), static_cast<const uint8_t*>(locked) + groupSize);
  const size_t oldCount = std::min<size_t>(WinExe16(old, 4), (old.size() - 6) / 14);
  if (!update) return finish(1);
  IconFileImages icon;
  if (!ReadIconFile(iconFile, icon)) return finish(1);
  // The group's own language, so that the new images replace the old ones rather than stand
  // beside them in another language.
  WORD language = 0;
  EnumResourceLanguagesA(
      module, RT_GROUP_ICON, groupName,
      [](HMODULE, LPCSTR, LPCSTR, WORD found, LONG_PTR parameter) -> BOOL {
        *reinterpret_cast<WORD*>(parameter) = found;
        return 0;
      },
      reinterpret_cast<LONG_PTR>(&language));
  const size_t count = std::min(icon.images.size(), oldCount);
  std::vector<uint8_t> group(icon.group.begin(), icon.group.begin() + long(6 + 14 * count));
  WinExePut16(group, 4, uint16_t(count));
  for (size_t i = 0; i < count; ++i) std::memcpy(&group[6 + 14 * i + 12], &old[6 + 14 * i + 12], 2);
  BOOL written = UpdateResourceA(update, RT_GROUP_ICON, groupName, language, group.data(), DWORD(group.size()));
  for (size_t i = 0; i < count && written; ++i) {
    const uint16_t id = WinExe16(old, 6 + 14 * i + 12);
    written = UpdateResourceA(update, RT_ICON, MAKEINTRESOURCEA(id), language, icon.images[i].data(),
                              DWORD(icon.images[i].size()));
  }
  FreeLibrary(module);
  module = nullptr;
  const BOOL committed = written && EndUpdateResourceA(update, 0);
  if (!written) EndUpdateResourceA(update, 1);
  update = nullptr;
  return committed ? 0 : 1;
}

int ReplaceExecutableIconFromFiles(const VString& iconFile, const VString& executable, ENUMRESNAMEPROCA selection) {
  const std::string icon = iconFile.ToUTF8(), exe = executable.ToUTF8();
  if (icon.size() > 2000 || exe.size() > 2000) return 1;
  return ReplaceExecutableIcons(exe, icon, selection);
}

int ReplaceExecutableIcon205(const VString& iconFile, const VString& executable) {
  return ReplaceExecutableIconFromFiles(iconFile, executable, IconGroup205Proc);
}

const char* GetVersionStringName(int index) {
  static const char* const kNames[] = {"Comments",        "CompanyName",      "FileDescription",  "FileVersion",
                                       "InternalName",    "LegalCopyRight",   "LegalTrademarks",  "OriginalFilename",
                                       "PrivateBuild",    "ProductName",      "ProductVersion",   "SpecialBuild"};
  return index >= 0 && index < 12 ? kNames[index] : nullptr;
}

bool ReadVersionResource(const VString& executable, uint16_t id, uint16_t language, std::vector<uint8_t>& block) {
  block.clear();
  const std::u16string path = WinExeText(executable);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  HRSRC found = FindResourceExA(module, RT_VERSION, MAKEINTRESOURCEA(id), language);
  const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
  if (bytes) {
    const DWORD size = SizeofResource(module, found);
    block.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  }
  FreeLibrary(module);
  return bytes != nullptr;
}

uint32_t WriteExecutableResource(const VString& executable, LPCSTR type, LPCSTR name, const void* data, uint32_t size) {
  const std::string path = executable.ToUTF8();
  if (path.size() > 255) return 0;
  HANDLE update = BeginUpdateResourceA(path.c_str(), 0);
  if (!update) return 0;
  if (!UpdateResourceA(update, type, name, 0, data, size)) {
    EndUpdateResourceA(update, 1);
    return 0;
  }
  return EndUpdateResourceA(update, 0) ? 0xFFFFFFFFu : 0;
}

bool WriteVersionResource(const VString& executable, uint16_t id, uint16_t language, const std::vector<uint8_t>& block) {
  const std::string path = executable.ToUTF8();
  if (path.size() > 255) return false;
  HANDLE update = BeginUpdateResourceA(path.c_str(), 0);
  if (!update) return false;
  if (!UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(id), language, block.data(), DWORD(block.size()))) {
    EndUpdateResourceA(update, 1);
    return false;
  }
  return EndUpdateResourceA(update, 0) != 0;
}

size_t FindVersionString(const std::vector<uint8_t>& block, const VString& key) {
  size_t f = 0, end = 0;
  if (!WinExeLayout(block, f, end)) return 0;
  const std::u16string wanted = WinExeText(key);
  for (size_t at = f + 60; at + 6 <= end;) {
    const size_t length = WinExe16(block, at);
    if (length < 6) return 0;
    std::u16string name;
    if (WinExeTextAt(block, at + 6, std::min(end, at + length), name) && WinExeSameKey(name, wanted)) return at;
    at += WinExeAlign4(length);
  }
  return 0;
}

bool SetVersionString(std::vector<uint8_t>& block, const VString& key, const VString& value) {
  size_t f = 0, tableEnd = 0;
  if (!WinExeLayout(block, f, tableEnd)) return false;
  const std::u16string text = WinExeText(value);
  const size_t valueBytes = 2 * (text.size() + 1);
  if (const size_t s = FindVersionString(block, key); s != 0) {
    std::u16string name, old;
    WinExeTextAt(block, s + 6, block.size(), name);
    const size_t p = WinExeAlign4(s + 6 + 2 * (name.size() + 1));
    if (p > block.size()) return false;
    // A String may hold no value at all (its length ends at the key): what it holds ends within
    // its own extent, never in the next String, and never past its table (a length claiming
    // more would take what follows the table for its value).
    const size_t stringEnd = std::min(s + WinExe16(block, s), tableEnd);
    const size_t limit = std::min(WinExeAlign4(stringEnd), block.size());
    if (p < stringEnd) WinExeTextAt(block, p, stringEnd, old);
    const size_t oldEnd = std::max(p, std::min(WinExeAlign4(p + 2 * (old.size() + 1)), limit));
    const size_t newEnd = WinExeAlign4(p + valueBytes);
    const long delta = long(newEnd) - long(oldEnd);
    if (!WinExeGrowthFits(block, {s, f + 36, f, 0}, delta)) return false;
    if (delta != 0) {
      WinExeGrow(block, s, delta);
      std::vector<uint8_t> rest(block.begin() + long(oldEnd), block.end());
      block.resize(newEnd);
      block.insert(block.end(), rest.begin(), rest.end());
      WinExeGrow(block, f + 36, delta);
      WinExeGrow(block, f, delta);
      WinExeGrow(block, 0, delta);
    }
    std::fill(block.begin() + long(p), block.begin() + long(newEnd), 0);
    WinExePutText(block, p, text);
    WinExePut16(block, s + 2, uint16_t(text.size() + 1));
    return true;
  }
  if (text.empty()) return true;
  const std::u16string wanted = WinExeText(key);
  const char* spelled = nullptr;
  for (int i = 0; i < 12 && !spelled; ++i)
    if (WinExeSameKey(WinExeText(VString(GetVersionStringName(i))), wanted)) spelled = GetVersionStringName(i);
  if (!spelled) return false;
  const std::u16string name = WinExeText(VString(spelled));
  const size_t keyEnd = WinExeAlign4(6 + 2 * (name.size() + 1));
  const size_t length = WinExeAlign4(keyEnd + valueBytes);
  if (!WinExeGrowthFits(block, {f + 36, f, 0}, long(length))) return false;
  const size_t at = f + 60;
  block.insert(block.begin() + long(at), length, 0);
  WinExePut16(block, at, uint16_t(length));
  WinExePut16(block, at + 2, uint16_t(text.size() + 1));
  WinExePut16(block, at + 4, 1);
  WinExePutText(block, at + 6, name);
  WinExePutText(block, at + keyEnd, text);
  WinExeGrow(block, f + 36, long(length));
  WinExeGrow(block, f, long(length));
  WinExeGrow(block, 0, long(length));
  return true;
}

void WriteVersionStrings(const VString& executable, uint16_t language, const InfoBuild& settings, int32_t kind) {
  const InfoBuildProfile* profile = settings.GetProfile(kind);
  const InfoBuildProfile empty;
  if (!profile) profile = &empty;
  const std::pair<const char*, VString> texts[] = {
      {"ProductName", settings.fApplicationName}, {"Comments", profile->comments},
      {"LegalCopyRight", profile->copyright},     {"LegalTrademarks", profile->trademarks},
      {"PrivateBuild", profile->privateBuild},    {"ProductVersion", profile->version},
      {"FileVersion", profile->version},          {"CompanyName", profile->companyName},
      {"SpecialBuild", profile->specialBuild},    {"FileDescription", profile->fileDescription},
      {"InternalName", profile->internalName},
  };
  for (const auto& [name, text] : texts) {
    if (text.IsEmpty() && std::strcmp(name, "ProductName") != 0) continue;
    std::vector<uint8_t> block;
    if (ReadVersionResource(executable, 1, language, block) && SetVersionString(block, VString(name), text))
      WriteVersionResource(executable, 1, language, block);
  }
}
