// The running system as legacy code asks about it: the program's file, the locale's day and
// month names, the screen, the pointer, the network adapters, the serial ports, and the map
// between Mac file types and the extensions of file names.
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/win32/SerialPort.h"
#include "platform/winsys/WindowServer.h"

namespace oldbox {

namespace {

constexpr uLONG kUnknownFileType = MakeFourCharCode('?', '?', '?', '?');
constexpr uLONG kFileTypeMapResource = MakeFourCharCode('F', 'M', 'A', 'P');
constexpr uLONG kTextFileType = MakeFourCharCode('T', 'E', 'X', 'T');
constexpr sLONG kFileTypeMapEntrySize = 14;
constexpr sLONG kLocaleNameLimit = 31;

void PutLocaleName(const icu::UnicodeString& name, VString& out) {
  const sLONG length = name.length() > kLocaleNameLimit ? kLocaleNameLimit : sLONG(name.length());
  out.FromUniBlock(reinterpret_cast<const UniChar*>(name.getBuffer()), 0, length);
}

// The name at ICU's index of the user locale's day or month names; empty for a negative index.
void PutLocaleNameAt(sLONG index, bool months, bool abbreviated, VString& out) {
  out.SetLength(0);
  if (index < 0) return;
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return;
  int32_t count = 0;
  const icu::UnicodeString* names = months ? abbreviated ? symbols.getShortMonths(count) : symbols.getMonths(count)
                                    : abbreviated ? symbols.getShortWeekdays(count)
                                                  : symbols.getWeekdays(count);
  if (names && index < count) PutLocaleName(names[index], out);
}

// The hardware addresses of the adapters that count: neither the loopback, nor a point-to-point
// nor a serial line, in the system's order.
std::vector<std::string> AdapterAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (link->sll_hatype == ARPHRD_LOOPBACK || link->sll_hatype == ARPHRD_PPP || link->sll_hatype == ARPHRD_SLIP ||
        link->sll_hatype == ARPHRD_CSLIP || link->sll_halen == 0)
      continue;
    std::string text;
    char part[4];
    for (unsigned i = 0; i < link->sll_halen && i < sizeof link->sll_addr; ++i) {
      std::snprintf(part, sizeof part, i == 0 ? "%02x" : "-%02x", unsigned(link->sll_addr[i]));
      text += part;
    }
    out.push_back(text);
  }
  freeifaddrs(list);
  return out;
}

nexa::VRect& ScreenWithoutServer() {
  static nexa::VRect screen;
  return screen;
}

nexa::VRect MainScreen() {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return ScreenWithoutServer();
  std::vector<nexa::VRect> screens;
  server->GetScreenBounds(screens);
  return screens.empty() ? nexa::VRect() : screens.front();
}

uLONG ReadHostLong(const uBYTE* p) {
  uLONG value = 0;
  std::memcpy(&value, p, 4);
  return value;
}

}  // namespace

VFile* VSystem::GetApplicationFile() {
  char path[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) return nullptr;
  path[length] = 0;
  return new (std::nothrow) VFile(Utf8ToPathText(path));
}

void VSystem::GetDayName(sLONG day, bool abbreviated, VString& out) {
  // ICU counts the days from 1, Sunday.
  PutLocaleNameAt(day >= 0 && day <= 6 ? day + 1 : -1, false, abbreviated, out);
}

void VSystem::GetMonthName(sLONG month, bool abbreviated, VString& out) {
  PutLocaleNameAt(month >= 1 && month <= 12 ? month - 1 : -1, true, abbreviated, out);
}

void VSystem::SetScreenWithoutServer(sLONG width, sLONG height) {
  ScreenWithoutServer() = nexa::VRect(0, 0, std::max<sLONG>(width, 0), std::max<sLONG>(height, 0));
}

sLONG VSystem::GetScreenRight(sLONG) {
  const nexa::VRect screen = MainScreen();
  return screen.GetWidth() > 0 ? sLONG(screen.GetWidth()) - 1 : 0;
}

sLONG VSystem::GetScreenBottom(sLONG) {
  const nexa::VRect screen = MainScreen();
  return screen.GetHeight() > 0 ? sLONG(screen.GetHeight()) - 1 : 0;
}

void VSystem::GetMousePosition(sLONG* outX, sLONG* outY) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  const nexa::VPoint where = server ? server->GetPointerPosition() : nexa::VPoint();
  if (outX) *outX = sLONG(where.GetX());
  if (outY) *outY = sLONG(where.GetY());
}

const VString& VSystem::GetMACAddress() {
  if (!fMACAddressRead) {
    fMACAddressRead = true;
    const std::vector<std::string> addresses = AdapterAddresses();
    fMACAddress.SetCString(addresses.empty() ? "" : addresses.front().c_str(), kCharSetAnsi);
  }
  return fMACAddress;
}

bool VSystem::HasMACAddress(const VString& address) {
  char text[64];
  address.ToCString(text, sizeof text, kCharSetAnsi);
  for (const std::string& each : AdapterAddresses())
    if (each == text) return true;
  return false;
}

bool VSystem::ListSerialPorts(VArrayLong& numbers, VArrayString& names) {
  numbers.SetCount(0);
  names.SetCount(0);
  std::vector<sLONG> found;
  for (int n = 1; n <= 99; ++n) {
    const std::string name = "COM" + std::to_string(n);
    const win32::CommHandle port = win32::OpenCommDevice(name, std::string());
    if (port == win32::INVALID_COMM_HANDLE) continue;
    win32::CloseCommDevice(port);
    found.push_back(n);
    if (auto* text = new (std::nothrow) VText) {
      text->SetCString(name.c_str(), kCharSetAnsi);
      names.AppendStringPtr(text, false);
    }
  }
  numbers.SetFromBuffer(found.data(), sLONG(found.size()));
  return true;
}

