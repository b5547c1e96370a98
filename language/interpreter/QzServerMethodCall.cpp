#include "language/interpreter/QzServerMethodCall.h"

#include <vector>

#include "database/IQzRemoteEngine.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "network/protocol/QzRequestIDs.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTask.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kNotCarried = -10530;

// A text kind of the language: the legacy ones and Unicode text.
bool IsTextKind(uint8_t type) {
  return type == VT_STRING || type == VT_TEXT || type == VT_FIXED_STRING || type == VT_UNITEXT;
}

}  // namespace

bool WriteServerCallCell(nexa::VStream* out, const ValueCell* cell) {
  uint8_t type = cell ? cell->type : uint8_t(VT_UNDEFINED);
  if (type == VT_UNDEFINED) {
    out->PutByte('u');
  } else if (type == VT_BOOLEAN) {
    bool value = false;
    ValueCellToBoolean(cell, &value, true);
    out->PutByte('b');
    out->PutByte(value ? 1 : 0);
  } else if (type == VT_LONGINT || type == VT_INTEGER) {
    sLONG value = 0;
    ValueCellToLong(cell, &value, true);
    out->PutByte('l');
    out->PutLong(value);
  } else if (type == VT_LONG8) {
    nexa::sLONG8 value = 0;
    ValueCellToLong8(cell, &value, true);
    out->PutByte('8');
    out->PutLong8(value);
  } else if (type == VT_REAL) {
    double value = 0;
    ValueCellToReal(cell, &value, true);
    out->PutByte('r');
    out->PutReal(value);
  } else if (IsTextKind(type)) {
    nexa::VString text;
    TextCellToString(cell, text);
    out->PutByte('t');
    out->PutString(text);
  } else {
    return false;
  }
  return true;
}

bool ReadServerCallCell(nexa::VStream* in, ValueCell* out) {
  *out = ValueCell{};
  out->type = VT_UNDEFINED;
  uint8_t tag = in->GetByte();
  if (in->GetLastError() != nexa::VE_OK) return false;
  switch (tag) {
    case 'u': break;
    case 'b':
      out->type = VT_BOOLEAN;
      out->u.boolean = in->GetByte() ? 1 : 0;
      break;
    case 'l':
      out->type = VT_LONGINT;
      out->u.longint = in->GetLong();
      break;
    case '8':
      out->type = VT_LONG8;
      out->u.long8 = in->GetLong8();
      break;
    case 'r':
      out->type = VT_REAL;
      out->u.real = in->GetReal();
      break;
    case 't': {
      nexa::VString text;
      in->GetString(text);
      if (in->GetLastError() != nexa::VE_OK) return false;
      StringToTextCell(text, out);
      break;
    }
    default: return false;
  }
  return in->GetLastError() == nexa::VE_OK;
}

sWORD CallMethodOnServer(VDBLanguageContext*, IQzRemoteEngine* remote, VMethodInfo* method, sLONG parameterCount,
                         ValueCell* cells) {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  for (sLONG i = 1; i <= parameterCount; ++i) {
    uint8_t type = cells[i].type;
    bool carried = type == VT_UNDEFINED || type == VT_BOOLEAN || type == VT_LONGINT || type == VT_INTEGER ||
                   type == VT_LONG8 || type == VT_REAL || IsTextKind(type);
    if (!carried) {
      if (task) task->PushRetainedError(new VErrorQz_generic(kNotCarried));
      return kNotCarried;
    }
  }
  ValueCell result{};
  result.type = VT_UNDEFINED;
  bool read = false;
  sWORD status = 0;
  nexa::VError err = remote->Request(
      kQzRequest_ExecuteOnServer,
      [&](nexa::VStream* out) {
        out->PutString(nexa::VString());
        out->PutLong(method->GetIdentifier());
        out->PutLong(parameterCount);
        for (sLONG i = 1; i <= parameterCount; ++i) WriteServerCallCell(out, &cells[i]);
      },
      [&](nexa::VStream* in) { read = ReadServerCallCell(in, &result); }, &status);
  if (err != nexa::VE_OK || !read) {
    // The server's own error stack came with a -10005 reply; the other refusals say their code.
    if (task && status != kQzReply_ErrorStack)
      task->PushRetainedError(new VErrorQz_generic(status != 0 ? status : sWORD(-10002)));
    ClearValueCell(&result);
    return status != 0 ? status : sWORD(-1);
  }
  // The result keeps the kind the caller's cell has, as a local call's would.
  if (cells[0].type == VT_UNDEFINED) CopyValueCell(&result, &cells[0]);
  else AssignValueCellConverted(&result, &cells[0], true, true);
  ClearValueCell(&result);
  return 0;
}
