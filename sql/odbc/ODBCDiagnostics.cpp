#include "sql/odbc/ODBCDiagnostics.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VErrorQz_odbc.h"
#include "sql/odbc/ODBCErrors.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

static_assert(sizeof(SQLLEN) == 8, "lengths and indicators are 64-bit");
static_assert(sizeof(SQLWCHAR) == sizeof(nexa::UniChar), "wide calls exchange UTF-16 units");

VString StripODBCMessagePrefixes(const VString& message) {
  sLONG start = 0;
  for (sLONG i = 0; i < message.GetLength(); ++i)
    if (message[i] == u']') start = i + 1;
  VString out(message.GetCPointer() + start, message.GetLength() - start);
  if (out.GetLength() > 510) out = VString(out.GetCPointer(), 510);
  return out;
}

sWORD ReportODBCDiagnostics(void* handle, sWORD handleType) {
  if (!handle) return 0;
  sWORD classification = 0;
  for (SQLSMALLINT n = 1;; ++n) {
    SQLWCHAR state[6] = {0};
    SQLWCHAR message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, n, state, &native, message, 511, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    const VString sqlState(reinterpret_cast<const nexa::UniChar*>(state), 5);
    if (sqlState == VString("00000")) continue;
    if (classification == 0) classification = (state[0] == u'0' && state[1] == u'1') ? 1 : -1;
    sLONG kept = length < 0 ? 0 : (length > 510 ? 510 : length);
    const VString text = StripODBCMessagePrefixes(VString(reinterpret_cast<const nexa::UniChar*>(message), kept));
    // The driver's native code is its own, not a language error number: the diagnostic stands
    // as the data source's error (9900), its native code in the description, its SQLSTATE first
    // in the action.
    VString action = sqlState;
    action.AppendCString(handleType == kODBCHandleConnection ? " (from the connection)" : " (from the statement)");
    auto* error = new VErrorQz_odbc(MakeQzError(sWORD(kODBCErrDiagnostic)), sLONG(native), text, action);
    nexa::VTask::GetCurrent()->PushRetainedError(error);  // the stack takes our reference
  }
  return classification;
}

bool GetFirstODBCDiagnostic(void* handle, sWORD handleType, sLONG* outNative, VString& outState, VString& outMessage) {
  if (outNative) *outNative = 0;
  outState.Clear();
  outMessage.Clear();
  if (!handle) return false;
  SQLWCHAR state[6] = {0};
  SQLWCHAR message[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, 1, state, &native, message, 1023, &length))) return false;
  message[1023] = 0;
  outState = VString(reinterpret_cast<const nexa::UniChar*>(state), 5);
  outMessage = VString(reinterpret_cast<const nexa::UniChar*>(message), length < 0 ? 0 : (length > 1023 ? 1023 : length));
  if (outNative) *outNative = native;
  return true;
}

short ODBCCallWaiting(const std::function<short()>& call) {
  short rc = call();
  while (rc == SQL_STILL_EXECUTING) {
    DelayProcess(CurrentProcessNumber(), 2);
    YieldToScheduler();
    rc = call();
  }
  return rc;
}
