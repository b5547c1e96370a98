#include "data/IE.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/base/taskuser.h"
#include "data/IE_Settings.h"
#include "database/TableProxyHelpers.h"
#include "database/VBQzTriggerManager.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSet.h"
#include "database/VQzDatabase.h"
#include "forms/FormRunEvents.h"
#include "forms/VFormContext.h"
#include "forms/objects/FormObjectEvents.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzDefinitions.h"
#include "platform/storex/DBQzErrors.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/QzLanguageHooks.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VTask.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/YieldHook.h"

using nexa::CharSet;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

// The named selection that keeps the table's selection while all records are exported.
const char kIESavedSelectionName[] = "dflknfdslkdfslkjslkgfnjfdnvruororpoiepeebibi";

// Files read whole into memory; larger ones are refused rather than exhausting it.
constexpr size_t kIEMaxInputBytes = size_t(1) << 31;
constexpr size_t kIEOutputChunk = 1 << 16;
// The 16-bit version word the exchange formats carry in their headers ("14.0.5").
constexpr uint16_t kIEVersionWord = 0x1405;
// The table proxy's trigger switch for loading (after insert, update and delete).
constexpr int kIE_LoadTrigger = 3;

std::string IEDelimiterBytes(const IE_Settings::Bytes4& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    out += char(b);
  }
  return out;
}

bool IEProcessIsStopping() {
  taskuser* record = GetCurrentTaskUser();
  return record && (record->IsEnded() || record->IsAbortRequested());
}

}  // namespace

VString IEListText(sLONG list, sLONG item, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, list, item) || text.IsEmpty()) text = VString(fallback);
  return text;
}

IE::IE(VDBLanguageContext* context, IE_Settings* settings)
    : fBufferStart(INT32_MAX), fLineEnding(settings && settings->IsImport() ? 0 : 2), fSettings(settings),
      fContext(context) {}

IE::~IE() {
  ReleaseConverters();
  DiscardOutput();
}

bool IE::IsFormNamed() const { return fSettings && fSettings->SupportsForm() && !fSettings->fFormName.IsEmpty(); }

void IE::CreateRunForm() {
  fFormContext.reset();
  if (!IsFormNamed()) return;
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  VDBQzTableProxy* table = GetTableProxy();
  if (!base || !table) return;
  fFormContext = LoadRunForm(base->GetDatabase(), fContext, table, fSettings->fFormName);
}

IE::SaveResult IE::SaveImportedRecord(VDBTableContext& table) {
  // The form's validation may still change the record before it is saved, or refuse it.
  if (fFormContext) {
    // Held so that another record loaded by the event cannot take its address.
    const nexa::VRefPtr<VDBRecord> imported(table.GetCurrentRecord());
    TakeRunFormRefusal(*fFormContext);
    RunFormPrintEvent(*fFormContext, kFormEventAccepted);
    const bool refused = TakeRunFormRefusal(*fFormContext);
    // An error left pending (the process aborting) also keeps it out. The legacy error word is
    // not read: a harmless call of the method may leave it set, with nothing to explain it.
    const bool failed = GetPendingLanguageErrorCode() != 0;
    if (refused || failed) {
      table.UnloadRecord(false);
      return failed ? kIE_NotSaved : kIE_Refused;
    }
    // The event loaded another record (a query, a move): saving now would store that one in the
    // imported one's place.
    if (table.GetCurrentRecord() != imported.Get()) {
      VString name;
      GetTableName(table.GetTableProxy(), name);
      VString text("The validation of an imported record loaded another record of ");
      text.AppendString(name).AppendCString(": the imported record was not saved");
      ReportImportExportError(kIEError_Described, 255, &text);
      return kIE_NotSaved;
    }
  }
  return table.SaveCurrentRecord(0) ? kIE_Saved : kIE_NotSaved;
}

VDBTableContext* IE::GetTableContext() const {
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  return base && fSettings && fSettings->GetTableNumber() > 0
             ? base->GetTableContextByNumber(fSettings->GetTableNumber(), true)
             : nullptr;
}

VDBQzTableProxy* IE::GetTableProxy() const {
  VDBTableContext* table = GetTableContext();
  return table ? table->GetTableProxy() : nullptr;
}

IE_FieldList& IE::GetColumns() {
  return fSettings->IsImport() ? fSettings->GetImportColumns() : fSettings->GetExportColumns();
}

IE_Field* IE::AddImportColumn(uint8_t kind, const VString& title, sWORD width) {
  return fSettings->AddImportColumn(kind, title, width);
}

// --- character sets ------------------------------------------------------------------------

void IE::ReleaseConverters() {
  if (fInputConverter) fInputConverter->Release();
  if (fOutputConverter) fOutputConverter->Release();
  fInputConverter = nullptr;
  fOutputConverter = nullptr;
}

CharSet IE::GetSettingsCharSet() const {
  if (!fSettings || fSettings->fEncoding.IsEmpty()) return nexa::VTC_UNKNOWN;
  return nexa::VTextConverters::Get()->GetCharSetFromName(fSettings->fEncoding);
}

void IE::PrepareCharSet() {
  ReleaseConverters();
  fCharSet = GetSettingsCharSet();
}

CharSet IE::GetCharSet() {
  if (fCharSet == nexa::VTC_UNKNOWN) PrepareCharSet();
  // No set named: the native code page.
  return fCharSet == nexa::VTC_UNKNOWN ? nexa::VTC_WINDOWS_1252 : fCharSet;
}

int IE::GetCharUnitWidth() {
  switch (GetCharSet()) {
    case nexa::VTC_UTF_16_BIGENDIAN:
    case nexa::VTC_UTF_16_SMALLENDIAN: return 2;
    case nexa::VTC_UTF_32_BIGENDIAN:
    case nexa::VTC_UTF_32_SMALLENDIAN:
    case nexa::VTC_UCS_4_BIGENDIAN:
    case nexa::VTC_UCS_4_SMALLENDIAN: return 4;
    default: return 1;
  }
}

void IE::AppendCharUnit(std::string& out, uLONG code) {
  CharSet set = GetCharSet();
  int width = GetCharUnitWidth();
  bool big = set == nexa::VTC_UTF_16_BIGENDIAN || set == nexa::VTC_UTF_32_BIGENDIAN || set == nexa::VTC_UCS_4_BIGENDIAN;
  for (int i = 0; i < width; ++i) {
    int shift = big ? 8 * (width - 1 - i) : 8 * i;
    out += char((code >> shift) & 0xFF);
  }
}

