#pragma once
// Connections of a process to a SQL server named by a data source text: ";DBQZ_SQL_LOCAL;"
// (the server of the application server this client uses), "IP:host[:port[:ssl]]" (a host in
// square brackets for IPv6) or "QZ:name[:port[:ssl]]" (a server publishing that name on the
// network). Any other text names no SQL server.
#include <memory>
#include <string>

#include "platform/fundus/VString.h"

struct CommandCall;
namespace nexa {
class CSQLQzConnection;
}

struct VSQLServerAddress {
  bool local = false;      // ";DBQZ_SQL_LOCAL;"
  bool published = false;  // "QZ:": `host` is the published name
  std::string host;
  nexa::sLONG port = 0;
  bool encrypted = false;
};

// Reads a source text, the settings' port and TLS choice standing in for the parts left out;
// false when the text names no SQL server.
bool ParseSQLServerSource(const nexa::VString& source, nexa::sLONG defaultPort, bool defaultSSL,
                          VSQLServerAddress& out);

// Connects and logs in within the time-out: null with the error (0 when the text names no SQL
// server) and a message. A TLS server's certificate must chain to the authorities of the file
// "trusted.pem" of the database's Resources folder when there is one, else to the system's.
std::unique_ptr<nexa::CSQLQzConnection> ConnectSQLServer(const CommandCall& call, const nexa::VString& source,
                                                         const nexa::VString& user, const nexa::VString& password,
                                                         nexa::sLONG timeoutMs, nexa::VError& outError,
                                                         nexa::VString& outMessage);
