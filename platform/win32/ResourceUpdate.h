#pragma once
// The Windows calls that read and change an executable's resources, on our own PE layer
// (PEResources.h): an executable loaded as a data file, its resources found, enumerated and
// locked, and updates gathered and written back whole (through a temporary file renamed over it)
// when they are committed. Names and types are numbers (MAKEINTRESOURCEA) or texts ("#205" is the
// number 205).
#include <cstdint>

#include "platform/win32/gdi/Gdi.h"

namespace win32 {

using HANDLE = void*;
using HMODULE = void*;
using HRSRC = void*;
using HGLOBAL = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using LONG_PTR = intptr_t;

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
inline LPCSTR MAKEINTRESOURCEA(uint16_t id) { return reinterpret_cast<LPCSTR>(uintptr_t(id)); }
inline bool IS_INTRESOURCE(const void* p) { return (uintptr_t(p) >> 16) == 0; }
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(14);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCEA(16);

// Null (the last error set) when the file is no PE image or its resources do not read.
HMODULE LoadLibraryExA(LPCSTR file, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryExW(const char16_t* file, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
using ENUMRESNAMEPROCA = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR parameter);
// Stops when the procedure answers false; false when the type has no resource.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA procedure, LONG_PTR parameter);
using ENUMRESLANGPROCA = BOOL (*)(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR parameter);
BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA procedure, LONG_PTR parameter);
// The first language of the name.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

HANDLE BeginUpdateResourceA(LPCSTR file, BOOL deleteExisting);
// Null data deletes the resource.
BOOL UpdateResourceA(HANDLE update, LPCSTR type, LPCSTR name, WORD language, const void* data, DWORD size);
// Writes the file unless discarded; false, the file unchanged, when it cannot be.
BOOL EndUpdateResourceA(HANDLE update, BOOL discard);

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// This system answers the NT platform, version 10.0.
BOOL GetVersionExA(OSVERSIONINFOA* info);

}  // namespace win32