bool IE::EncodeText(const VString& text, std::string& out, bool written) {
  out.clear();
  if (text.IsEmpty()) return true;
  // UTF-8 without the converter, whose call and buffer cost more than a short value.
  if (GetCharSet() == nexa::VTC_UTF_8) {
    out = text.ToUTF8();
    return true;
  }
  if (!fOutputConverter) fOutputConverter = nexa::VTextConverters::Get()->RetainFromUnicodeConverter(GetCharSet());
  if (!fOutputConverter) return false;
  void* block = nullptr;
  nexa::VSize size = 0;
  sLONG substituted = 0;
  if (!fOutputConverter->ConvertRealloc(text.GetCPointer(), text.GetLength(), block, size, 0, &substituted))
    return false;
  out.assign(static_cast<const char*>(block), size);
  nexa::VMemory::Free(block);
  if (written && substituted > 0) {
    if (fUnencoded == 0) {
      fFirstUnencoded = text;
      fFirstUnencodedRecord = fWritingRecord;
    }
    fUnencoded += substituted;
  }
  return true;
}

bool IE::ReportUnencoded() {
  if (fUnencoded == 0) return true;
  VString text;
  text.AppendLong8(fUnencoded).AppendCString(fUnencoded == 1 ? " character is not in " : " characters are not in ");
  VString set = fSettings->fEncoding;
  if (set.IsEmpty()) nexa::VTextConverters::Get()->GetNameFromCharSet(GetCharSet(), set);
  text.AppendString(set).AppendCString(" and ").AppendCString(fUnencoded == 1 ? "was" : "were");
  text.AppendCString(" written as \"?\", the first in \"").AppendString(fFirstUnencoded).AppendCString("\"");
  if (fFirstUnencodedRecord > 0)
    text.AppendCString(" of record ").AppendLong(fFirstUnencodedRecord);
  else
    text.AppendCString(" of the column names");
  text.AppendCString(" (an encoding such as UTF-8 keeps every character)");
  fUnencoded = 0;
  fFirstUnencoded.Clear();
  ReportImportExportError(kIEError_Described, 255, &text);
  return false;
}

namespace {

// UTF-8 to UTF-16; each byte that starts no well-formed sequence (a stray continuation, a cut or
// overlong sequence, a surrogate's or a code past U+10FFFF) becomes one U+FFFD. The count of those.
size_t DecodeUTF8Replacing(const uint8_t* in, size_t length, VString& out) {
  UniChar* to = out.GetCPointerForWrite(sLONG(length));
  if (!to) return 0;
  size_t invalid = 0;
  UniChar* start = to;
  const uint8_t* end = in + length;
  while (in < end) {
    const uint8_t b = *in;
    if (b < 0x80) {
      *to++ = b;
      ++in;
      continue;
    }
    uLONG code = 0;
    size_t need = 0;
    uLONG least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      code = b & 0x1F, need = 1, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      code = b & 0x0F, need = 2, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code = b & 0x07, need = 3, least = 0x10000;
    }
    size_t got = 0;
    if (need > 0 && size_t(end - in) > need) {
      for (got = 0; got < need && (in[1 + got] & 0xC0) == 0x80; ++got) code = code << 6 | (in[1 + got] & 0x3F);
    } else if (need > 0) {
      for (got = 0; got < need && in + 1 + got < end && (in[1 + got] & 0xC0) == 0x80; ++got)
        code = code << 6 | (in[1 + got] & 0x3F);
    }
    if (need == 0 || got < need || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      *to++ = 0xFFFD;
      ++invalid;
      ++in;
      continue;
    }
    in += 1 + need;
    if (code >= 0x10000) {
      code -= 0x10000;
      *to++ = UniChar(0xD800 + (code >> 10));
      *to++ = UniChar(0xDC00 + (code & 0x3FF));
    } else {
      *to++ = UniChar(code);
    }
  }
  out.Validate(sLONG(to - start));
  return invalid;
}

}  // namespace

void IE::DecodeText(const void* bytes, size_t length, VString& out, size_t at) {
  out.Clear();
  if (length == 0) return;
  if (GetCharSet() == nexa::VTC_UTF_8) {
    const size_t invalid = DecodeUTF8Replacing(static_cast<const uint8_t*>(bytes), length, out);
    if (invalid > 0) {
      if (fInvalidBytes == 0) {
        const char* from = static_cast<const char*>(bytes);
        fFirstInvalidAt = at != SIZE_MAX ? at
                          : from >= fInput.data() && from < fInput.data() + fInput.size() ? size_t(from - fInput.data())
                                                                                           : SIZE_MAX;
      }
      fInvalidBytes += sLONG8(invalid);
    }
    return;
  }
  if (!fInputConverter) fInputConverter = nexa::VTextConverters::Get()->RetainToUnicodeConverter(GetCharSet());
  if (!fInputConverter) return;
  nexa::VSize consumed = 0;
  fInputConverter->ConvertString(bytes, length, &consumed, out);
}

bool IE::CheckCharSet() {
  if (!fSettings || fSettings->fEncoding.IsEmpty() || GetSettingsCharSet() != nexa::VTC_UNKNOWN) return true;
  VString text("The character set \"");
  text.AppendString(fSettings->fEncoding).AppendCString("\" is not known: nothing was ");
  text.AppendCString(fSettings->IsImport() ? "imported" : "exported");
  ReportImportExportError(kIEError_Described, 255, &text);
  return false;
}

sLONG IE::LineOfPosition(size_t at) const {
  const char end = fLineEnding == 1 ? '\r' : '\n';
  const size_t stop = std::min(at, fInput.size());
  return sLONG(std::count(fInput.begin(), fInput.begin() + sLONG8(stop), end)) + 1;
}

void IE::NoteRefusedValue(sLONG row, const VString& field, const VString& text, const char* what) {
  if (fPreview) return;
  // Refusals of several kinds are counted together.
  if (fRefusedValues++ > 0) {
    if (fRefusedWhat != what) fRefusedWhat = "values";
    return;
  }
  fRefusedWhat = what;
  fFirstRefused = VString("\"");
  fFirstRefused.AppendString(text).AppendCString("\" in record ");
  fFirstRefused.AppendLong(sLONG(fBufferStart) + row + 1);
  fFirstRefused.AppendCString(", field ").AppendString(field);
}

bool IE::ReportReadChanges() {
  bool whole = true;
  if (fInvalidBytes > 0) {
    VString text;
    text.AppendLong8(fInvalidBytes);
    text.AppendCString(fInvalidBytes == 1 ? " byte" : " bytes");
    text.AppendCString(" of the file are not ").AppendString(fSettings->fEncoding.IsEmpty() ? VString("UTF-8") : fSettings->fEncoding);
    text.AppendCString(" and were read as U+FFFD");
    if (fFirstInvalidAt != SIZE_MAX) {
      text.AppendCString(", the first on line ");
      text.AppendLong(LineOfPosition(fFirstInvalidAt));
    }
    ReportImportExportError(kIEError_Described, 255, &text);
    whole = false;
  }
  if (fRefusedValues > 0) {
    VString text;
    text.AppendLong(fRefusedValues);
    text.AppendCString(" ").AppendCString(fRefusedWhat.c_str());
    text.AppendCString(" could not be read and were imported empty, the first ").AppendString(fFirstRefused);
    ReportImportExportError(kIEError_Described, 255, &text);
    whole = false;
  }
  fInvalidBytes = 0;
  fFirstInvalidAt = SIZE_MAX;
  fRefusedValues = 0;
  return whole;
}

