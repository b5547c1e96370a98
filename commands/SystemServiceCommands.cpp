// Services of the system for methods: the memory report, font numbers, names and lists, the
// temporary folder, events logged, the host's components, digests, and URLs opened by the
// desktop.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/URLPreparation.h"
#include "database/VQzDatabase.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "legacy/toolbox/core/VObject.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VChecksumSHA1.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VPictureProxyCache.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/vuzorere/MacMemory.h"
#include "runtime/CLogger.h"
#include "runtime/QzOpenURL.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"
#include "runtime/processinfo.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// --- the memory report -----------------------------------------------------------------------

struct MemoryLine {
  VString label;
  double value;
  double second;
};

enum : sLONG {
  kMemSystem = 0x01,
  kMemStatistics = 0x02,
  kMemClasses = 0x04,
  kMemTags = 0x08,
  kMemStacks = 0x10,
  kMemBlockLists = 0x20,
  kMemCacheUnits = 0x40,
  kMemCompat = 0x80,
  kMemLiveObjects = 0x100,
};

// Pages of memory as bytes, from /proc/self/statm's first two fields (size, resident).
void ReadProcessMemory(double* outVirtual, double* outResident) {
  *outVirtual = *outResident = 0;
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  if (statm >> size >> resident) {
    double page = double(sysconf(_SC_PAGESIZE));
    *outVirtual = size * page;
    *outResident = resident * page;
  }
}

void AddSystemLines(std::vector<MemoryLine>& out, const struct mallinfo2& heap) {
  double page = double(sysconf(_SC_PAGESIZE));
  double physical = double(sysconf(_SC_PHYS_PAGES)) * page;
  double available = double(sysconf(_SC_AVPHYS_PAGES)) * page;
  double virtualSize = 0, resident = 0;
  ReadProcessMemory(&virtualSize, &resident);
  nexa::VTask* task = nexa::VTask::GetCurrent();
  double stack = task ? double(task->GetStackSize()) : 0;
  double freeStack = task ? double(task->GetFreeStackSize()) : 0;
  // The allocator's arena stands for the memory manager's cache.
  out.push_back({VString("cacheSize"), double(heap.arena), 0});
  out.push_back({VString("usedCacheSize"), double(heap.uordblks), 0});
  out.push_back({VString("Physical Memory Size"), physical, 0});
  out.push_back({VString("Free Memory"), available, 0});
  out.push_back({VString("Used physical memory"), resident, 0});
  out.push_back({VString("Used virtual memory"), virtualSize, 0});
  out.push_back({VString("Stack memory"), stack, 0});
  out.push_back({VString("Free stack memory"), freeStack, 0});
}

void AddStackLine(std::vector<MemoryLine>& out) {
  double total = 0;
  sLONG tasks = 0;
  if (VQzScheduler* scheduler = VQzScheduler::Get()) {
    for (sLONG n = 0; n <= GetHighestProcessNumber(); ++n) {
      processinfo* record = scheduler->GetRecord(n);
      if (!record || !record->task) continue;
      total += double(record->task->GetStackSize());
      ++tasks;
    }
  }
  out.push_back({VString("Size of stacks"), total, double(tasks)});
}

nexa::sLONG8 CountObjects(const std::vector<oldbox::VObjectClassCount>& classes) {
  nexa::sLONG8 objects = 0;
  for (const oldbox::VObjectClassCount& entry : classes) objects += entry.objects;
  return objects;
}

void AddStatisticsLines(std::vector<MemoryLine>& out, const struct mallinfo2& heap, nexa::sLONG8 objects) {
  double page = double(sysconf(_SC_PAGESIZE));
  const std::pair<const char*, double> lines[] = {
      {"Used Mem", double(heap.uordblks + heap.hblkhd)},
      {"Free Mem", double(heap.fordblks)},
      {"Nb Big Blocks", double(heap.hblks)},
      {"Nb Used Big Blocks", double(heap.hblks)},
      {"Nb Free Big Blocks", 0},
      {"Nb Pages containing small blocks", double(heap.arena) / page},
      {"Nb Small Blocks", double(heap.ordblks + heap.smblks)},
      {"Nb Used Small Blocks", 0},
      {"Nb Free Small Blocks", double(heap.ordblks + heap.smblks)},
      {"Biggest Block", double(heap.arena)},
      {"Biggest Free Block", double(heap.keepcost)},
      {"Nb Objects", double(objects)},
  };
  for (const auto& [label, value] : lines) out.push_back({VString(label), value, 0});
}

