#include "legacy/compat/ValueBridges.h"

#include <cstring>
#include <new>

#include "app/base/LanguageProcessTable.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VWord.h"

using namespace nexa;

void OldStringToVString(const oldbox::VString& source, VString& target) {
  if (source.GetCharSet() == oldbox::kOldCharSetUTF16) {
    std::vector<UniChar> units(size_t(source.GetLength()));
    if (!units.empty()) std::memcpy(units.data(), source.GetBytes(), units.size() * 2);
    target.FromBlock(units.data(), sLONG(units.size()));
    return;
  }
  VString converted;
  bool ok = source.GetCharSet() == oldbox::kOldCharSetMac
                ? MacStringToVString(source.GetBytes(), source.GetByteCount(), converted)
                : VTextConverters::Get()->ConvertToVString(source.GetBytes(), VSize(source.GetByteCount()),
                                                           VTC_WINDOWS_1252, converted);
  if (ok)
    target = converted;
  else
    target.Clear();
}

void VStringToOldString(const VString& source, oldbox::VString& target) {
  target.SetUniChars(source.GetCPointer(), source.GetLength());
}

void UniBufferToOldString(const UniBuffer& source, oldbox::VString& target) {
  target.SetUniChars(source.units, source.units ? source.length : 0);
}

VValueSingle* LegacyValueToVValue(const oldbox::VValue* value) {
  if (!value) return nullptr;
  switch (value->GetValueKind()) {
    case oldbox::kOldEmpty: return new (std::nothrow) VEmpty;
    case oldbox::kOldBoolean: return new (std::nothrow) VBoolean(static_cast<const oldbox::VBoolean*>(value)->Get());
    case oldbox::kOldWord: return new (std::nothrow) VWord(static_cast<const oldbox::VWord*>(value)->Get());
    case oldbox::kOldLong: return new (std::nothrow) VLong(static_cast<const oldbox::VLong*>(value)->Get());
    case oldbox::kOldLong8: return new (std::nothrow) VLong8(static_cast<const oldbox::VLong8*>(value)->Get());
    case oldbox::kOldReal: return new (std::nothrow) VReal(static_cast<const oldbox::VReal*>(value)->Get());
    case oldbox::kOldHour:
      return new (std::nothrow) VDuration(sLONG8(static_cast<const oldbox::VHour*>(value)->Get()) * 1000);
    case oldbox::kOldDate: {
      auto* date = static_cast<const oldbox::VDate*>(value);
      auto* time = new (std::nothrow) VTime;
      if (time) time->FromUTCTime(date->fYear, date->fMonth, date->fDay, 0, 0, 0, 0);
      return time;
    }
    case oldbox::kOldString: {
      auto* text = new (std::nothrow) VString;
      if (text) OldStringToVString(*static_cast<const oldbox::VString*>(value), *text);
      return text;
    }
    case oldbox::kOldBlob: {
      auto* blob = static_cast<const oldbox::VBlob*>(value);
      auto* copy = new (std::nothrow) VBlobWithPtr(blob->GetData(), blob->GetSize());
      if (copy && copy->GetSize() != blob->GetSize()) {  // out of memory: no partial value
        delete copy;
        return nullptr;
      }
      return copy;
    }
    default: return nullptr;
  }
}

oldbox::VValue* VValueToLegacyValue(const VValueSingle* value, bool /*forPrinting*/) {
  if (!value) return nullptr;
  switch (value->GetValueKind()) {
    case VK_EMPTY: return new (std::nothrow) oldbox::VEmpty;
    case VK_BOOLEAN: return new (std::nothrow) oldbox::VBoolean(value->GetBoolean());
    case VK_WORD: return new (std::nothrow) oldbox::VWord(value->GetWord());
    case VK_LONG: return new (std::nothrow) oldbox::VLong(value->GetLong());
    case VK_LONG8: return new (std::nothrow) oldbox::VLong8(value->GetLong8());
    case VK_REAL:
    case VK_FLOAT: return new (std::nothrow) oldbox::VReal(value->GetReal());
    case VK_TIME: {
      auto* time = static_cast<const VTime*>(value);
      if (time->IsNull()) return new (std::nothrow) oldbox::VDate(0, 0, 0);
      sWORD y, m, d, h, mi, s, ms;
      time->GetUTCTime(y, m, d, h, mi, s, ms);
      return new (std::nothrow) oldbox::VDate(d, m, y);
    }
    case VK_DURATION:
      return new (std::nothrow) oldbox::VHour(sLONG(static_cast<const VDuration*>(value)->ConvertToMilliseconds() / 1000));
    case VK_STRING: {
      auto* text = static_cast<const VString*>(value);
      return new (std::nothrow) oldbox::VText(text->GetCPointer(), text->GetLength());
    }
    default: return nullptr;  // bytes, blobs and pictures have no legacy value here
  }
}

