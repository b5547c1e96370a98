// Named sets of records: made from the selection or empty, changed record by record, combined,
// counted, made the selection again, and kept in a document.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSetOperations.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileStream.h"
#include "platform/fundus/VFolder.h"
#include "platform/storex/CDBQzSelection.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

constexpr const char* kUserSetName = "UserSet";
// The set document: its tag, written in the writer's byte order, and its version.
constexpr uLONG kSetDocumentTag = 0x515A3037;  // "QZ07"
constexpr uLONG kSetDocumentTagSwapped = 0x37305A51;
constexpr uint16_t kSetDocumentVersion = 1;
constexpr sLONG kLoadSetMessage = 31;
constexpr sLONG kSaveSetMessage = 32;
constexpr sWORD kDocErrBadFolder = -120;
constexpr sWORD kDocErrCannotCreate = -28;
constexpr sWORD kDocErrIO = -1;
constexpr sWORD kDocErrVersion = -2;
constexpr sWORD kNewRecord = -3;

void RaiseSetError(const CommandCall& call, sWORD code) {
  if (code != 0) RaiseCallError(code, call);
}

// A set name at N, "UserSet" when absent.
VString SetNameParameter(const CommandCall& call, sLONG n) {
  VString name(kUserSetName);
  if (n <= call.parameterCount) GetTextParameter(call, n, name);
  return name;
}

// The optional table, then the set name: the table's context and the name; null once an error
// is raised.
VDBTableContext* ReadTableAndName(const CommandCall& call, VString& outName, sLONG* outTable,
                                  sLONG* outNext = nullptr) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return nullptr;
  GetTextParameter(call, n, outName);
  if (GetPendingLanguageErrorCode() != 0) return nullptr;
  *outTable = table;
  if (outNext) *outNext = n + 1;
  return TableContextForNumber(call, table);
}

// The record the table stands on: the loaded one, or the one at the selection's position for a
// record not loaded or new; negative without one.
sLONG CurrentRecordNumber(VDBTableContext* context) {
  sLONG record = context->GetLoadedRecordNumber();
  if (record == -1 || record == kNewRecord) record = context->GetSelectedRecordNumber(context->GetSelectedRecordIndex());
  return record;
}

void PutLong(std::string& out, uLONG value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    int shift = bigEndian ? 24 - 8 * i : 8 * i;
    out.push_back(char((value >> shift) & 0xFF));
  }
}

void PutWord(std::string& out, uint16_t value, bool bigEndian) {
  out.push_back(char(bigEndian ? value >> 8 : value & 0xFF));
  out.push_back(char(bigEndian ? value & 0xFF : value >> 8));
}

uLONG GetLong(const std::string& in, size_t at, bool bigEndian) {
  uLONG value = 0;
  for (int i = 0; i < 4; ++i) {
    uLONG byte = uint8_t(in[at + size_t(i)]);
    value |= byte << (bigEndian ? 24 - 8 * i : 8 * i);
  }
  return value;
}

uint16_t GetWord(const std::string& in, size_t at, bool bigEndian) {
  uint16_t a = uint8_t(in[at]), b = uint8_t(in[at + 1]);
  return uint16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
}

constexpr bool kWriterIsBigEndian = std::endian::native == std::endian::big;

// The document of a set: the kept record number and a bitmap size of 0, big-endian; the tag,
// version and the set's records (their count and the ascending numbers) in the writer's order.
std::string EncodeSetDocument(const VNamedSet& set) {
  std::string out;
  PutLong(out, uLONG(set.GetRecordNumber()), true);
  PutLong(out, 0, true);
  PutLong(out, kSetDocumentTag, kWriterIsBigEndian);
  PutWord(out, kSetDocumentVersion, kWriterIsBigEndian);
  PutWord(out, 0, kWriterIsBigEndian);
  std::vector<sLONG> records = set.GetEngineSet() ? set.GetEngineSet()->ToVector() : std::vector<sLONG>();
  PutLong(out, uLONG(records.size()), kWriterIsBigEndian);
  for (sLONG record : records) PutLong(out, uLONG(record), kWriterIsBigEndian);
  return out;
}

