// Text to bytes of a character set and back, and UUIDs.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VUUID.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzErrorReporting.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::sWORD kCmdErrUnknownCharSet = -10512;
constexpr nexa::sLONG kUnknownCharSetMessage = 129;

// A number is a MIB enum, a text a character set name. The pseudo set that copied a block of
// process memory named by the method is not accepted: it is an unknown set like any other.
nexa::CharSet CharSetParameter(const CommandCall& call, sLONG n) {
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  if (IsTextValueType(GetParameterType(call, n))) {
    VString name;
    GetTextParameter(call, n, name);
    return converters->GetCharSetFromName(name);
  }
  return converters->GetCharSetFromMIBEnum(GetLongParameter(call, n));
}

void ReportUnknownCharSet(const CommandCall& call) {
  ReportCommandError(call.block, kUnknownCharSetMessage, kCmdErrUnknownCharSet);
}

bool SetBlobBytes(const CommandCall& call, sLONG n, const std::vector<char>& bytes) {
  VDataSource* source = GetParameterDataSource(call, n, false);
  if (!source) {
    RaiseCallError(kCmdErrNotAssignable, call);
    return false;
  }
  bool written = RaiseCommandError(call.block, source->SetBlobData(bytes.data(), sLONG(bytes.size())), VT_BLOB, true);
  source->Release();
  return written;
}

}  // namespace

void DoConvertFromText(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  std::vector<char> bytes;
  bool ok = false;
  nexa::sLONG substitutions = 0;
  if (text.GetLength() > 0) {
    nexa::CharSet charSet = CharSetParameter(call, 2);
    if (charSet == nexa::VTC_UNKNOWN)
      ReportUnknownCharSet(call);
    else
      ok = nexa::VTextConverters::Get()->ConvertFromVString(text, charSet, bytes, &substitutions);
  }
  // A character the set has none for is written as '?': the bytes are not the text given.
  ok = ok && substitutions == 0;
  SetBlobBytes(call, 3, bytes);
  SetOKVariable(call, ok);
}

void DoConvertToText(CommandCall& call, sLONG) {
  VString text;
  bool ok = false;
  std::vector<char> bytes;
  if (VDataSource* source = GetParameterDataSource(call, 1, true)) {
    Handle block = nullptr;
    if (source->GetBlobHandleCopy(&block) == 0 && block) {
      nexa::sLONG8 size = GetHandleSizeOrZero(block);
      LockHandle(block);
      bytes.assign(*block, *block + size);
      DisposeHandleChecked(block);
    }
    source->Release();
  }
  if (!bytes.empty()) {
    nexa::CharSet charSet = CharSetParameter(call, 2);
    if (charSet == nexa::VTC_UNKNOWN) {
      ReportUnknownCharSet(call);
    } else {
      nexa::VTextConverters* converters = nexa::VTextConverters::Get();
      nexa::VSize mark = 0;
      nexa::CharSet marked = charSet;
      const char* start = bytes.data();
      VString name;
      converters->GetNameFromCharSet(charSet, name);
      bool unicodeSet = name.GetLength() >= 3 && name.GetSubString(1, 3).EqualToString(VString("UTF"));
      if (unicodeSet && converters->ParseBOM(start, bytes.size(), mark, marked)) {
        start += mark;
        charSet = marked;
      }
      nexa::sLONG substitutions = 0;
      ok = converters->ConvertToVString(start, bytes.size() - mark, charSet, text, &substitutions);
      // Bytes of no character of the set read as U+FFFD: the text is not what the bytes hold.
      ok = ok && substitutions == 0;
    }
  }
  SetTextResult(call, text);
  SetOKVariable(call, ok);
}

void DoGenerateUUID(CommandCall& call, sLONG) {
  nexa::VUUID uuid(true);
  VString text;
  uuid.GetString(text);
  SetTextResult(call, text);
}