// --- the file type map ---

sLONG VSystem::FindType(uLONG type) const {
  for (size_t i = 0; i + 1 < fTypeMap.size(); ++i)
    if (fTypeMap[i].type == type) return sLONG(i) + 1;
  return 0;
}

void VSystem::AppendFileType(const VFileTypeEntry& entry) {
  if (fTypeMap.empty()) fTypeMap.push_back({kUnknownFileType, kUnknownFileType, 0, false});
  fTypeMap.insert(fTypeMap.end() - 1, entry);
}

void VSystem::LoadFileTypeMap() {
  VResourceFile* file = GetHostResourceFile();
  VArrayWord* ids = file ? file->GetResourceIDs(kFileTypeMapResource) : nullptr;
  for (sLONG i = 1; ids && i <= ids->GetCount(); ++i) {
    VHandle h = file->GetResource(kFileTypeMapResource, ids->ElementAt(i), nullptr);
    if (!h) continue;
    const sLONG size = file->GetResourceSize(h);
    const auto* data = reinterpret_cast<const uBYTE*>(*h);
    // The resource file hands it over in host order (count and codes); entries past the data
    // are not read.
    sWORD count = 0;
    if (size >= 2) std::memcpy(&count, data, 2);
    for (sLONG e = 0; e < count && 2 + (e + 1) * kFileTypeMapEntrySize <= size; ++e) {
      const uBYTE* entry = data + 2 + e * kFileTypeMapEntrySize;
      uLONG extension = ReadHostLong(entry + 8);
      NormalizeExtension(&extension);
      AppendFileType({ReadHostLong(entry), ReadHostLong(entry + 4), extension, (entry[12] & 0x80) != 0});
    }
    file->ReleaseResource(h);
  }
  delete ids;
  if (fTypeMap.empty()) fTypeMap.push_back({kUnknownFileType, kUnknownFileType, 0, false});
}

void VSystem::ClearFileTypeMap() { fTypeMap.clear(); }

uLONG VSystem::TypeToExtension(uLONG type) const {
  if (type == kUnknownFileType) return kUnknownFileType;
  const sLONG at = FindType(type);
  return at > 0 ? fTypeMap[size_t(at - 1)].extension : 0;
}

uLONG VSystem::ExtensionToType(uLONG extension) const {
  if (extension == kUnknownFileType) return kUnknownFileType;
  for (size_t i = 0; i + 1 < fTypeMap.size(); ++i)
    if (fTypeMap[i].extension == extension) return fTypeMap[i].type;
  return 0;
}

uLONG VSystem::TypeToAlternateCode(uLONG type) const {
  if (type == kUnknownFileType) return kUnknownFileType;
  const sLONG at = FindType(type);
  return at > 0 ? fTypeMap[size_t(at - 1)].alternateCode : 0;
}

bool VSystem::IsKnownType(uLONG type) const { return FindType(type) > 0; }

bool VSystem::GetTypeTextFlag(uLONG type) const {
  if (type == kUnknownFileType) return false;
  const sLONG at = FindType(type);
  return at > 0 && fTypeMap[size_t(at - 1)].text;
}

uLONG VSystem::TypeForAlternateCode(uLONG code, bool textFlag, const VString* fileName) const {
  if (code == kUnknownFileType) return kUnknownFileType;
  const size_t entries = fTypeMap.empty() ? 0 : fTypeMap.size() - 1;
  if (fileName && code == kTextFileType) {
    const uLONG extension = ExtensionOfName(*fileName);
    for (size_t i = 0; extension && i < entries; ++i)
      if (fTypeMap[i].extension == extension) return fTypeMap[i].text == textFlag ? fTypeMap[i].type : kTextFileType;
    return kTextFileType;
  }
  size_t first = entries;
  for (size_t i = 0; i < entries && first == entries; ++i)
    if (fTypeMap[i].alternateCode == code) first = i;
  if (first == entries) return 0;
  if (fTypeMap[first].text == textFlag) return fTypeMap[first].type;
  for (size_t i = first + 1; i < entries; ++i)
    if (fTypeMap[i].alternateCode == code) return fTypeMap[i].type;
  return 0;
}

void VSystem::AddFileTypeMapping(uLONG type, uLONG extension, uLONG alternateCode) {
  if (IsKnownType(type)) return;
  NormalizeExtension(&extension);
  AppendFileType({type, alternateCode, extension, false});
}

uLONG VSystem::InventType() const {
  // 8, then the number of entries and one; past a removed entry that number may be taken.
  for (size_t number = fTypeMap.empty() ? 1 : fTypeMap.size();; ++number) {
    VStr<15> text;
    text.SetChar(8, kCharSetAnsi);
    text.AppendCString(std::to_string(number).c_str(), kCharSetAnsi);
    uLONG type = 0;
    text.ToFourCharCode(&type);
    if (!IsKnownType(type)) return type;
  }
}

uLONG VSystem::AddTypeForAlternateCode(uLONG alternateCode) {
  const uLONG type = InventType();
  AppendFileType({type, alternateCode, type, false});
  return type;
}

uLONG VSystem::AddTypeForExtension(uLONG extension) {
  NormalizeExtension(&extension);
  const uLONG type = InventType();
  AppendFileType({type, type, extension, false});
  return type;
}

void VSystem::RemoveFileTypeMapping(uLONG type) {
  const sLONG at = FindType(type);
  if (at > 0) fTypeMap.erase(fTypeMap.begin() + (at - 1));
}

}  // namespace oldbox