// Fills the set from a document's bytes; 0, or the code of what is wrong with them.
sWORD DecodeSetDocument(const std::string& in, nexa::CDBQzSet& set, sLONG* outRecordNumber) {
  if (in.size() < 8) return kDocErrIO;
  *outRecordNumber = sLONG(GetLong(in, 0, true));
  uLONG bits = GetLong(in, 4, true);
  if (bits != 0) {
    // Older documents: a bitmap, bit n for record n.
    size_t bytes = bits / 8 + 2;
    if (in.size() < 8 + bytes) return kDocErrIO;
    for (size_t i = 0; i < bits; ++i)
      if (uint8_t(in[8 + i / 8]) & (0x80 >> (i % 8))) set.Add(sLONG(i));
    return 0;
  }
  if (in.size() == 8) return 0;  // an empty set
  if (in.size() < 20) return kDocErrIO;
  bool bigEndian;
  uLONG tag = GetLong(in, 8, true);
  if (tag == kSetDocumentTag)
    bigEndian = true;
  else if (tag == kSetDocumentTagSwapped)
    bigEndian = false;
  else
    return kDocErrIO;
  if (GetWord(in, 12, bigEndian) != kSetDocumentVersion) return kDocErrVersion;
  uLONG count = GetLong(in, 16, bigEndian);
  if (in.size() < 20 + size_t(count) * 4) return kDocErrIO;
  for (uLONG i = 0; i < count; ++i) {
    sLONG record = sLONG(GetLong(in, 20 + size_t(i) * 4, bigEndian));
    if (record < 0) return kDocErrIO;
    set.Add(record);
  }
  return 0;
}

void ReportDocumentError(const CommandCall& call, sLONG message, sWORD code, const nexa::VFilePath& path) {
  ReportFileError(call.block, message, code, path.GetPath());
  if (call.block) {
    sWORD checked = call.block->CheckPushedError();
    SetPendingLanguageErrorCode(checked ? checked : code);
  }
}

// Table, set name and document of the set document commands; OK is 0 until they succeed. False
// once an error is raised or when the document names no path.
bool ReadSetDocumentParameters(const CommandCall& call, VString& outName, sLONG* outTable, nexa::VFilePath& outPath) {
  sLONG next = 0;
  if (!ReadTableAndName(call, outName, outTable, &next)) return false;
  VString document;
  GetTextParameter(call, next, document);
  if (GetPendingLanguageErrorCode() != 0) return false;
  SetOKVariable(call, false);
  return ResolvePath(call, document, outPath);
}

}  // namespace

// Create empty set.
void Command_140(CommandCall& call, sLONG) {
  VString name;
  sLONG table = 0;
  if (!ReadTableAndName(call, name, &table)) return;
  RaiseSetError(call, CreateEmptyNamedSet(GetCallLanguageContext(call), name, table));
}

// Create set: the table's current selection, with its current record kept.
void Command_116(CommandCall& call, sLONG) {
  VString name;
  sLONG table = 0;
  VDBTableContext* context = ReadTableAndName(call, name, &table);
  if (!context) return;
  RaiseSetError(call, StoreSelectionAsNamedSet(GetCallLanguageContext(call), name, table,
                                               context->GetCurrentSelection(), CurrentRecordNumber(context),
                                               context->GetSelectedRecordIndex()));
}

// Clear set: no error when there is none.
void Command_117(CommandCall& call, sLONG) {
  VString name = SetNameParameter(call, 1);
  if (GetPendingLanguageErrorCode() == 0) ClearNamedSet(GetCallLanguageContext(call), name);
}

// Use set: the set becomes its table's selection, on its kept record or the first one.
void Command_118(CommandCall& call, sLONG) {
  VString name = SetNameParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  RaiseSetError(call, UseNamedSet(GetCallLanguageContext(call), name, true, nullptr, nullptr));
}

// Add to set (selector 1) and Remove from set (0): the table's current record.
void Command_119(CommandCall& call, sLONG selector) {
  VString name;
  sLONG table = 0;
  VDBTableContext* context = ReadTableAndName(call, name, &table);
  if (!context) return;
  sLONG record = CurrentRecordNumber(context);
  if (record < 0) return;
  RaiseSetError(call, SetRecordInNamedSet(GetCallLanguageContext(call), name, table, record, selector != 0));
}