// --- input ---------------------------------------------------------------------------------

bool IE::OpenInputStream() {
  if (fInputOpen) return true;
  std::string path = fSettings->GetFilePathUTF8();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size_t(size) > kIEMaxInputBytes) return false;
  in.seekg(0);
  fInput.resize(size_t(size));
  if (size > 0 && !in.read(fInput.data(), size)) return false;
  fInputPos = 0;
  fInputOpen = true;
  return true;
}

bool IE::SetPos(sLONG8 position) {
  if (position < 0 || size_t(position) > fInput.size()) return true;
  fInputPos = size_t(position);
  return false;
}

void IE::DetectLineEnding() {
  // A first line of any length: stopping short took an LF file for one record.
  size_t end = fInput.size();
  fLineEnding = 2;
  for (size_t i = fInputPos; i < end; ++i) {
    if (fInput[i] == '\r') {
      fLineEnding = i + 1 >= fInput.size() || fInput[i + 1] == '\n' ? 2 : 1;
      return;
    }
    if (fInput[i] == '\n') {
      fLineEnding = 3;
      return;
    }
  }
}

bool IE::ReadCharUnit(uLONG* outCode, int* outWidth) {
  int width = GetCharUnitWidth();
  *outWidth = width;
  if (BytesLeft() < size_t(width)) {
    fInputPos = fInput.size();
    return false;
  }
  CharSet set = GetCharSet();
  bool big = set == nexa::VTC_UTF_16_BIGENDIAN || set == nexa::VTC_UTF_32_BIGENDIAN || set == nexa::VTC_UCS_4_BIGENDIAN;
  uLONG code = 0;
  for (int i = 0; i < width; ++i) {
    uLONG b = uint8_t(fInput[fInputPos + size_t(i)]);
    code |= big ? b << (8 * (width - 1 - i)) : b << (8 * i);
  }
  fInputPos += size_t(width);
  *outCode = code;
  return true;
}

void IE::SkipLineFeed() {
  size_t at = fInputPos;
  uLONG code = 0;
  int width = 0;
  if (!ReadCharUnit(&code, &width) || code != '\n') fInputPos = at;
}

namespace {

// Matches a delimiter unit by unit; a unit that breaks a partial match restarts it without
// being tried as the delimiter's first unit.
struct IEDelimiterMatcher {
  const std::string& delimiter;
  size_t matched = 0;
  bool Feed(uLONG code) {
    if (delimiter.empty()) return false;
    if (uLONG(uint8_t(delimiter[matched])) == code) {
      if (++matched == delimiter.size()) {
        matched = 0;
        return true;
      }
      return false;
    }
    if (matched > 0) {
      matched = 0;
      return false;
    }
    return false;
  }
};

}  // namespace

bool IE::ScanToDelimiter(sLONG8* outStart, sLONG* outLength, sLONG* outUnits, int* outEndCode, sLONG maximum,
                         const std::string& fieldDelimiter, const std::string& recordDelimiter) {
  IEDelimiterMatcher field{fieldDelimiter};
  IEDelimiterMatcher record{recordDelimiter};
  if (outStart) *outStart = GetPos();
  sLONG length = 0;
  sLONG units = 0;
  sLONG pendingField = 0;
  sLONG pendingRecord = 0;
  for (;;) {
    uLONG code = 0;
    int width = 0;
    if (!ReadCharUnit(&code, &width)) {
      if (outLength) *outLength = length;
      if (outUnits) *outUnits = units;
      return false;
    }
    bool fieldEnd = field.Feed(code);
    bool recordEnd = record.Feed(code);
    pendingField = sLONG(field.matched);
    pendingRecord = sLONG(record.matched);
    if (fieldEnd || recordEnd) {
      sLONG delimiterUnits = sLONG(fieldEnd ? fieldDelimiter.size() : recordDelimiter.size()) - 1;
      units -= delimiterUnits;
      length -= delimiterUnits * width;
      if (code == '\r') SkipLineFeed();
      *outEndCode = recordEnd ? 1 : 0;
      if (outLength) *outLength = length;
      if (outUnits) *outUnits = units;
      return true;
    }
    (void)pendingField;
    (void)pendingRecord;
    if (code != '\n') {
      length += width;
      ++units;
    }
    if (maximum > 0 && units >= maximum) {
      *outEndCode = 2;
      if (outLength) *outLength = length;
      if (outUnits) *outUnits = units;
      return true;
    }
  }
}

bool IE::ReadDelimitedField(VString& out, int* outEndCode, sLONG maximum, const std::string& fieldDelimiter,
                            const std::string& recordDelimiter) {
  if (maximum == 0) {
    out.Clear();
    *outEndCode = 2;
    return true;
  }
  return ReadFieldUnits(out, outEndCode, maximum, fieldDelimiter, recordDelimiter, false);
}

bool IE::ReadPaddedField(VString& out, int* outEndCode, sLONG maximum, const std::string& fieldDelimiter,
                         const std::string& recordDelimiter) {
  return ReadFieldUnits(out, outEndCode, maximum, fieldDelimiter, recordDelimiter, true);
}

bool IE::ReadByteField(VString& out, int* outEndCode, sLONG maximum, int fieldByte, int recordByte, int recordSecond) {
  const char* data = fInput.data();
  const size_t size = fInput.size();
  size_t at = fInputPos, start = at;
  // Line feeds are dropped (a CR LF record end is matched on its CR); the rare field that holds
  // one is gathered in pieces.
  std::string joined;
  bool pieces = false;
  sLONG units = 0;
  const auto finish = [&](size_t end, size_t next, int code) {
    fInputPos = next;
    if (pieces) {
      joined.append(data + start, end - start);
      DecodeText(joined.data(), joined.size(), out, start);
    } else {
      DecodeText(data + start, end - start, out, start);
    }
    *outEndCode = code;
  };
  const sLONG limit = maximum > 0 ? maximum : INT32_MAX;
  // A record delimiter of two bytes matches as the delimiters' matcher does: a byte that breaks
  // the match after its first is not tried as a new start.
  bool matched = false;
  for (;;) {
    if (at >= size) {
      finish(size, size, 1);
      return false;
    }
    const int c = uint8_t(data[at]);
    bool recordEnd = false;
    if (recordSecond < 0) {
      recordEnd = c == recordByte;
    } else if (matched) {
      matched = false;
      recordEnd = c == recordSecond;
    } else {
      matched = c == recordByte;
    }
    if (recordEnd || c == fieldByte) {
      // The first byte of a delimiter of two was kept as the field's; it is not.
      finish(recordEnd && recordSecond >= 0 ? at - 1 : at, at + 1, recordEnd ? 1 : 0);
      if (c == '\r') SkipLineFeed();
      return true;
    }
    if (c == '\n') {
      if (!pieces) joined.clear();
      pieces = true;
      joined.append(data + start, at - start);
      start = ++at;
      continue;
    }
    ++at;
    if (++units >= limit) {
      finish(at, at, 2);
      return true;
    }
  }
}

