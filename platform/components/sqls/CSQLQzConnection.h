#pragma once
// A process's connection to the SQL server of an application, this one's or another's, made by
// the connector and logged in: statements go with the values of their references by name and
// the rows of the last statement that gave any come back as a result. TLS when asked, the
// server's certificate checked.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/sqls/VSQLClient.h"

namespace nexa {

class VSQLResult;
class VValue;

using SQLNamedValues = std::vector<std::pair<VString, const VValue*>>;

class CSQLQzConnection {
 public:
  CSQLQzConnection() = default;
  CSQLQzConnection(const CSQLQzConnection&) = delete;
  CSQLQzConnection& operator=(const CSQLQzConnection&) = delete;
  ~CSQLQzConnection();

  // The text's statements, run by the server in order; `parameters` gives each reference's
  // value under its name as written after the colon ("$x", "vCount", "[Person]name"). The
  // result is that of the last statement (null when the text has none). An error of the server
  // comes with its own code and message; a lost connection is 'SQLS' 1503.
  VError Execute(const VString& sql, const SQLNamedValues& parameters, VRefPtr<VSQLResult>& outResult,
                 VString& outMessage);
  // How long an answer may keep the connection waiting (milliseconds; 0 without limit).
  void SetIdleTimeOut(sLONG milliseconds);
  sLONG GetIdleTimeOut() const { return fIdleTimeOut; }
  bool IsConnected() const { return fClient.IsConnected(); }

 private:
  friend class SQLQzConnector;
  VSQLClient fClient;
  sLONG fIdleTimeOut = 0;
};

class SQLQzConnector {
 public:
  // Connects and logs in within the time-out (milliseconds). `trustFile` (PEM) holds the
  // authorities that a TLS server's certificate must chain to; empty: the system's. Null with
  // 'SQLS' 1503 when no server answers in time, 1501 when the login is refused.
  static std::unique_ptr<CSQLQzConnection> Connect(const std::string& host, sLONG port, bool encrypted,
                                                   const std::string& trustFile, const VString& user,
                                                   const VString& password, sLONG timeoutMs, VError& outError,
                                                   VString& outMessage);
};

// The server's JSON answer of an execution as a result: the last of its results, or null.
// 'SQLS' 1502 when the answer is not one.
VError SQLResultOfAnswer(const std::string& answer, VRefPtr<VSQLResult>& outResult, VString& outMessage);

}  // namespace nexa