void LegacyStringArrayToVArray(const oldbox::VArrayString& source, std::vector<VString>& target, bool append) {
  if (!append) target.clear();
  for (sLONG i = 1; i <= source.GetCount(); ++i) {
    VString text;
    if (const oldbox::VString* element = source.GetElement(i)) OldStringToVString(*element, text);
    target.push_back(text);
  }
}

void VArrayToLegacyStringArray(const std::vector<VString>& source, oldbox::VArrayString& target, bool append) {
  if (!append) target.Clear();
  for (const VString& text : source) target.Append(oldbox::VText(text.GetCPointer(), text.GetLength()));
}

template <class T>
static void LegacyIntegersToVector(const oldbox::VArray<T>& source, std::vector<T>& target, bool append) {
  if (!append) target.clear();
  for (sLONG i = 1; i <= source.GetCount(); ++i) target.push_back(*source.GetElement(i));
}

template <class T>
static void VectorToLegacyIntegers(const std::vector<T>& source, oldbox::VArray<T>& target, bool append) {
  if (!append) target.Clear();
  for (T v : source) target.Append(v);
}

void LegacyLongArrayToVArray(const oldbox::VArrayLong& s, std::vector<sLONG>& t, bool a) { LegacyIntegersToVector(s, t, a); }
void VArrayToLegacyLongArray(const std::vector<sLONG>& s, oldbox::VArrayLong& t, bool a) { VectorToLegacyIntegers(s, t, a); }
void LegacyWordArrayToVArray(const oldbox::VArrayWord& s, std::vector<sWORD>& t, bool a) { LegacyIntegersToVector(s, t, a); }
void VArrayToLegacyWordArray(const std::vector<sWORD>& s, oldbox::VArrayWord& t, bool a) { VectorToLegacyIntegers(s, t, a); }

VFile* LegacyFileToVFile(const oldbox::VFile* file) {
  if (!file) return nullptr;
  VString path;
  OldStringToVString(file->GetFullPath(), path);
  return new (std::nothrow) VFile(path);
}

VFolder* LegacyPathToVFolder(const oldbox::VString* legacyPath) {
  if (!legacyPath) return nullptr;
  VString path;
  OldStringToVString(*legacyPath, path);
  std::u16string text(path.View());
  if (text.empty() || text.back() != u'\\') text += u'\\';
  return new (std::nothrow) VFolder(VString(std::u16string_view(text)));
}

oldbox::VFolder* VFolderToLegacyFolder(const VFolder* folder) {
  if (!folder) return nullptr;
  VString path;
  folder->GetPath(path);
  oldbox::VText text(path.GetCPointer(), path.GetLength());
  return new (std::nothrow) oldbox::VFolder(text);
}

sLONG ToolboxErrorToLegacyCode(VError error) {
  if (error == VE_OK) return 0;
  if (ErrorComponent(error) != kCOMPONENT_NEXA) return -1;
  switch (ErrorCode(error)) {
    case 200: return 200;
    case 201: return 201;
    case 202: return 202;
    case 203: return 214;
    case 204: return 213;
    case 205: return 208;
    case 206: return 218;
    default: return -1;
  }
}

void ResetPrintRecordJob(vuzorere::Handle printRecord) {
  constexpr size_t kFirstPage = 62, kLastPage = 64, kCopies = 66;
  if (!printRecord || !*printRecord || vuzorere::GetHandleSize(printRecord) < vuzorere::Size(kCopies + 2)) return;
  const int16_t first = 0, last = 0, copies = 1;
  std::memcpy(*printRecord + kFirstPage, &first, 2);
  std::memcpy(*printRecord + kLastPage, &last, 2);
  std::memcpy(*printRecord + kCopies, &copies, 2);
}

sLONG GetProcessUserID(sLONG processNumber) {
  const taskuser* record = LanguageProcessTable::Get().FindByProcessNumber(processNumber);
  return record && !record->IsEnded() ? record->GetProcessUserID() : 0;
}

bool IsProcessUserAllowed(const std::function<bool(sLONG)>& checkUserAccess, sLONG processNumber) {
  const sLONG user = GetProcessUserID(processNumber);
  return user != 0 && checkUserAccess && checkUserAccess(user);
}