bool IE::ReadFieldUnits(VString& out, int* outEndCode, sLONG maximum, const std::string& fieldDelimiter,
                        const std::string& recordDelimiter, bool padded) {
  // A record delimiter of two bytes whose first is no line feed (CR LF): its first byte is then
  // the one kept just before the second.
  const bool twoBytes = recordDelimiter.size() == 2 && recordDelimiter[0] != '\n';
  if (!padded && fieldDelimiter.size() <= 1 && (recordDelimiter.size() == 1 || twoBytes) && GetCharUnitWidth() == 1) {
    // The joined pieces' first byte is where the field starts.
    return ReadByteField(out, outEndCode, maximum, fieldDelimiter.empty() ? -1 : uint8_t(fieldDelimiter[0]),
                         uint8_t(recordDelimiter[0]), twoBytes ? uint8_t(recordDelimiter[1]) : -1);
  }
  out.Clear();
  const size_t fieldStart = fInputPos;
  IEDelimiterMatcher field{fieldDelimiter};
  IEDelimiterMatcher record{recordDelimiter};
  uLONG pad = fSettings->fAlphaPadding[0];
  std::string bytes;
  sLONG units = 0;
  uLONG previous = ~uLONG(0);
  for (;;) {
    uLONG code = 0;
    int width = 0;
    size_t before = fInputPos;
    if (!ReadCharUnit(&code, &width)) {
      DecodeText(bytes.data(), bytes.size(), out, fieldStart);
      *outEndCode = 1;
      return false;
    }
    bool fieldEnd = field.Feed(code);
    bool recordEnd = record.Feed(code);
    if (code != '\n') {
      bytes.append(fInput, before, size_t(width));
      ++units;
    }
    if (fieldEnd || recordEnd) {
      // The delimiter's units were kept as they came, line feeds excepted.
      const std::string& matched = fieldEnd ? fieldDelimiter : recordDelimiter;
      size_t cut = size_t(std::count_if(matched.begin(), matched.end(), [](char c) { return c != '\n'; })) * size_t(width);
      bytes.resize(bytes.size() >= cut ? bytes.size() - cut : 0);
      if (code == '\r') SkipLineFeed();
      DecodeText(bytes.data(), bytes.size(), out, fieldStart);
      *outEndCode = recordEnd ? 1 : 0;
      return true;
    }
    if (padded && code == pad && previous == pad) {
      // The padding that follows belongs to the field; the first other unit is given back.
      while (maximum <= 0 || units < maximum) {
        size_t at = fInputPos;
        if (!ReadCharUnit(&code, &width)) break;
        if (code != pad) {
          fInputPos = at;
          break;
        }
        bytes.append(fInput, at, size_t(width));
        ++units;
      }
      DecodeText(bytes.data(), bytes.size(), out, fieldStart);
      *outEndCode = 0;
      return true;
    }
    previous = code;
    if (maximum > 0 && units >= maximum) {
      DecodeText(bytes.data(), bytes.size(), out, fieldStart);
      *outEndCode = 2;
      return true;
    }
  }
}

bool IE::ReadLine(VString& out) {
  out.Clear();
  if (AtEnd()) return false;
  size_t start = fInputPos;
  size_t end = start;
  while (end < fInput.size() && fInput[end] != '\r' && fInput[end] != '\n') ++end;
  fInputPos = end;
  if (fInputPos < fInput.size()) {
    if (fInput[fInputPos] == '\r' && fInputPos + 1 < fInput.size() && fInput[fInputPos + 1] == '\n') ++fInputPos;
    ++fInputPos;
  }
  DecodeText(fInput.data() + start, end - start, out);
  return true;
}

