#include "legacy/toolbox/engine/VEngineCallback.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

namespace {

constexpr int8_t kHostValueUndefined = 5;  // a host value cell holding nothing

void Log(const char* text) {
  uBYTE counted[256];
  counted[0] = uBYTE(std::min<size_t>(std::strlen(text), 255));
  std::memcpy(counted + 1, text, counted[0]);
  vuzorere::DebugStr(counted);
}

// The parameters and the result as the host's value cells: one handle of count + 1 cells, cell
// 0 for the result. Gives back what the cells own and the handle when it goes.
class StHostCells {
 public:
  explicit StHostCells(sLONG count) : fMemory(VMemoryMgr::Get()), fCount(count) {
    if (!fMemory) return;
    fHandle = fMemory->NewHandle(sLONG(sizeof(VHostValueRecord)) * (count + 1), 0);
    if (!fHandle) return;
    fCells = reinterpret_cast<VHostValueRecord*>(fMemory->LockHandle(fHandle));
    for (sLONG i = 0; i <= count; ++i) new (&fCells[i]) VHostValueRecord();
  }
  ~StHostCells() {
    if (!fHandle) return;
    for (sLONG i = 0; i <= fCount; ++i) VEngine::ReleaseHostValue(fCells[i]);
    fMemory->UnlockHandle(fHandle);
    fMemory->DisposeHandle(fHandle);
  }
  StHostCells(const StHostCells&) = delete;
  StHostCells& operator=(const StHostCells&) = delete;

  bool IsValid() const { return fCells != nullptr; }
  VHandle GetHandle() const { return fHandle; }
  VHostValueRecord& operator[](sLONG i) { return fCells[i]; }

 private:
  VMemoryMgr* fMemory;
  sLONG fCount;
  VHandle fHandle = nullptr;
  VHostValueRecord* fCells = nullptr;
};

// The value in its own kind, or false: a value the host's cells have no kind for is not sent as
// another, nor a text the host could not take.
bool PutValue(const VValue& value, VHostValueRecord& cell) {
  VEngine::ToHostValue(value, cell);
  if (cell.type == 5) return value.GetValueKind() == kValueEmpty;
  if (cell.type == 33 && cell.text.length == 0) {
    VText text;
    value.GetString(text);
    return text.GetLength() == 0;
  }
  return true;
}

// The number of the method of that name, 0 when the host knows none. The name goes in UTF-16,
// so that a name with characters outside the Mac set is found.
sLONG LookUpMethod(const VString& name) {
  QzHostCallBlockUni lookup{};
  name.ToUniCString(reinterpret_cast<UniChar*>(lookup.name), 256);
  return VEngine::CallUnicodeService(117, lookup) && lookup.legacy.long1 > 0 ? lookup.legacy.long1 : 0;
}

// Once per name for the whole run: a caller that retries every tick would fill the log.
void LogUnknownMethod(const VString& name) {
  static std::set<std::u16string> logged;
  std::u16string key;
  for (sLONG i = 1; i <= name.GetLength(); ++i) key.push_back(char16_t(name.GetCharAt(i)));
  if (!logged.insert(key).second) return;
  char text[200];
  std::strcpy(text, "legacy method call: no method is named ");
  const size_t used = std::strlen(text);
  name.ToCString(text + used, sLONG(sizeof text - used), kCharSetAnsi);
  Log(text);
}

}  // namespace

void VEngineCallback::SetMethodName(const VString& text) {
  fName.AssignValue(text);
  fNumber = 0;
}

void VEngineCallback::CopyFrom(const VEngineCallback& other) {
  fName.AssignValue(other.fName);
  fNumber = other.fNumber;
}

bool VEngineCallback::Call(const std::vector<const VValue*>& values, VValue** outResult) {
  if (outResult) *outResult = nullptr;
  // By name, the name is looked up at every call, so that a method renamed or added meanwhile
  // is the one called (the host calls by number only).
  const sLONG number = fByName ? LookUpMethod(fName) : (fNumber ? fNumber : LookUpMethod(fName));
  if (number == 0) {
    LogUnknownMethod(fName);
    return false;
  }
  if (!fByName) fNumber = number;
  const sLONG count = sLONG(values.size());
  StHostCells cells(count);
  if (!cells.IsValid()) {
    Log("legacy method call: no memory for its values");
    return false;
  }
  for (sLONG i = 0; i < count; ++i) {
    if (!values[size_t(i)] || !PutValue(*values[size_t(i)], cells[i + 1])) {
      Log("legacy method call: a value the host cannot take as is");
      return false;
    }
  }
  QzHostCallBlock call{};
  call.handle = cells.GetHandle();
  call.long1 = number;
  call.long2 = count;
  call.nativeReal = 1;
  const bool ran = VEngine::CallClassicService(118, call);
  if (!ran) {
    Log("legacy method call: the host refused the call");
    return false;
  }
  // An undefined cell carries nothing back: no result, or one of a kind the host does not lend.
  if (outResult && cells[0].type != kHostValueUndefined) *outResult = VEngine::ToLegacyValue(cells[0], true);
  return true;
}

VValue* VEngineCallback::CallFunction(const std::vector<const VValue*>& values) {
  VValue* result = nullptr;
  Call(values, &result);
  return result;
}

bool VEngineCallback::CallProcedure(const std::vector<const VValue*>& values) { return Call(values, nullptr); }

namespace {

std::vector<const VValue*> ListUpToNull(const VValue* first, va_list more) {
  std::vector<const VValue*> values;
  for (const VValue* value = first; value; value = va_arg(more, const VValue*)) values.push_back(value);
  return values;
}

}  // namespace

VValue* VEngineCallback::CallFunctionWith(const VValue* first, ...) {
  va_list more;
  va_start(more, first);
  const std::vector<const VValue*> values = ListUpToNull(first, more);
  va_end(more);
  return CallFunction(values);
}

bool VEngineCallback::CallProcedureWith(const VValue* first, ...) {
  va_list more;
  va_start(more, first);
  const std::vector<const VValue*> values = ListUpToNull(first, more);
  va_end(more);
  return CallProcedure(values);
}

}  // namespace oldbox
