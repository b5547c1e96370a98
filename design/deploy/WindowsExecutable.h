#pragma once
// The icon and the version texts of a Windows executable rewritten in place: the images of one of
// its icon groups replaced by those of an icon file (the group keeps its size and its image ids),
// and strings of its version resource replaced or added, every enclosing length kept right.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/win32/ResourceUpdate.h"

class InfoBuild;

// An icon file read whole: its directory, a group directory made from it (6 + 14 x N bytes, ids
// 0 until written) and each image's bytes.
struct IconFileImages {
  std::vector<uint8_t> directory;  // 6 + 16 x N
  std::vector<uint8_t> group;      // 6 + 14 x N
  std::vector<std::vector<uint8_t>> images;
};
// 1 when the whole file was read (reserved 0, type 1, every image inside the file), else 0.
int ReadIconFile(const std::string& path, IconFileImages& out);

// The group an enumeration chose: "#id" and the id, or the name and -1.
struct IconGroupName {
  std::string text;
  int32_t id = -1;
};
// Group selections for EnumResourceNamesA (the parameter is an IconGroupName*): the first group;
// group 205 (each group is remembered until 205 stops the walk).
win32::BOOL FirstIconGroupProc(win32::HMODULE module, win32::LPCSTR type, win32::LPSTR name, win32::LONG_PTR record);
win32::BOOL IconGroup205Proc(win32::HMODULE module, win32::LPCSTR type, win32::LPSTR name, win32::LONG_PTR record);

// 0 done; 1 the executable, its update or the icon file failed; 2 no such group.
int ReplaceExecutableIcons(const std::string& executable, const std::string& iconFile,
                           win32::ENUMRESNAMEPROCA selection = nullptr);
int ReplaceExecutableIconFromFiles(const nexa::VString& iconFile, const nexa::VString& executable,
                                   win32::ENUMRESNAMEPROCA selection = nullptr);
int ReplaceExecutableIcon205(const nexa::VString& iconFile, const nexa::VString& executable);

// "Comments", "CompanyName" ... "SpecialBuild" for 0 to 11; null outside.
const char* GetVersionStringName(int index);
// The version resource of an id and language into the block; false (the block emptied) when absent.
bool ReadVersionResource(const nexa::VString& executable, uint16_t id, uint16_t language, std::vector<uint8_t>& block);
bool WriteVersionResource(const nexa::VString& executable, uint16_t id, uint16_t language,
                          const std::vector<uint8_t>& block);
// All bits set when committed, 0 otherwise.
uint32_t WriteExecutableResource(const nexa::VString& executable, win32::LPCSTR type, win32::LPCSTR name,
                                 const void* data, uint32_t size);
// The offset of the String of that key (any case) in the first StringTable; 0 when absent or when
// the block does not hold a StringFileInfo where its layout says.
size_t FindVersionString(const std::vector<uint8_t>& block, const nexa::VString& key);
// True when the block holds the value afterwards, or when an absent key is given an empty value;
// false for an absent key not in the name table, or a block that does not read.
bool SetVersionString(std::vector<uint8_t>& block, const nexa::VString& key, const nexa::VString& value);
// The texts of the kind's profile into version resource 1 of the language, one update a name.
void WriteVersionStrings(const nexa::VString& executable, uint16_t language, const InfoBuild& settings, int32_t kind);
