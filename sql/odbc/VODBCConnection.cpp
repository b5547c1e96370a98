#include "sql/odbc/VODBCConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "platform/fundus/VTextConverters.h"
#include "sql/odbc/ODBCDiagnostics.h"
#include "sql/odbc/VODBCRecordSet.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// The driver manager's converters read past the end of short wide texts: each text goes with
// its length and zero padding behind it.
std::u16string Wide(const VString& text) {
  std::u16string out(text.GetCPointer(), size_t(text.GetLength()));
  out.append(64, u'\0');
  return out;
}

SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }
SQLSMALLINT Len(const VString& text) { return SQLSMALLINT(text.GetLength()); }

}  // namespace

VODBCConnection::VODBCConnection(const std::map<sLONG, VString>* options) {
  if (options) {
    auto it = options->find(5);
    if (it != options->end()) fConnectionTimeout = it->second.GetLong();
  }
}

VODBCConnection::~VODBCConnection() { Disconnect(); }

sWORD VODBCConnection::AllocateHandles() {
  if (!fEnvironment) {
    SQLHENV environment = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
      ReportErrors();
      return 1;
    }
    fEnvironment = environment;
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(fEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2),
                                     SQL_IS_UINTEGER))) {
      ReportODBCDiagnostics(fEnvironment, 1);
      return 1;
    }
  }
  if (!fConnection) {
    SQLHDBC connection = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, fEnvironment, &connection))) {
      ReportErrors();
      ReportODBCDiagnostics(fEnvironment, 1);
      SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);
      fEnvironment = nullptr;
      return 1;
    }
    fConnection = connection;
    if (fConnectionTimeout > 0)
      SQLSetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(intptr_t(fConnectionTimeout)), 0);
  }
  return 0;
}

sLONG VODBCConnection::Connected(short rc) {
  bool up = rc == SQL_SUCCESS;
  if (rc == SQL_SUCCESS_WITH_INFO) {
    SQLUINTEGER dead = 0;
    up = !SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_DEAD, &dead, sizeof(dead), nullptr)) ||
         dead == 0;
  }
  if (!up) {
    ReportErrors();
    Disconnect();
    return -1;
  }
  if (!GetStatement()) {
    ReportErrors();
    return -1;
  }
  return 0;
}

sLONG VODBCConnection::Connect(const VString& dataSource, const VString& user, const VString& password) {
  if (AllocateHandles() != 0) return 1;
  VString name = dataSource;
  if (name.BeginsWith(VString("ODBC:"))) name = VString(name.GetCPointer() + 5, name.GetLength() - 5);
  fDataSourceName = name;
  fUserName = user;
  std::u16string source = Wide(name), uid = Wide(user), pwd = Wide(password);
  const SQLRETURN rc = ODBCCallWaiting(
      [&] { return SQLConnectW(fConnection, W(source), Len(name), W(uid), Len(user), W(pwd), Len(password)); });
  // The password goes no further than the driver.
  std::fill(pwd.begin(), pwd.end(), u'\0');
  return Connected(rc);
}

sLONG VODBCConnection::DriverConnect(const VString& connectionString) {
  if (AllocateHandles() != 0) return 1;
  // Remember what names the source, never the secret parts.
  fDataSourceName.Clear();
  fUserName.Clear();
  std::u16string text = Wide(connectionString);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string part = text.substr(start, end - start);
    const size_t eq = part.find(u'=');
    if (eq != std::u16string::npos) {
      VString key(part.data(), sLONG(eq)), value(part.data() + eq + 1, sLONG(part.size() - eq - 1));
      key.ToUpperCase();
      if (key == VString("DSN") || (key == VString("DRIVER") && fDataSourceName.IsEmpty())) fDataSourceName = value;
      if (key == VString("UID")) fUserName = value;
    }
    start = end + 1;
  }
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = ODBCCallWaiting([&] {
    return SQLDriverConnectW(fConnection, nullptr, W(text), Len(connectionString), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
  });
  std::fill(text.begin(), text.end(), u'\0');
  return Connected(rc);
}

sLONG VODBCConnection::Disconnect() {
  fStatement.reset();
  if (fConnection) {
    SQLDisconnect(fConnection);
    SQLFreeHandle(SQL_HANDLE_DBC, fConnection);
    fConnection = nullptr;
  }
  if (fEnvironment) {
    SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);
    fEnvironment = nullptr;
  }
  fQuoteChar = 0;
  fAutoCommit = 0;
  fFunctionSupport = 0;
  fDataSourceName.Clear();
  fUserName.Clear();
  return 0;
}

void VODBCConnection::GetDescription(VString& out) const {
  out = VString("DSN=");
  out.AppendString(fDataSourceName).AppendCString(";UID=").AppendString(fUserName);
}

sWORD VODBCConnection::GetCharSetName(VString& out) {
  sWORD result = 0;
  if (fCharSetName.IsEmpty()) {
    if (AllocateHandles() != 0) {
      result = 1;
    } else {
      SQLCHAR name[256] = {0};
      SQLSMALLINT length = 0;
      if (SQL_SUCCEEDED(SQLGetInfo(fConnection, SQL_COLLATION_SEQ, name, sizeof(name), &length)))
        fCharSetName.FromUTF8(reinterpret_cast<const char*>(name));
      else
        result = 1;
    }
    if (fCharSetName.IsEmpty()) fCharSetName = VString("UTF-8");
  }
  out = fCharSetName;
  return result;
}

sWORD VODBCConnection::GetIdentifierQuoteChar(char* out) {
  if (!out) return 1;
  if (fQuoteChar == 0) {
    if (!fConnection) return 1;
    char quote[4] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(fConnection, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof(quote), &length))) {
      ReportErrors();
      return 1;
    }
    fQuoteChar = sWORD(static_cast<unsigned char>(quote[0]));
  }
  *out = char(fQuoteChar);
  return 0;
}

