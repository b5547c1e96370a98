#include "runtime/VErrorQz_odbc.h"

using nexa::sLONG;
using nexa::VString;

VErrorQz_odbc::VErrorQz_odbc(nexa::VError error, sLONG nativeCode, const VString& message, const VString& actionText)
    : VErrorBase(error, nativeCode), fMessage(message), fActionText(actionText) {}

void VErrorQz_odbc::GetErrorDescription(VString& out) const {
  out = GetNativeError() == kSQLNativeCode ? "SQL error " : "ODBC error ";
  out.AppendLong8(GetNativeError()).AppendCString(". ").AppendString(fMessage);
}

void VErrorQz_odbc::GetActionDescription(VString& out) const { out = fActionText; }

VErrorQz_SQL::VErrorQz_SQL(nexa::VError error, const VString& message, const VString& statement, sLONG start, sLONG end)
    : VErrorQz_formula(error, statement, start, end), fMessage(message) {}

VErrorQz_SQL::VErrorQz_SQL(nexa::VError error, const VString& message)
    : VErrorQz_formula(error, VString(), -1, -1), fMessage(message) {}

void VErrorQz_SQL::GetErrorDescription(VString& out) const { out = fMessage; }