// The compatibility layer's blocks by kind: relocatable handles 'hndl', pointer blocks 'ptr ';
// their bytes, and how many.
void AddTagLines(std::vector<MemoryLine>& out) {
  const vuzorere::ZoneCounts zone = vuzorere::GetZoneCounts();
  out.push_back({VString("hndl"), double(zone.handleBytes), double(zone.handles)});
  out.push_back({VString("ptr "), double(zone.pointerBytes), double(zone.pointers)});
}

// The legacy objects made with new, by class: their bytes, and how many.
void AddClassLines(std::vector<MemoryLine>& out, const std::vector<oldbox::VObjectClassCount>& classes) {
  for (const oldbox::VObjectClassCount& entry : classes)
    out.push_back({VString(entry.className.c_str()), double(entry.bytes), double(entry.objects)});
}

// The compatibility layer's blocks by size class (numbered by the class's bound in bytes): how
// many, and their bytes. Small blocks are those of up to a kibibyte, big ones those over 64 KiB,
// which the C allocator maps on their own from 128 KiB.
void AddBlockListLines(std::vector<MemoryLine>& out) {
  constexpr vuzorere::Size kSmallUpTo = 1024, kBigOver = 64 * 1024;
  const std::vector<vuzorere::ZoneSizeClass> classes = vuzorere::GetZoneSizeClasses();
  auto list = [&](const char* prefix, auto belongs) {
    for (const vuzorere::ZoneSizeClass& c : classes)
      if (belongs(c.upTo))
        out.push_back({VString((prefix + std::to_string(c.upTo)).c_str()), double(c.blocks), double(c.bytes)});
  };
  list("small_block.", [&](vuzorere::Size upTo) { return upTo <= kSmallUpTo; });
  list("big_block.", [&](vuzorere::Size upTo) { return upTo > kBigOver; });
  list("other_block.", [&](vuzorere::Size upTo) { return upTo > kSmallUpTo && upTo <= kBigOver; });
}

// Each cache is opened by its marker, numbered 1 for the engine's data cache and 2 for the
// pictures' caches, at its start: the bytes of the caches before it. Its unit follows, at the
// same start, with the cache's number in the high half and what it holds in the low one (at
// most 65535): kibibytes of pages for the engine, pictures for the picture caches.
void AddCacheUnitLines(std::vector<MemoryLine>& out) {
  constexpr double kMarkerOnly = 0;
  const double engineBytes = double(std::max<nexa::sLONG8>(nexa::CDBQzManager::GetCacheUsed(), 0));
  const struct {
    sLONG number;
    double start;
    nexa::sLONG8 held;
  } caches[] = {
      {1, 0, nexa::sLONG8(engineBytes) / 1024},
      {2, engineBytes, nexa::VPictureCacheBlock::GetLiveCount()},
  };
  for (const auto& cache : caches) {
    out.push_back({VString(("marker." + std::to_string(cache.number)).c_str()), cache.start, kMarkerOnly});
    const double fields = double((cache.number << 16) | sLONG(std::min<nexa::sLONG8>(cache.held, 0xFFFF)));
    out.push_back({VString("Cache Allocation Unit Start"), cache.start, fields});
  }
}

// The legacy objects alive now by their class, each with how many.
void AddLiveObjectLines(std::vector<MemoryLine>& out, const std::vector<oldbox::VObjectClassCount>& classes) {
  for (const oldbox::VObjectClassCount& entry : classes)
    out.push_back({VString(entry.className.c_str()), double(entry.objects), 0});
}

void AddCompatLines(std::vector<MemoryLine>& out, const struct mallinfo2& heap) {
  out.push_back({VString("Compat Free Memory"), double(heap.fordblks), 0});
  out.push_back({VString("Compat Allocated Memory"), double(heap.arena + heap.hblkhd), 0});
  out.push_back({VString("Compat Used Memory"), double(heap.uordblks + heap.hblkhd), 0});
}

// Empties the array of parameter N and gives it the values; false when it cannot be changed.
bool FillRealArray(const CommandCall& call, sLONG n, const std::vector<double>& values) {
  auto* array = new nexa::VJSONArray();
  for (double value : values) array->Push(nexa::VJSONValue(value));
  bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_REAL, array);
  array->Release();
  return done;
}