bool IE::ReadQuotedLine(VString& out) {
  if (!ReadLine(out)) return false;
  std::string s = out.ToUTF8();
  if (s.size() > 1) {
    if (s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  std::string unquoted;
  for (size_t i = 0; i < s.size(); ++i) {
    unquoted += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  out = VString(unquoted);
  return true;
}

bool IE::ReadBytes(void* out, size_t length) {
  if (BytesLeft() < length) {
    fInputPos = fInput.size();
    return false;
  }
  if (length) std::memcpy(out, fInput.data() + fInputPos, length);
  fInputPos += length;
  return true;
}

bool IE::ReadString(size_t length, VString& out) {
  out.Clear();
  if (BytesLeft() < length) {
    fInputPos = fInput.size();
    return false;
  }
  DecodeText(fInput.data() + fInputPos, length, out);
  fInputPos += length;
  return true;
}

bool IE::ReadFixedString(VString& out, size_t length) {
  out.Clear();
  if (BytesLeft() < length) {
    fInputPos = fInput.size();
    return false;
  }
  size_t used = length;
  while (used > 0 && (fInput[fInputPos + used - 1] == ' ' || fInput[fInputPos + used - 1] == '\0')) --used;
  DecodeText(fInput.data() + fInputPos, used, out);
  fInputPos += length;
  return true;
}

// --- output --------------------------------------------------------------------------------

bool IE::CreateOutput(const std::string& path) {
  DiscardOutput();
  fOutputPath = path;
  // Written beside the target and moved over it at the end, so a crash leaves the old file.
  fOutputTempPath = path + ".qzpart" + std::to_string(::getpid());
  fOutput = std::fopen(fOutputTempPath.c_str(), "wb");
  fOutputBuffer.clear();
  fOutputFlushed = 0;
  fOutputPos = 0;
  fOutputErrno = fOutput ? 0 : errno;
  fWriteFailed = fOutput == nullptr;
  return fOutput != nullptr;
}

bool IE::FlushOutput() {
  if (!fOutput) return false;
  if (!fOutputBuffer.empty()) {
    if (std::fwrite(fOutputBuffer.data(), 1, fOutputBuffer.size(), fOutput) != fOutputBuffer.size()) NoteOutputFailure();
    fOutputFlushed += sLONG8(fOutputBuffer.size());
    fOutputBuffer.clear();
  }
  return !fWriteFailed;
}

void IE::NoteOutputFailure() {
  if (!fWriteFailed || !fOutputErrno) fOutputErrno = errno;
  fWriteFailed = true;
}

VString IE::OutputFailureText() const {
  VString text = fSettings->GetFilePath();
  if (fOutputErrno) text.AppendCString(": ").AppendCString(std::strerror(fOutputErrno));
  return text;
}

bool IE::CloseOutput() {
  if (!fOutput) return false;
  FlushOutput();
  if (std::fflush(fOutput) != 0 || ::fsync(::fileno(fOutput)) != 0) NoteOutputFailure();
  if (std::fclose(fOutput) != 0) NoteOutputFailure();
  fOutput = nullptr;
  if (!fWriteFailed && std::rename(fOutputTempPath.c_str(), fOutputPath.c_str()) != 0) NoteOutputFailure();
  if (fWriteFailed) std::remove(fOutputTempPath.c_str());
  fOutputTempPath.clear();
  return !fWriteFailed;
}

void IE::DiscardOutput() {
  if (fOutput) {
    std::fclose(fOutput);
    fOutput = nullptr;
  }
  if (!fOutputTempPath.empty()) std::remove(fOutputTempPath.c_str());
  fOutputTempPath.clear();
}

bool IE::WriteBytes(const void* bytes, size_t length) {
  if (!fOutput) return false;
  fOutputBuffer.append(static_cast<const char*>(bytes), length);
  fOutputPos += sLONG8(length);
  if (fOutputBuffer.size() >= kIEOutputChunk) return FlushOutput();
  return !fWriteFailed;
}

bool IE::PatchOutput(sLONG8 position, const void* bytes, size_t length) {
  if (!fOutput || position < 0) return false;
  const char* source = static_cast<const char*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    sLONG8 at = position + sLONG8(i);
    if (at >= fOutputFlushed) {
      size_t inBuffer = size_t(at - fOutputFlushed);
      if (inBuffer >= fOutputBuffer.size()) return false;
      fOutputBuffer[inBuffer] = source[i];
    } else {
      long back = std::ftell(fOutput);
      if (std::fseek(fOutput, long(at), SEEK_SET) != 0 || std::fputc(uint8_t(source[i]), fOutput) == EOF) {
        fWriteFailed = true;
      }
      std::fseek(fOutput, back, SEEK_SET);
    }
  }
  return !fWriteFailed;
}

bool IE::WriteText(const VString& text) {
  std::string bytes;
  if (!EncodeText(text, bytes)) return false;
  return WriteBytes(bytes.data(), bytes.size());
}

bool IE::WriteFixedString(const VString& text, size_t length, uint8_t padByte) {
  std::string bytes;
  if (!EncodeText(text, bytes)) return false;
  bytes.resize(length, char(padByte));
  return WriteBytes(bytes.data(), bytes.size());
}

bool IE::WriteEndOfLine() {
  uint8_t mode = fSettings->fPlatform != 0 ? fSettings->fPlatform : fLineEnding;
  switch (mode) {
    case 1: return WriteBytes("\r", 1);
    case 2: return WriteBytes("\r\n", 2);
    case 3: return WriteBytes("\n", 1);
    default: return true;
  }
}

bool IE::WriteFieldSeparator() { return WriteBytes("\t", 1); }

std::string IE::GetFieldDelimiter() const { return IEDelimiterBytes(fSettings->fFieldDelimiter); }

std::string IE::GetRecordDelimiter() const {
  if (fSettings->fPlatform != 0) return IEDelimiterBytes(fSettings->fRecordDelimiter);
  switch (fLineEnding) {
    case 1: return "\r";
    case 3: return "\n";
    default: return "\r\n";
  }
}

std::string IE::GetEndDelimiter() const { return IEDelimiterBytes(fSettings->fEndDelimiter); }

// --- helpers -------------------------------------------------------------------------------

uint8_t IE::GuessValueType(const VString& text) const {
  std::string s = text.ToUTF8();
  if (s.empty()) return 0;
  // Real: only digits, signs, marks, spaces and the numeric padding, and from the character
  // before the last back over digits either all digits or a decimal mark.
  char pad = char(fSettings ? fSettings->fNumericPadding[0] : ' ');
  bool numeric = true;
  for (char c : s) {
    if (!(std::isdigit(uint8_t(c)) || c == '-' || c == ',' || c == '.' || c == ' ' || c == pad)) {
      numeric = false;
      break;
    }
  }
  if (numeric && s.size() >= 2) {
    size_t i = s.size() - 2;
    for (;;) {
      char c = s[i];
      if (c == '.' || c == ',') return 1;
      if (!std::isdigit(uint8_t(c))) break;
      if (i == 0) return 1;
      --i;
    }
  }
  if (IsTrueWord(text) || text.BeginsWith(VString("True")) || text.BeginsWith(VString("False"))) return 6;
  sLONG seconds = 0;
  if (ParseTimeString(text, seconds) && seconds != 0) {
    for (sLONG format = 0; format <= 5; ++format) {
      VString back;
      FormatTimeSeconds(seconds, format, back);
      if (back.EqualToString(text, false)) return 11;
    }
  }
  DateRecord date{0, 0, 0};
  if (ParseDateString(text, date) && date.day > 0 && date.month > 0 && date.year > 0) {
    DateRecord normalised{0, 0, 0};
    DaysToDate(DateToDays(date), normalised);
    if (EqualDates(normalised, date)) return 4;
  }
  return 0;
}

void IE::GetVersionText(VString& out) {
  char text[16];
  uint16_t version = kIEVersionWord;
  std::snprintf(text, sizeof text, "Qz %02X.%X.%X", version >> 8, (version >> 4) & 0xF, version & 0xF);
  out = VString(text);
}

void IE::ReportImportExportError(int kind, nexa::VError toolboxError, const VString* text) {
  fErrorRaised = true;
  sWORD code = 255;
  sLONG item = 0;
  switch (toolboxError) {
    case 600: code = 213; break;
    case 607: code = 212; break;
    case 658: code = 222; break;
    default: break;
  }
  switch (kind) {
    case kIEError_Create: item = 4; break;
    case kIEError_Missing: item = 3; break;
    case kIEError_SettingsFile: item = 2; break;
    case kIEError_SettingsVersion: item = 5; break;
    case kIEError_NoRecordEnd: item = 6; break;
    case kIEError_CompiledTable: item = 7; break;
    case kIEError_Value: item = 8; break;
    case 17:
      code = -48;
      item = 4;
      break;
    default: break;
  }
  calcblock* block = GetCurrentCalcblock();
  VString detail = text ? *text : VString();
  if (item > 0) {
    ReportListErrorWithDetail(block, code, 441, item, detail);
  } else if (kind == kIEError_Described) {
    // The text is the error's own: its description, as an error method and the error stack read it.
    ReportError(block, new VErrorQz_generic(code, VString(), detail, VString()), false);
  } else {
    ReportErrorWithAction(block, code, detail);
  }
}

// --- drivers ---------------------------------------------------------------------------------

void IE::EmptyBuffer() {
  fBufferStart = INT32_MAX;
  fNextRecord = 0;
}

sWORD IE::OpenImportFile() {
  fDataStart = 0;
  return 0;
}

sWORD IE::AnalyseImportFile() {
  EmptyBuffer();
  return 0;
}

void IE::ComputeBlockMode() {
  fBlockMode = false;
}

sWORD IE::PrepareRun() {
  if (fSettings->IsImport()) {
    SetPos(fDataStart);
  } else if (VDBTableContext* table = GetTableContext()) {
    fTableRecordCount = table->CountRecordsInTable();
    fRecordCount = fSettings->fAllRecords ? fTableRecordCount : table->GetSelectionCount();
  } else {
    fRecordCount = 0;
  }
  EmptyBuffer();
  return 0;
}

sWORD IE::SeekRecord(sLONG n) {
  sWORD code = 0;
  if (n < fNextRecord || n == 0) {
    SetPos(fDataStart);
    fNextRecord = 0;
  }
  while (fNextRecord < n && (code = SkipRecord()) == 0) {
  }
  return code;
}

sWORD IE::FillExportBuffer(sLONG first, sLONG count) {
  if (first >= fBufferStart && sLONG8(fBufferStart) + GetBufferSize() >= sLONG8(first) + count) return 0;
  fNextRecord = fBufferStart = first;
  for (auto& column : fSettings->GetExportColumns()) column->ClearCell();
  // When no method runs as the records load (no form, no trigger on loading), a buffer's records
  // are read in one read transaction: the file's read lock is taken once, not once a record.
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  nexa::CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
  VDBQzTableProxy* proxy = GetTableProxy();
  bool reading = false;
  if (engine && proxy && !fFormContext && !proxy->HasTrigger(kIE_LoadTrigger)) engine->BeginReadRun(reading);
  sWORD code = 0;
  for (sLONG i = 0; i < GetBufferSize() && code == 0; ++i) code = ExportNextRecord();
  if (engine) engine->EndReadRun(reading);
  return code;
}

sWORD IE::ExportNextRecord() {
  if (fNextRecord >= GetRecordCountMagnitude()) return kIE_EndOfData;
  VDBTableContext* table = GetTableContext();
  if (!table || !table->GotoSelectedRecord(fNextRecord, kLoad_ReadOnly)) {
    ++fNextRecord;
    return 0;
  }
  if (fFormContext) RunFormPrintEvent(*fFormContext, kFormEventLoad);
  for (auto& column : fSettings->GetExportColumns()) column->LoadValue(fNextRecord - fBufferStart);
  table->UnloadRecord(true);
  ++fNextRecord;
  return 0;
}

void IE::SaveSelection() {
  CopyNamedSelection(fContext, VString(kIESavedSelectionName), fSettings->GetTableNumber());
  if (VDBTableContext* table = GetTableContext()) table->SelectAllRecords(0);
  fSelectionSaved = true;
}

void IE::RestoreSelection() {
  if (!fSelectionSaved) return;
  UseNamedSelection(fContext, VString(kIESavedSelectionName), false);
  fSelectionSaved = false;
}

bool IE::OpenExportOutput() {
  std::string path = fSettings->GetFilePathUTF8();
  if (!path.empty() && CreateOutput(path)) return true;
  if (path.empty()) fOutputErrno = 0;
  VString text = OutputFailureText();
  ReportImportExportError(kIEError_Create, fOutputErrno == EACCES ? 600 : 255, &text);
  return false;
}

bool IE::CloseExportOutput() {
  if (CloseOutput()) return true;
  VString text = OutputFailureText();
  ReportImportExportError(kIEError_Create, 255, &text);
  return false;
}

bool IE::DeleteReplacedRecords(VDBTableContext& table) {
  // With nothing to run for each old record, the table is emptied at once (record by record, the
  // deletion took as long as the import); with a trigger or an integrity rule, or records another
  // process holds, one by one, those kept said.
  VDBQzTableProxy* proxy = table.GetTableProxy();
  const nexa::VRefPtr<nexa::CDBQzTable> engineTable = proxy ? proxy->RetainEngineTable() : nullptr;
  if (engineTable && !engineTable->DeletesRecordByRecord() && table.DeleteAllRecords()) {
    // As a deletion of the selection leaves it: no record held.
    if (nexa::VRefPtr<VNamedSet> locked = FindNamedSet(fContext, kSetKind_Process, VString("LockedSet"))) locked->ClearRecords();
    return true;
  }
  table.SelectAllRecords(0);
  return DeleteSelectionReportingLeft(table);
}

// A replace that kept old records beside the new ones did less than asked: it says how many,
// why (held by another process, or refused by the table's trigger, whose refusal is on the error
// stack) and where they are.
bool IE::DeleteSelectionReportingLeft(VDBTableContext& table) {
  const nexa::VErrorContext* before = nexa::VTask::GetCurrent()->GetErrorContext(false);
  const sLONG mark = before ? before->GetErrorCount() : 0;
  table.DeleteSelection(fContext);
  nexa::VRefPtr<VNamedSet> locked = FindNamedSet(fContext, kSetKind_Process, VString("LockedSet"));
  const sLONG8 left = locked ? locked->CountRecords() : 0;
  if (left <= 0) return true;
  sLONG8 refused = 0;
  sLONG answer = 0;
  if (const nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false)) {
    for (sLONG i = errors == before ? mark : 0; i < errors->GetErrorCount(); ++i) {
      const auto* refusal = dynamic_cast<const VTriggerRefusal*>(errors->GetErrorAt(i));
      if (!refusal || !refusal->IsDeletion()) continue;
      if (refused++ == 0) answer = refusal->GetAnswer();
    }
  }
  refused = std::min(refused, left);
  VString name;
  GetTableName(table.GetTableProxy(), name);
  VString text;
  text.AppendLong8(left).AppendCString(left == 1 ? " record of [" : " records of [").AppendString(name);
  if (refused == 0) {
    text.AppendCString("] held by another process could not be replaced: they are in LockedSet");
  } else {
    text.AppendCString("] could not be replaced: the table's trigger refused to delete ");
    if (refused == left)
      text.AppendCString(left == 1 ? "it" : "them");
    else
      text.AppendLong8(refused);
    text.AppendCString(" (answering ").AppendLong(answer).AppendCString(")");
    if (refused < left) text.AppendCString(" and ").AppendLong8(left - refused).AppendCString(" are held by another process");
    text.AppendCString(left == 1 ? "; it is in LockedSet" : "; they are in LockedSet");
  }
  ReportImportExportError(kIEError_Described, 255, &text);
  return false;
}

bool IE::Export() {
  PrepareCharSet();
  fErrorRaised = false;
  if (!CheckCharSet()) return false;
  if (!OpenExportOutput()) return false;
  VString title = IEListText(440, 5, "Exporting");
  title.AppendCString(" ").AppendString(IEListText(431, GetFormatCode() + 1, ""));
  nexa::StProgressActivity progress(title);
  if (fSettings->fAllRecords) SaveSelection();
  CreateRunForm();
  fPreview = false;
  PrepareRun();
  ComputeBlockMode();
  FillExportBuffer(0, GetBufferSize());
  fUnencoded = 0;
  fWritingRecord = 0;
  WriteHeader();
  for (sLONG i = 0; i < GetRecordCountMagnitude(); ++i) {
    if (i >= sLONG8(fBufferStart) + GetBufferSize()) FillExportBuffer(i, GetBufferSize());
    fWritingRecord = i + 1;
    WriteRecord(i - fBufferStart);
    if (fWriteFailed) break;
    YieldToOtherProcessesIfDue();
    if (nexa::VProgressManager::IsUserAborted(progress.GetActivity()) || IEProcessIsStopping()) break;
  }
  fWritingRecord = 0;
  WriteTrailer();
  bool written = CloseExportOutput();
  ReportUnencoded();
  fPreview = true;
  fFormContext.reset();
  for (auto& column : fSettings->GetExportColumns()) column->ClearCell();
  RestoreSelection();
  bool ok = written && !fErrorRaised;
  fErrorRaised = false;
  fCharSet = nexa::VTC_UNKNOWN;
  return ok;
}

sWORD IE::FillImportBuffer(sLONG first, sLONG count) {
  if (first >= fBufferStart && sLONG8(fBufferStart) + GetBufferSize() >= sLONG8(first) + count) return 0;
  if (fRecordCount > 0 && first >= fRecordCount) return kIE_EndOfData;
  SeekRecord(first);
  fBufferStart = fNextRecord;
  for (auto& column : fSettings->GetImportColumns()) column->ClearCell();
  sWORD code = 0;
  sLONG rows = 0;
  for (sLONG i = 0; i < GetBufferSize(); ++i) {
    code = ReadRecord();
    if (code != 0) break;
    ++rows;
  }
  for (auto& column : fSettings->GetImportColumns()) column->SetRowCount(rows);
  fRowsBuffered = rows;
  fImportFills.push_back(rows);
  return code;
}

bool IE::StoreImportRecord(sLONG n) {
  sLONG row = n - fBufferStart;
  VDBTableContext* table = GetTableContext();
  if (!table) return false;
  table->CreateRecord(0);
  SetPendingLanguageErrorCode(0);
  for (auto& column : fSettings->GetImportColumns()) {
    const IE_Item* item = column->GetItem();
    if (!item) continue;
    const ValueCell* value = column->GetValueAt(row);
    if (value->type == VT_UNDEFINED) continue;
    if (item->NamesField()) {
      VDBBaseContext* base = fContext->GetBaseContext();
      VDBTableContext* target = base ? base->GetTableContextByNumber(item->GetTableNumber(), true) : nullptr;
      // Straight into the new record, converted to the field's kind, as a field's data source
      // would write it: one made for each value was a tenth of an import. The buffer's cell
      // itself: without kFieldSet_Consume the record only reads it.
      if (target) target->LoadPositionedRecord();
      if (VDBRecord* record = target ? target->GetCurrentRecord() : nullptr)
        record->SetFieldValue(item->GetFieldNumber(), const_cast<ValueCell*>(value), kDataSourceConvert | 1);
      continue;
    }
    ValueCell copy;
    copy.type = VT_UNDEFINED;
    copy.marker = 0;
    if (!CopyValueCell(value, &copy)) continue;
    if (!item->GetName().IsEmpty()) {
      nexa::VRefPtr<VDataSource_variable> variable = nexa::VRefPtr<VDataSource_variable>::Adopt(
          new VDataSource_variable(fContext, 1, item->GetName(), kDataSourceConvert));
      variable->SetValue(&copy, kDataSourceConvert | 1);
    }
    ClearValueCell(&copy);
  }
  SaveResult saved = SaveImportedRecord(*table);
  if (saved == kIE_Refused) return true;
  sLONG number = table->GetLoadedRecordNumber();
  if (saved == kIE_Saved && number >= 0 && GetPendingLanguageErrorCode() == 0) table->AddRecordToSelection(number);
  return saved == kIE_Saved;
}

// The engine's field kind for a column's value kind.
static nexa::DBQzFieldKind IEFieldKindOfValueKind(uint8_t kind) {
  switch (kind) {
    case VT_REAL: return nexa::DB_REAL;
    case VT_INTEGER: return nexa::DB_WORD;
    case VT_LONGINT: return nexa::DB_LONG;
    case VT_LONG8: return nexa::DB_LONG8;
    case VT_DATE: return nexa::DB_TIME;
    case VT_TIME: return nexa::DB_DURATION;
    case VT_BOOLEAN: return nexa::DB_BOOLEAN;
    case VT_PICTURE: return nexa::DB_PICTURE;
    case VT_BLOB: return nexa::DB_BLOB;
    case VT_TEXT:
    case VT_UNITEXT: return nexa::DB_TEXT;
    default: return nexa::DB_STRING;
  }
}

bool IE::CreateImportTable() {
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  auto* database = base ? dynamic_cast<VQzDatabase_application_impl*>(base->GetDatabase()) : nullptr;
  nexa::CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  VString name = fSettings->fTableName;
  if (!engine) {
    ReportImportExportError(kIEError_Create, 255, &name);
    return false;
  }
  if (database->IsCompiledMode()) {
    ReportImportExportError(kIEError_CompiledTable, 255, &name);
    return false;
  }
  // The columns bound to something take part; when none is (a run from a settings document
  // without fields), every column does.
  IE_FieldList& columns = fSettings->GetImportColumns();
  bool anyBound = std::any_of(columns.begin(), columns.end(), [](auto& column) { return column->GetItem(); });
  nexa::DBQzTableDefinition definition;
  definition.name = name.IsEmpty() ? IEListText(22, 15, "Table_") : name;
  if (name.IsEmpty()) definition.name.AppendLong(engine->CountTables() + 1);
  std::vector<IE_Field*> bound;
  for (auto& column : columns) {
    if (anyBound && !column->GetItem()) continue;
    nexa::DBQzFieldDefinition field;
    column->GetName(field.name);
    if (field.name.IsEmpty()) {
      field.name = VString("Field_");
      field.name.AppendLong(sLONG(bound.size() + 1));
    }
    field.kind = IEFieldKindOfValueKind(column->GetKind());
    if (field.kind == nexa::DB_STRING) field.limitingLength = column->GetWidth() > 0 ? column->GetWidth() : 80;
    definition.fields.push_back(std::move(field));
    bound.push_back(column.get());
  }
  if (definition.fields.empty()) {
    VString text("The file gives no column: there is nothing to make the table \"");
    text.AppendString(definition.name).AppendCString("\" of.");
    ReportImportExportError(kIEError_Described, 255, &text);
    return false;
  }
  // A name already taken would make a second table that methods could not tell from the first.
  if (engine->FindTable(definition.name) != 0) {
    VString text("A table named \"");
    text.AppendString(definition.name).AppendCString("\" exists already.");
    ReportImportExportError(kIEError_Described, 255, &text);
    return false;
  }
  nexa::VRefPtr<nexa::CDBQzTable> created;
  if (engine->CreateTable(definition, base->GetEngineContext(), &created) != nexa::VE_OK || !created) {
    ReportImportExportError(kIEError_Create, 255, &definition.name);
    return false;
  }
  database->SyncStructureChanges(false, nullptr);
  sLONG number = created->GetNumber();
  fSettings->SetTable(sWORD(number), fContext);
  VDBQzTableProxy* proxy = database->GetTableProxy(number);
  sWORD fieldNumber = 0;
  for (IE_Field* column : bound) {
    IE_Item item;
    item.Set(proxy, ++fieldNumber, nullptr);
    column->SetItem(&item, false);
  }
  return true;
}

nexa::VRefPtr<nexa::CDBQzTable> IE::SuspendIndexes(VDBTableContext& table) {
  VDBBaseContext* base = fContext->GetBaseContext();
  VDBQzTableProxy* proxy = table.GetTableProxy();
  nexa::VRefPtr<nexa::CDBQzTable> engineTable = proxy ? proxy->RetainEngineTable() : nullptr;
  if (!fSettings->fRebuildIndexes || fSettings->fImportMode == 2 || !engineTable || !base) return nullptr;
  // Rebuilding costs a pass over the whole table: worth it only when the file brings a good part
  // of what the table will hold (an estimated count is a guess from the file's size).
  const sLONG8 incoming = GetRecordCountMagnitude();
  if (incoming * 4 < table.CountRecordsInTable()) return nullptr;
  // Not suspended (another process's statement holding the table, a read-only file): the indexes
  // are kept record by record as usual.
  if (engineTable->SuspendIndexMaintenance(base->GetEngineContext()) != nexa::VE_OK) return nullptr;
  return engineTable;
}

bool IE::ResumeIndexes(nexa::CDBQzTable& engineTable) {
  nexa::CDBQzBaseContext* engine = fContext->GetBaseContext()->GetEngineContext();
  if (engineTable.ResumeIndexMaintenance(engine) == nexa::VE_OK) return true;
  // Another process's statement may hold the table for a moment: it gets one turn to finish.
  YieldToOtherProcesses();
  return engineTable.ResumeIndexMaintenance(engine) == nexa::VE_OK;
}

// Whether the last error is the data file's refusal to be written (full, or failing to write),
// rather than a refusal of the record itself.
static bool LastErrorIsWriteFailure() {
  nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false);
  const nexa::VError last = errors ? errors->GetLastError() : nexa::VE_OK;
  return nexa::IsDBError(last, nexa::kDBErr_DiskFull) || nexa::IsDBError(last, nexa::kDBErr_Internal);
}