// Set union (2), intersection (1) and difference (3): first, second, result.
void Command_120(CommandCall& call, sLONG selector) {
  VString first, second, result;
  GetTextParameter(call, 1, first);
  GetTextParameter(call, 2, second);
  GetTextParameter(call, 3, result);
  if (GetPendingLanguageErrorCode() != 0) return;
  RaiseSetError(call, CombineNamedSets(GetCallLanguageContext(call), selector, first, second, result));
}

// Records in set.
void Command_195(CommandCall& call, sLONG) {
  VString name = SetNameParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::sLONG8 count = 0;
  sWORD code = CountNamedSet(GetCallLanguageContext(call), name, &count);
  SetLongResult(call, code == 0 ? sLONG(count) : 0);
  RaiseSetError(call, code);
}

// Is in set: whether the current record of the set's table belongs to it.
void Command_273(CommandCall& call, sLONG) {
  VString name = SetNameParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetBooleanResult(call, false);
  nexa::VRefPtr<VNamedSet> set = GetNamedSet(GetCallLanguageContext(call), name);
  if (!set) return RaiseSetError(call, kSetErr_NoSuchSet);
  VDBTableContext* context = TableContextForNumber(call, set->GetTableNumber());
  sLONG record = context ? CurrentRecordNumber(context) : -1;
  SetBooleanResult(call, record >= 0 && set->ContainsRecord(record));
}

// Copy set: source, destination.
void Command_600(CommandCall& call, sLONG) {
  VString source, destination;
  GetTextParameter(call, 1, source);
  GetTextParameter(call, 2, destination);
  if (GetPendingLanguageErrorCode() != 0) return;
  RaiseSetError(call, CopyNamedSet(GetCallLanguageContext(call), source, destination));
}

// Save set: table, set name, document. The document is replaced whole or not at all.
void Command_184(CommandCall& call, sLONG) {
  VString name;
  sLONG table = 0;
  nexa::VFilePath path;
  if (!ReadSetDocumentParameters(call, name, &table, path)) return;
  nexa::VRefPtr<VNamedSet> set = GetNamedSet(GetCallLanguageContext(call), name);
  if (!set || set->GetTableNumber() != table) return;
  if (!nexa::VFolder(path.GetParent()).Exists()) return ReportDocumentError(call, kSaveSetMessage, kDocErrBadFolder, path);
  std::string bytes = EncodeSetDocument(*set);
  nexa::VFile file(path);
  nexa::VFileStream stream(file, nexa::FO_CREATE_IF_NOT_FOUND | nexa::FO_OVERWRITE | nexa::FO_REPLACE_ATOMICALLY);
  if (stream.OpenWriting() != nexa::VE_OK) return ReportDocumentError(call, kSaveSetMessage, kDocErrCannotCreate, path);
  bool written = stream.PutData(bytes.data(), bytes.size()) == nexa::VE_OK;
  written = stream.CloseWriting() == nexa::VE_OK && written;
  if (!written) return ReportDocumentError(call, kSaveSetMessage, kDocErrIO, path);
  SetOKVariable(call, true);
}

// Load set: table, set name, document.
void Command_185(CommandCall& call, sLONG) {
  VString name;
  sLONG table = 0;
  nexa::VFilePath path;
  if (!ReadSetDocumentParameters(call, name, &table, path)) return;
  nexa::VFile file(path);
  if (!file.Exists()) return;
  nexa::VRefPtr<nexa::CDBQzSet> set = nexa::CDBQzSet::New(table);
  std::string bytes;
  nexa::VFileStream stream(file, 0);
  sWORD code = stream.OpenReading() == nexa::VE_OK ? 0 : kDocErrIO;
  if (code == 0) {
    bytes.resize(size_t(stream.GetSize()));
    if (!bytes.empty() && stream.GetData(bytes.data(), bytes.size()) != nexa::VE_OK) code = kDocErrIO;
    stream.CloseReading();
  }
  sLONG record = -1;
  if (code == 0 && !set) code = kSetErr_Memory;
  if (code == 0) code = DecodeSetDocument(bytes, *set, &record);
  if (code != 0) return ReportDocumentError(call, kLoadSetMessage, code, path);
  RaiseSetError(call, StoreSetAsNamedSet(GetCallLanguageContext(call), name, table, set.Get(), record, -1));
  SetOKVariable(call, GetPendingLanguageErrorCode() == 0);
}
