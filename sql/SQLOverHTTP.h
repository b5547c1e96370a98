#pragma once
// SQL over HTTP: the two requests of outside SQL clients that the web server hands to a web
// process. "/qzsqlauth/" logs a client in with the user name and password of its headers and
// answers status lines, with a salt and a session ticket of the SQL server on success (the
// ticket then opens a session of the SQL server). "/qzsync/" reads the catalog and the
// definitions of the tables that replicate, and exchanges their changed records.
//
// The handlers work on an exchange: what they read of the request and write of the answer.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "sql/SQLSyncURL.h"

namespace nexa {
class CDBQzBaseContext;
class CDBQzContext;
class VSQLServer;
}  // namespace nexa

class ISQLHTTPExchange {
 public:
  virtual ~ISQLHTTPExchange() = default;
  virtual bool GetRequestHeader(const std::string& name, std::string& out) const = 0;
  // The target as received: path and query, not decoded.
  virtual std::string GetRequestURL() const = 0;
  virtual bool IsGetRequest() const = 0;
  virtual std::string GetClientAddress() const = 0;
  // Status 409 with the message (none when empty), never cached.
  virtual void ReplyConflict(const std::string& message) = 0;
  // Status 200 with the body, never cached; no character set when it is empty.
  virtual void SetAnswer(std::string body, const std::string& mediaType, const std::string& charset) = 0;
};

// What a login over HTTP asks of the application.
struct VSQLHTTPLogin {
  nexa::VSQLServer* server = nullptr;  // null: no SQL server to give the ticket to
  // onSqlAuthentication, when the database has it: runs it with the user name, the password and
  // the client's address in the given base context; false when it failed to run, else
  // `outAccepted` is its answer and `outUser` the user it left current.
  std::function<bool(const nexa::VString& user, const nexa::VString& password, const nexa::VString& address,
                     nexa::CDBQzBaseContext* context, bool& outAccepted, nexa::sLONG& outUser)>
      runMethod;
  // A fresh engine context and base context on the data, for the method and the session (may
  // give none).
  std::function<void(nexa::VRefPtr<nexa::CDBQzContext>& outEngine, nexa::VRefPtr<nexa::CDBQzBaseContext>& outBase)>
      newContext;
  // Without the method: the users' check; the user's number into outUser.
  std::function<bool(const nexa::VString& user, const nexa::VString& password, nexa::sLONG& outUser)> checkUser;
};

// A table that keeps change stamps, as the catalog lists it.
struct VSyncTable {
  nexa::sLONG table = 0;
  nexa::VString name;
  nexa::sLONG8 latest = 0;  // its last change stamp
};

// What a synchronisation asks of the application.
struct VSQLHTTPSync {
  nexa::VSQLServer* server = nullptr;
  VSyncNames names;
  // Whether the web process's user may read (GET) or write the table.
  std::function<bool(nexa::sLONG table, bool write)> mayAccess;
  // Whether the table keeps change stamps (replication is enabled for it).
  std::function<bool(nexa::sLONG table)> keepsStamps;
  // The tables that keep change stamps.
  std::function<std::vector<VSyncTable>()> catalog;
  // The table's fields as XML under a root element of the given name; empty when it has none.
  std::function<std::string(nexa::sLONG table, const nexa::VString& root)> definition;
  // The changes since the request's stamp as a JSON text; false with a message when it failed.
  std::function<bool(const VSyncRequestParameters& request, std::string& outBody, std::string& outMessage)> replicate;
};

// false: the answer is made; true: no exchange, or no user name (the caller answers 500).
bool AnswerSQLAuthentication(ISQLHTTPExchange* exchange, const VSQLHTTPLogin& login);
bool AnswerSyncRequest(ISQLHTTPExchange* exchange, const VSQLHTTPSync& sync);