bool IE::Import() {
  PrepareCharSet();
  fErrorRaised = false;
  fImportFills.clear();
  if (!CheckCharSet()) return false;
  fInvalidBytes = 0;
  fFirstInvalidAt = SIZE_MAX;
  fRefusedValues = 0;
  if (fSettings->fCreateTable && !CreateImportTable()) return false;
  VDBTableContext* table = GetTableContext();
  // A file that cannot even be started (a document that fails to parse) imports nothing, and
  // "replace" then leaves the table as it was.
  if (PrepareRun() != 0) {
    fCharSet = nexa::VTC_UNKNOWN;
    return false;
  }
  if (!fSettings->fCreateTable && fSettings->fImportMode == 1 && table) DeleteReplacedRecords(*table);
  for (auto& column : fSettings->GetImportColumns()) column->ClearCell();
  if (fSettings->GetTableNumber() == 0 || !table) return true;
  fPreview = false;
  ComputeBlockMode();
  SetPendingLanguageErrorCode(0);
  FillImportBuffer(0, GetBufferSize());
  table->ReduceSelection(0);
  nexa::VRefPtr<nexa::CDBQzTable> engineTable = SuspendIndexes(*table);
  CreateRunForm();
  VString title = IEListText(440, 6, "Importing");
  title.AppendCString(" ").AppendString(IEListText(431, GetFormatCode() + 1, ""));
  nexa::StProgressActivity progress(title);
  bool failed = false;
  // Without a form or a trigger on new records (methods that could yield, or end the
  // transaction, while the records are saved), the records go in a transaction that ends at the
  // end of a buffer once the process's time slice is over: a commit a slice instead of one a
  // record (or a buffer, a tenth of a run). The process then yields between buffers only, never
  // while it holds the data file for writing; a transaction of the caller is left as it is.
  VDBBaseContext* base = fContext->GetBaseContext();
  VDBQzTableProxy* proxy = table->GetTableProxy();
  const bool grouped = base && proxy && !proxy->HasTrigger(0) && !fFormContext && fSettings->fImportMode != 2 &&
                       !base->IsInTransaction();
  bool inGroup = false;
  sLONG groupSelection = 0;
  sLONG groupFirst = 0;
  // A data file that cannot be written (a full disk) fails every record after as well: the run
  // stops at the first failure, saying where, instead of trying each buffer in turn.
  bool writeFailed = false;
  auto stopOnWriteFailure = [&](sLONG first, sLONG kept) {
    failed = writeFailed = true;
    VString text("The records of ");
    text.AppendString(fSettings->GetFilePath()).AppendCString(" could not be written into the data file from record ");
    text.AppendLong(first + 1).AppendCString(" on: the import stopped there, keeping the ");
    text.AppendLong(kept).AppendCString(kept == 1 ? " record imported before" : " records imported before");
    ReportImportExportError(kIEError_Described, 255, &text);
  };
  // The records of a transaction whose commit failed are not in the file: they leave the selection too.
  auto endGroup = [&] {
    inGroup = false;
    if (base->ValidateTransaction()) return;
    if (base->IsInTransaction()) base->CancelTransaction();
    table->ReduceSelection(groupSelection);
    stopOnWriteFailure(groupFirst, groupSelection);
  };
  for (sLONG n = 0;;) {
    const auto pastBuffer = [&] { return n >= sLONG8(fBufferStart) + fRowsBuffered; };
    if (pastBuffer()) {
      // A buffer filled only in part was the last one.
      if (fRowsBuffered < GetBufferSize() || n < fBufferStart) break;
      FillImportBuffer(n, GetBufferSize());
      if (n < fBufferStart || pastBuffer()) break;
    }
    if (grouped && !inGroup) {
      groupSelection = table->GetSelectionCount();
      groupFirst = n;
      inGroup = base->StartTransaction();
    }
    // A record the database refuses is left out; the run goes on and fails.
    if (fSettings->fImportMode != 2 && !StoreImportRecord(n)) {
      failed = true;
      if (!inGroup && LastErrorIsWriteFailure()) stopOnWriteFailure(n, table->GetSelectionCount());
    }
    if (GetPendingLanguageErrorCode() != 0) {
      failed = true;
      SetPendingLanguageErrorCode(0);
    }
    ++n;
    if (inGroup && pastBuffer() && IsYieldToOtherProcessesDue()) endGroup();
    if (writeFailed) break;
    if (!inGroup) YieldToOtherProcessesIfDue();
    if (nexa::VProgressManager::IsUserAborted(progress.GetActivity()) || IEProcessIsStopping()) break;
  }
  // A cancel or a stop keeps the records stored before it.
  if (inGroup) endGroup();
  fFormContext.reset();
  if (engineTable && !ResumeIndexes(*engineTable)) {
    failed = true;
    VString name;
    GetTableName(table->GetTableProxy(), name);
    VString text("The indexes of ");
    text.AppendString(name).AppendCString(
        " could not be rebuilt after the import: they are rebuilt when the data file is next opened for writing");
    ReportImportExportError(kIEError_Described, 255, &text);
  }
  table->UnloadRecord(false);
  if (!ReportReadChanges()) failed = true;
  fPreview = true;
  bool ok = !failed && !fErrorRaised;
  fErrorRaised = false;
  fCharSet = nexa::VTC_UNKNOWN;
  for (auto& column : fSettings->GetImportColumns()) column->ClearCell();
  return ok;
}