// --- events ------------------------------------------------------------------------------------

constexpr size_t kMaxEventLength = 255;

uint32_t EventIdOfImportance(sLONG importance) {
  if (importance == 1) return kEventLanguageWarning;
  if (importance == 2) return kEventLanguageError;
  return kEventLanguageInformation;
}

// A message as a length-prefixed Mac string of at most 255 bytes.
std::vector<uint8_t> EventText(const VString& message) {
  std::vector<char> mac;
  message.ToBlock(nexa::VTC_MAC_ROMAN, mac);
  if (mac.size() > kMaxEventLength) mac.resize(kMaxEventLength);
  std::vector<uint8_t> out;
  out.reserve(mac.size() + 1);  // GCC 12 warns of a false overrun (-Warray-bounds) on a regrowth here
  out.push_back(uint8_t(mac.size()));
  out.insert(out.end(), mac.begin(), mac.end());
  return out;
}

}  // namespace

// Memory report: flags; labels (text array), values and second numbers (real arrays).
void Command_1118(CommandCall& call, sLONG) {
  sLONG flags = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!SetTextArrayParameter(call, 2, {}) || !FillRealArray(call, 3, {}) || !FillRealArray(call, 4, {})) return;
  struct mallinfo2 heap = mallinfo2();
  std::vector<MemoryLine> lines;
  if (flags & kMemSystem) AddSystemLines(lines, heap);
  if (flags & kMemStacks) AddStackLine(lines);
  // One census of the legacy objects for every group that reads it.
  std::vector<oldbox::VObjectClassCount> classes;
  if (flags & (kMemStatistics | kMemClasses | kMemLiveObjects)) classes = oldbox::GetLiveObjectsByClass();
  if (flags & kMemStatistics) AddStatisticsLines(lines, heap, CountObjects(classes));
  if (flags & kMemClasses) AddClassLines(lines, classes);
  if (flags & kMemTags) AddTagLines(lines);
  if (flags & kMemBlockLists) AddBlockListLines(lines);
  if (flags & kMemCacheUnits) AddCacheUnitLines(lines);
  if (flags & kMemLiveObjects) AddLiveObjectLines(lines, classes);
  if (flags & kMemCompat) AddCompatLines(lines, heap);
  std::vector<VString> labels;
  std::vector<double> values, seconds;
  for (const MemoryLine& line : lines) {
    labels.push_back(line.label);
    values.push_back(line.value);
    seconds.push_back(line.second);
  }
  if (!SetTextArrayParameter(call, 2, labels) || !FillRealArray(call, 3, values)) return;
  FillRealArray(call, 4, seconds);
}

// Font number: the legacy number of a font name; 0 for an empty name.
void Command_461(CommandCall& call, sLONG) {
  VString name;
  if (!GetTextParameter(call, 1, name)) return;
  SetLongResult(call, name.IsEmpty() ? 0 : GetLegacyFontNumber(name));
}

// Font name: the name of a legacy font number.
void Command_462(CommandCall& call, sLONG) {
  sLONG number = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, GetLegacyFontName(nexa::sWORD(number)));
}

// Font list: text array; list kind (0 all, 1 the user's active fonts, 2 the recently used).
void Command_460(CommandCall& call, sLONG) {
  sLONG kind = call.parameterCount >= 2 ? GetLongParameter(call, 2) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  std::vector<VString> names;
  switch (kind) {
    case 0: nexa::VFont::GetFontNameList(names, true); break;
    case 1: nexa::VFont::GetUserActiveFontNameList(names); break;
    case 2: nexa::VFont::GetLastUsedFontNameList(names); break;
    default: return RaiseCallError(kCmdErrBadPosition, call);
  }
  SetTextArrayParameter(call, 1, names);
}

// Set recent fonts: the installed fonts of the array, in order, become the recently used list.
void Command_1305(CommandCall& call, sLONG) {
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  if (type != VT_ARRAY_TEXT && type != VT_ARRAY_UNITEXT && type != VT_ARRAY_STRING) return SetOKVariable(call, false);
  std::vector<VString> installed;
  nexa::VFont::GetFontNameList(installed, true);
  VDataSource_array array(source.fSource);
  std::vector<VString> wanted;
  for (sLONG i = 1; i <= array.GetCount(); ++i) {
    VString name;
    if (array.GetTextElement(i, name) != 0) continue;
    for (const VString& font : installed) {
      if (font == name) {
        wanted.push_back(name);
        break;
      }
    }
  }
  nexa::VFont::ClearLastUsedFontNameList();
  for (const VString& name : wanted) nexa::VFont::AddLastUsedFontName(name);
  SetOKVariable(call, true);
}

