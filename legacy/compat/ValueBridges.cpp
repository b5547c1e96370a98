#include "legacy/compat/ValueBridges.h"

#include <cstring>
#include <new>

#include "app/base/LanguageProcessTable.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/strings/VUniString.h"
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
  const sLONG length = source.GetLength();
  if (length <= 0) {
    target.Clear();
    return;
  }
  const void* data = source.LockData();
  if (!data) {
    target.Clear();
    return;
  }
  if (source.IsUnicode()) {
    target.FromBlock(static_cast<const UniChar*>(data), length);
    source.UnlockData();
    return;
  }
  VString converted;
  const auto* bytes = static_cast<const uint8_t*>(data);
  bool ok = source.IsMac() ? MacStringToVString(bytes, length, converted)
                           : VTextConverters::Get()->ConvertToVString(bytes, VSize(length), VTC_WINDOWS_1252, converted);
  source.UnlockData();
  if (ok)
    target = converted;
  else
    target.Clear();
}

namespace {

void StoreUnitsInOldString(const UniChar* units, sLONG count, oldbox::VString& target) {
  if (!units || count < 0) count = 0;
  if (count > kMaxOldStringLength) count = kMaxOldStringLength;
  target.FromUniBlock(units, 0, count);
  target.SetNull(false);
}

oldbox::VText* NewOldText(const VString& text) {
  auto* copy = new (std::nothrow) oldbox::VText;
  if (copy) StoreUnitsInOldString(text.GetCPointer(), text.GetLength(), *copy);
  return copy;
}

}  // namespace

void VStringToOldString(const VString& source, oldbox::VString& target) {
  StoreUnitsInOldString(source.GetCPointer(), source.GetLength(), target);
}

void UniBufferToOldString(const UniBuffer& source, oldbox::VString& target) {
  StoreUnitsInOldString(source.units, source.length, target);
}

