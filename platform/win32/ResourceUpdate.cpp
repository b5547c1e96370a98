#include "platform/win32/ResourceUpdate.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/fundus/VFile.h"
#include "platform/win32/PEResources.h"
#include "platform/win32/WinError.h"

namespace win32 {

namespace {

constexpr DWORD kResourceErrorBadFormat = 193;  // ERROR_BAD_EXE_FORMAT
constexpr DWORD kResourceErrorNotFound = 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND
constexpr DWORD kResourceErrorNameNotFound = 1814;
constexpr DWORD kResourceErrorWriteFault = 29;  // ERROR_WRITE_FAULT

struct ResourceModule;

struct ResourceLeaf {
  ResourceModule* module;
  const std::vector<uint8_t>* bytes;
};

struct ResourceModule {
  PEResourceTable table;
  // What the enumeration hands out as texts, and the resources found, kept while the module lives.
  std::vector<std::unique_ptr<std::string>> names;
  std::vector<std::unique_ptr<ResourceLeaf>> leaves;
};

struct ResourceUpdate {
  std::string path;
  PEResourceTable table;
};

// The live objects and what each is: a handle that is not one of them, or is of another kind
// than the call takes, is refused, never followed.
std::mutex gResourceLock;
std::map<void*, std::type_index> gResourceObjects;

template <typename T>
T* ResourceLive(void* handle) {
  std::lock_guard<std::mutex> hold(gResourceLock);
  const auto it = gResourceObjects.find(handle);
  return it != gResourceObjects.end() && it->second == std::type_index(typeid(T)) ? static_cast<T*>(handle) : nullptr;
}

template <typename T>
void* ResourceAdopt(T* object) {
  std::lock_guard<std::mutex> hold(gResourceLock);
  gResourceObjects.insert_or_assign(object, std::type_index(typeid(T)));
  return object;
}

bool ResourceForget(void* object) {
  std::lock_guard<std::mutex> hold(gResourceLock);
  return gResourceObjects.erase(object) != 0;
}

bool ResourceReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A type or name as the calls take it: a number, "#number", or a text.
PEResourceKey ResourceKeyOf(LPCSTR value) {
  if (IS_INTRESOURCE(value)) return PEResourceKey::Number(uint16_t(uintptr_t(value)));
  std::string text(value);
  if (text.size() > 1 && text[0] == '#' && text.size() <= 6 && text.find_first_not_of("0123456789", 1) == std::string::npos) {
    const unsigned long number = std::stoul(text.substr(1));
    if (number <= 0xFFFF) return PEResourceKey::Number(uint16_t(number));
  }
  std::u16string wide;
  for (unsigned char c : text) wide.push_back(char16_t(c));
  return PEResourceKey::Text(std::move(wide));
}

HMODULE ResourceLoad(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ResourceReadFile(path, bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto module = std::make_unique<ResourceModule>();
  std::string problem;
  if (!ReadPEResources(bytes, module->table, problem)) {
    SetLastError(kResourceErrorBadFormat);
    return nullptr;
  }
  return ResourceAdopt(module.release());
}

}  // namespace

HMODULE LoadLibraryExA(LPCSTR file, HANDLE, DWORD flags) {
  if (!file || !(flags & LOAD_LIBRARY_AS_DATAFILE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ResourceLoad(file);
}

HMODULE LoadLibraryExW(const char16_t* file, HANDLE reserved, DWORD flags) {
  if (!file) return LoadLibraryExA(nullptr, reserved, flags);
  std::string utf8;
  for (const char16_t* p = file; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    if (c < 0x80) {
      utf8 += char(c);
    } else if (c < 0x800) {
      utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += char(0xE0 | (c >> 12)), utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
    } else {
      utf8 += char(0xF0 | (c >> 18)), utf8 += char(0x80 | ((c >> 12) & 0x3F)), utf8 += char(0x80 | ((c >> 6) & 0x3F));
      utf8 += char(0x80 | (c & 0x3F));
    }
  }
  return LoadLibraryExA(utf8.c_str(), reserved, flags);
}

BOOL FreeLibrary(HMODULE module) {
  if (!ResourceLive<ResourceModule>(module) || !ResourceForget(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::unique_ptr<ResourceModule> owned(static_cast<ResourceModule*>(module));
  for (const auto& leaf : owned->leaves) ResourceForget(leaf.get());
  return 1;
}

BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA procedure, LONG_PTR parameter) {
  ResourceModule* m = ResourceLive<ResourceModule>(module);
  if (!m || !type || !procedure) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto names = m->table.types.find(ResourceKeyOf(type));
  if (names == m->table.types.end()) {
    SetLastError(kResourceErrorNotFound);
    return 0;
  }
  for (const auto& [name, languages] : names->second) {
    LPSTR given;
    if (name.isText) {
      auto text = std::make_unique<std::string>();
      for (char16_t c : name.text) *text += c < 0x80 ? char(c) : '?';
      given = text->data();
      m->names.push_back(std::move(text));
    } else {
      given = const_cast<LPSTR>(MAKEINTRESOURCEA(name.id));
    }
    if (!procedure(module, type, given, parameter)) break;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA procedure, LONG_PTR parameter) {
  ResourceModule* m = ResourceLive<ResourceModule>(module);
  if (!m || !type || !name || !procedure) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto types = m->table.types.find(ResourceKeyOf(type));
  if (types == m->table.types.end()) return SetLastError(kResourceErrorNotFound), 0;
  auto names = types->second.find(ResourceKeyOf(name));
  if (names == types->second.end()) return SetLastError(kResourceErrorNameNotFound), 0;
  for (const auto& [language, bytes] : names->second)
    if (!procedure(module, type, name, language, parameter)) break;
  return 1;
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  ResourceModule* m = ResourceLive<ResourceModule>(module);
  if (!m || !type || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::vector<uint8_t>* bytes = m->table.Find(ResourceKeyOf(type), ResourceKeyOf(name), language);
  if (!bytes) {
    // Language 0 is the neutral one: any language of the name answers it.
    auto types = m->table.types.find(ResourceKeyOf(type));
    if (language == 0 && types != m->table.types.end()) {
      auto names = types->second.find(ResourceKeyOf(name));
      if (names != types->second.end() && !names->second.empty()) bytes = &names->second.begin()->second;
    }
  }
  if (!bytes) {
    SetLastError(kResourceErrorNameNotFound);
    return nullptr;
  }
  m->leaves.push_back(std::make_unique<ResourceLeaf>(ResourceLeaf{m, bytes}));
  return ResourceAdopt(m->leaves.back().get());
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceExA(module, type, name, 0); }

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  ResourceLeaf* leaf = ResourceLive<ResourceLeaf>(resource);
  return leaf && leaf->module == module ? resource : nullptr;
}

void* LockResource(HGLOBAL data) {
  ResourceLeaf* leaf = ResourceLive<ResourceLeaf>(data);
  return leaf ? const_cast<uint8_t*>(leaf->bytes->data()) : nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  ResourceLeaf* leaf = ResourceLive<ResourceLeaf>(resource);
  return leaf && leaf->module == module ? DWORD(leaf->bytes->size()) : 0;
}

HANDLE BeginUpdateResourceA(LPCSTR file, BOOL deleteExisting) {
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ResourceReadFile(file, bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto update = std::make_unique<ResourceUpdate>();
  update->path = file;
  std::string problem;
  if (!ReadPEResources(bytes, update->table, problem)) {
    SetLastError(kResourceErrorBadFormat);
    return nullptr;
  }
  if (deleteExisting) update->table.types.clear();
  return ResourceAdopt(update.release());
}

BOOL UpdateResourceA(HANDLE handle, LPCSTR type, LPCSTR name, WORD language, const void* data, DWORD size) {
  ResourceUpdate* update = ResourceLive<ResourceUpdate>(handle);
  if (!update || !type || !name || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PEResourceKey typeKey = ResourceKeyOf(type), nameKey = ResourceKeyOf(name);
  if (!data) {
    auto t = update->table.types.find(typeKey);
    if (t == update->table.types.end()) return 1;
    auto n = t->second.find(nameKey);
    if (n != t->second.end()) {
      n->second.erase(language);
      if (n->second.empty()) t->second.erase(n);
    }
    if (t->second.empty()) update->table.types.erase(t);
    return 1;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  update->table.types[typeKey][nameKey][language].assign(bytes, bytes + size);
  return 1;
}

BOOL EndUpdateResourceA(HANDLE handle, BOOL discard) {
  ResourceUpdate* update = ResourceLive<ResourceUpdate>(handle);
  if (!update || !ResourceForget(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::unique_ptr<ResourceUpdate> owned(update);
  if (discard) return 1;
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!ResourceReadFile(owned->path, bytes) || !WritePEResources(bytes, owned->table, problem)) {
    SetLastError(kResourceErrorBadFormat);
    return 0;
  }
  // Whole or not at all, keeping the file's permissions.
  if (nexa::ReplaceFileContent(nexa::VFilePath(nexa::VString(owned->path)), bytes.data(), nexa::VSize(bytes.size())) !=
      nexa::VE_OK) {
    SetLastError(kResourceErrorWriteFault);
    return 0;
  }
  return 1;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA) - sizeof info->szCSDVersion) return 0;
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return 1;
}

}  // namespace win32