// Temporary folder: the system's, made when missing; empty without one.
void Command_486(CommandCall& call, sLONG) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (!ec) std::filesystem::create_directories(folder, ec);
  std::string path = ec || folder.empty() ? std::string() : folder.string();
  if (!path.empty() && path.back() != '/') path += '/';
  SetTextResult(call, VString(path.c_str()));
}

// Log event: destination (optional), message, importance (optional). Destination 0 is the
// system's event log, 1 the debugger's output (standard error here); the message receiver,
// the debug log and the trace and process loggers are passed the message when they exist.
void Command_667(CommandCall& call, sLONG) {
  sLONG destination = 0, importance = 0;
  sLONG n = 1;
  if (IsNumericParameter(call, 1)) {
    destination = GetLongParameter(call, 1);
    n = 2;
  }
  VString message;
  if (!GetTextParameter(call, n, message)) return;
  if (call.parameterCount > n) importance = GetLongParameter(call, n + 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  switch (destination) {
    case 0: {
      std::vector<uint8_t> text = EventText(message);
      LogMessage(EventIdOfImportance(importance), text.data(), nullptr);
      break;
    }
    case 1: std::cerr << message.ToUTF8() << "\r\n" << std::flush; break;
    default: break;
  }
}

// Component list: the names of the host database's components, in order.
void Command_1001(CommandCall& call, sLONG) {
  std::vector<VString> names;
  VQzDatabase* database = GetCallDatabase(call);
  VQzDatabase* host = database && database->GetHostDatabase() ? database->GetHostDatabase() : database;
  for (sLONG i = 1; host && i <= host->CountSubDatabases(); ++i)
    if (VQzDatabase* component = host->GetSubDatabase(i)) names.push_back(VString(component->GetName().c_str()));
  SetTextArrayParameter(call, 1, names);
}

// Digest: text or BLOB; algorithm 0 MD5, 1 SHA-1 (hexadecimal), 2 the password digest (texts
// only). Other algorithms give an empty text.
void Command_1147(CommandCall& call, sLONG) {
  sLONG algorithm = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool isBlob = GetParameterType(call, 1) == VT_BLOB;
  std::string bytes;
  VString text;
  if (isBlob) {
    if (algorithm == 2) return RaiseCallError(kCmdErrNotAText, call);
    DataSourceRef source(GetParameterDataSource(call, 1, true));
    VDataSource_blob blob(source.fSource);
    sLONG size = source ? blob.GetBlobSize() : -1;
    if (size < 0) return RaiseCallError(kCmdErrWrongKind, call);
    bytes.resize(size_t(size));
    if (size > 0 && blob.ReadBytes(0, bytes.data(), size) != 0) return RaiseCallError(kCmdErrWrongKind, call);
  } else {
    if (!GetTextParameter(call, 1, text)) return;
    bytes = text.ToUTF8();
  }
  VString digest;
  switch (algorithm) {
    case 0: nexa::VChecksumMD5::GetChecksumFromBytesHexa(bytes.data(), bytes.size(), digest); break;
    case 1: nexa::VChecksumSHA1::GetChecksumFromBytesHexa(bytes.data(), bytes.size(), digest); break;
    case 2: digest = VSecurityManager::ComputePasswordDigest(text); break;
    default: break;
  }
  SetTextResult(call, digest);
}

// Open URL: a URL, or the path of a document; a bare "*" leaves the URL as it is written.
void Command_673(CommandCall& call, sLONG) {
  VString target;
  if (!GetTextParameter(call, 1, target)) return;
  bool encode = !IsStarParameter(call, 2);
  nexa::VFilePath path;
  std::error_code ec;
  if (!target.IsEmpty() && ResolvePath(call, target, path) &&
      std::filesystem::is_regular_file(path.GetPath().ToUTF8(), ec)) {
    std::string full = path.GetPath().ToUTF8();
    if (!full.empty() && full[0] == '/') full.erase(0, 1);
    OpenURL(PrepareURLText(VString(("file:///" + full).c_str()), encode, false));
    return;
  }
  OpenURL(PrepareURLText(target, encode, false));
}