short VODBCConnection::GetAsyncMode(sWORD* out) {
  SQLUINTEGER mode = 0;
  const SQLRETURN rc = fConnection ? SQLGetInfo(fConnection, SQL_ASYNC_MODE, &mode, sizeof(mode), nullptr) : SQL_ERROR;
  if (out) *out = SQL_SUCCEEDED(rc) ? sWORD(mode & 0xFFFF) : 0;
  return rc;
}

bool VODBCConnection::IsFunctionSupported(sWORD function, uint8_t* cache) {
  if (!cache) return false;
  if ((*cache & 0x7E) == 0 && fConnection) {
    SQLUSMALLINT supported = 0;
    if (SQL_SUCCEEDED(SQLGetFunctions(fConnection, SQLUSMALLINT(function), &supported)))
      *cache = supported ? 0x7F : 0x7E;
  }
  return (*cache & 1) != 0;
}

sWORD VODBCConnection::EnableAutoCommit() {
  if (AllocateHandles() != 0) return 1;
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                       SQL_IS_INTEGER))) {
    ReportErrors();
    return 1;
  }
  fAutoCommit = 1;
  return 0;
}

sWORD VODBCConnection::DisableAutoCommit() {
  if (AllocateHandles() != 0) return 1;
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                       SQL_IS_INTEGER)))
    return 1;
  fAutoCommit = 0;
  return 0;
}

bool VODBCConnection::Commit() {
  if (fAutoCommit || !fConnection) return false;
  if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, fConnection, SQL_COMMIT))) return false;
  ReportErrors();
  return true;
}

bool VODBCConnection::Rollback() {
  if (fAutoCommit || !fConnection) return false;
  if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, fConnection, SQL_ROLLBACK))) return false;
  ReportErrors();
  return true;
}

sWORD VODBCConnection::SetConnectionTimeout(sLONG seconds) {
  if (AllocateHandles() != 0 ||
      !SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(intptr_t(seconds)), 0))) {
    ReportErrors();
    return 1;
  }
  fConnectionTimeout = seconds;
  return 0;
}

sWORD VODBCConnection::GetConnectionTimeout(sLONG* out) {
  SQLULEN value = 0;
  if (!out || !fConnection ||
      !SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, &value, SQL_IS_INTEGER, nullptr)))
    return 1;
  *out = sLONG(value);
  return 0;
}

sWORD VODBCConnection::SetAsyncEnable(bool on) {
  if (!fConnection) return 1;
  return SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE,
                                         reinterpret_cast<SQLPOINTER>(intptr_t(on ? 1 : 0)), 0))
             ? 0
             : 1;
}

sWORD VODBCConnection::GetAsyncEnable(bool* out) {
  SQLULEN value = 0;
  if (!out || !fConnection ||
      !SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, &value, SQL_IS_INTEGER, nullptr))) {
    ReportErrors();
    return 1;
  }
  *out = value != 0;
  return 0;
}

sWORD VODBCConnection::SetMaxLength(sLONG value) {
  if (!fConnection) return 1;
  return SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_MAX_LENGTH, reinterpret_cast<SQLPOINTER>(intptr_t(value)), 0))
             ? 0
             : 1;
}

short VODBCConnection::GetMaxLength(sLONG* out) {
  if (!out || !fConnection) return 1;
  SQLULEN value = 0;
  const SQLRETURN rc = SQLGetConnectAttr(fConnection, SQL_ATTR_MAX_LENGTH, &value, SQL_IS_INTEGER, nullptr);
  if (SQL_SUCCEEDED(rc)) *out = sLONG(value);
  return rc;
}

VODBCRecordSet* VODBCConnection::GetStatement() {
  if (!IsAllocated()) {
    fStatement.reset();
    return nullptr;
  }
  if (!fStatement) fStatement = std::make_unique<VODBCRecordSet>(this);
  return fStatement.get();
}

sWORD VODBCConnection::ReportErrors() {
  fErrorFlag = -1;
  sWORD result = 0;
  if (fStatement && fStatement->GetHandle()) result = ReportODBCDiagnostics(fStatement->GetHandle(), kODBCHandleStatement);
  if (result == 0 || result == 1) result = ReportODBCDiagnostics(fConnection, kODBCHandleConnection);
  return result;
}

bool VODBCConnection::GetFirstDiagnostic(sLONG* outNative, VString& outState, VString& outMessage) {
  if (fStatement && fStatement->GetHandle() &&
      GetFirstODBCDiagnostic(fStatement->GetHandle(), kODBCHandleStatement, outNative, outState, outMessage))
    return true;
  return GetFirstODBCDiagnostic(fConnection, kODBCHandleConnection, outNative, outState, outMessage);
}

sLONG VODBCConnection::GetNarrowCharSet() const {
  if (fCharSet == kODBCWideCharSet || fCharSet <= 0) return nexa::VTC_UTF_8;
  return fCharSet;
}

void VODBCConnection::EncodeText(const VString& text, std::vector<char>& out) const {
  out.clear();
  if (IsWide()) {
    out.resize((size_t(text.GetLength()) + 64) * 2, 0);
    std::memcpy(out.data(), text.GetCPointer(), size_t(text.GetLength()) * 2);
    return;
  }
  nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::CharSet(GetNarrowCharSet()), out);
  out.resize(out.size() + 64, 0);
}

void VODBCConnection::DecodeText(const void* bytes, sLONG length, VString& out) const {
  nexa::VTextConverters::Get()->ConvertToVString(bytes, nexa::VSize(length < 0 ? 0 : length),
                                                 nexa::CharSet(GetNarrowCharSet()), out);
}