VValueSingle* LegacyValueToVValue(const oldbox::VValue* value) {
  if (!value) return nullptr;
  switch (value->GetValueKind()) {
    case oldbox::kValueEmpty: return new (std::nothrow) VEmpty;
    case oldbox::kValueBoolean: return new (std::nothrow) VBoolean(value->GetBoolean());
    case oldbox::kValueWord: return new (std::nothrow) VWord(value->GetWord());
    case oldbox::kValueLong: return new (std::nothrow) VLong(value->GetLong());
    case oldbox::kValueLong8: return new (std::nothrow) VLong8(value->GetLong8());
    case oldbox::kValueReal: return new (std::nothrow) VReal(value->GetReal());
    case oldbox::kValueTime: return new (std::nothrow) VDuration(sLONG8(value->GetTime()) * 1000);
    case oldbox::kValueDate: {
      oldbox::VDateRecord date;
      value->GetDate(date);
      auto* time = new (std::nothrow) VTime;
      if (time) time->FromUTCTime(date.fYear, date.fMonth, date.fDay, 0, 0, 0, 0);
      return time;
    }
    case oldbox::kValueString: {
      auto* text = new (std::nothrow) VString;
      if (text) OldStringToVString(*static_cast<const oldbox::VString*>(value), *text);
      return text;
    }
    case oldbox::kValueBlob: {
      auto* blob = static_cast<const oldbox::VBlob*>(value);
      const void* data = blob->LockData();
      auto* copy = new (std::nothrow) VBlobWithPtr(data, size_t(blob->GetSize()));
      blob->UnlockData();
      if (copy && copy->GetSize() != size_t(blob->GetSize())) {  // out of memory: no partial value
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
    case VK_BOOLEAN: return new (std::nothrow) oldbox::VBoolean(value->GetBoolean() ? 1 : 0);
    case VK_WORD: return new (std::nothrow) oldbox::VWord(value->GetWord());
    case VK_LONG: return new (std::nothrow) oldbox::VLong(value->GetLong());
    case VK_LONG8: return new (std::nothrow) oldbox::VLong8(value->GetLong8());
    case VK_REAL:
    case VK_FLOAT: return new (std::nothrow) oldbox::VReal(value->GetReal());
    case VK_TIME: {
      auto* time = static_cast<const VTime*>(value);
      if (time->IsNull()) return new (std::nothrow) oldbox::VDate(oldbox::VDateRecord{0, 0, 0});
      sWORD y, m, d, h, mi, s, ms;
      time->GetUTCTime(y, m, d, h, mi, s, ms);
      return new (std::nothrow) oldbox::VDate(oldbox::VDateRecord{d, m, y});
    }
    case VK_DURATION:
      return new (std::nothrow) oldbox::VHour(sLONG(static_cast<const VDuration*>(value)->ConvertToMilliseconds() / 1000));
    case VK_STRING: return NewOldText(*static_cast<const VString*>(value));
    default: return nullptr;  // bytes, blobs and pictures have no legacy value here
  }
}

void LegacyStringArrayToVArray(const oldbox::VArrayString& source, std::vector<VString>& target, bool append) {
  if (!append) target.clear();
  for (sLONG i = 1; i <= source.GetCount(); ++i) {
    VString text;
    if (const oldbox::VString* element = source.GetStringPtr(i)) OldStringToVString(*element, text);
    target.push_back(text);
  }
}

void VArrayToLegacyStringArray(const std::vector<VString>& source, oldbox::VArrayString& target, bool append) {
  if (!append) target.SetCount(0, true);
  for (const VString& text : source) target.AppendStringPtr(NewOldText(text), false);
}

namespace {

template <class Array>
void LegacyIntegersToVector(const Array& source, std::vector<decltype(source.ElementAt(1))>& target, bool append) {
  if (!append) target.clear();
  for (sLONG i = 1; i <= source.GetCount(); ++i) target.push_back(source.ElementAt(i));
}

template <class Array, class T>
void VectorToLegacyIntegers(const std::vector<T>& source, Array& target, bool append) {
  if (!append) target.SetCount(0, true);
  sLONG start = target.GetCount();
  target.SetCount(start + sLONG(source.size()), false);
  if (target.GetCount() != start + sLONG(source.size())) return;  // no room: left as it was
  for (size_t i = 0; i < source.size(); ++i) target.SetElement(start + sLONG(i) + 1, source[i]);
}

}  // namespace

void LegacyLongArrayToVArray(const oldbox::VArrayLong& s, std::vector<sLONG>& t, bool a) { LegacyIntegersToVector(s, t, a); }
void VArrayToLegacyLongArray(const std::vector<sLONG>& s, oldbox::VArrayLong& t, bool a) { VectorToLegacyIntegers(s, t, a); }
void LegacyWordArrayToVArray(const oldbox::VArrayWord& s, std::vector<sWORD>& t, bool a) { LegacyIntegersToVector(s, t, a); }
void VArrayToLegacyWordArray(const std::vector<sWORD>& s, oldbox::VArrayWord& t, bool a) { VectorToLegacyIntegers(s, t, a); }

VFile* LegacyFileToVFile(const oldbox::VFile* file) {
  if (!file) return nullptr;
  oldbox::VText legacyPath;
  file->GetFullPath(legacyPath);
  VString path;
  OldStringToVString(legacyPath, path);
  return new (std::nothrow) VFile(path);
}

VFolder* LegacyPathToVFolder(const oldbox::VString* legacyPath) {
  if (!legacyPath) return nullptr;
  VString path;
  OldStringToVString(*legacyPath, path);
  // Legacy paths here are the system's, with '/': a folder's ends with it.
  std::u16string text(path.View());
  if (text.empty() || text.back() != u'/') text += u'/';
  return new (std::nothrow) VFolder(VString(std::u16string_view(text)));
}

oldbox::VFolder* VFolderToLegacyFolder(const VFolder* folder) {
  if (!folder) return nullptr;
  VString path;
  folder->GetPath(path);
  oldbox::VText text;
  StoreUnitsInOldString(path.GetCPointer(), path.GetLength(), text);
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
