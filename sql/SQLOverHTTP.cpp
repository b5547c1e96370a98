#include "sql/SQLOverHTTP.h"

#include "platform/components/sqls/VSQLServer.h"
#include "platform/fundus/VGuessThrottle.h"
#include "platform/fundus/VURLText.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VString Text(const std::string& utf8) { return VString(std::string_view(utf8)); }

bool BeginsWithWord(const VString& text, const char* word) {
  const VString prefix(word);
  return text.GetLength() >= prefix.GetLength() && text.GetSubString(1, prefix.GetLength()).EqualToString(prefix);
}

// Tables replicate when the engine keeps change stamps for them.
bool IsReplicationEnabled(const VSQLHTTPSync& sync, sLONG table) { return sync.keepsStamps && sync.keepsStamps(table); }

void AnswerCatalog(ISQLHTTPExchange* exchange, const VSQLHTTPSync& sync, VString rest) {
  if (!sync.server) {
    exchange->ReplyConflict("SQL Server is not available.");
    return;
  }
  rest.Remove(1, 8);  // "$catalog"
  if (rest.IsEmpty() || rest == VString("/")) {
    // Two lines per table: its name, then its last change stamp.
    std::string lines;
    if (sync.catalog)
      for (const VSyncTable& table : sync.catalog()) {
        if (!sync.names.hasTable || !sync.names.hasTable(table.table)) continue;
        lines += table.name.ToUTF8() + "\r\n" + std::to_string(table.latest) + "\r\n";
      }
    exchange->SetAnswer(std::move(lines), "text/html", "UTF-8");
    return;
  }
  if (rest[0] != u'/') {
    exchange->ReplyConflict("Malformed URL.");
    return;
  }
  VString name = nexa::DecodeURLText(rest);
  name.Remove(1, 1);
  const sLONG table = sync.names.findTable ? sync.names.findTable(name) : 0;
  if (table < 1 || !sync.names.hasTable || !sync.names.hasTable(table)) {
    exchange->ReplyConflict("Table does not exist.");
    return;
  }
  if (!IsReplicationEnabled(sync, table)) {
    exchange->ReplyConflict("Replication is not enabled.");
    return;
  }
  std::string xml = sync.definition ? sync.definition(table, name) : std::string();
  if (xml.empty())
    exchange->ReplyConflict("Table does not exist.");
  else
    exchange->SetAnswer(std::move(xml), "text/xml", "UTF-8");
}

}  // namespace

bool AnswerSQLAuthentication(ISQLHTTPExchange* exchange, const VSQLHTTPLogin& login) {
  if (!exchange) return true;
  std::string userText, passwordText;
  if (!exchange->GetRequestHeader("SQLQZ-UserName", userText)) return true;
  exchange->GetRequestHeader("SQLQZ-UserPassword", passwordText);
  const VString user = Text(userText), password = Text(passwordText);
  std::string answer;
  answer.reserve(4096);
  VRefPtr<nexa::CDBQzContext> engine;
  VRefPtr<nexa::CDBQzBaseContext> context;
  sLONG userID = 0;
  bool success = false;
  // Counted with the other servers' logins: past a few wrong ones, a try is refused unchecked.
  const std::string address = exchange->GetClientAddress();
  if (!nexa::VGuessThrottle::Shared().Admit(address, userText)) {
    exchange->SetAnswer("ERROR - Failed to authenticate: too many refused logins, try again later.\r\n", "text/html",
                        "UTF-8");
    return false;
  }
  if (login.runMethod) {
    if (login.newContext) login.newContext(engine, context);
    bool accepted = false;
    if (!login.runMethod(user, password, Text(exchange->GetClientAddress()), context.Get(), accepted, userID))
      answer += "ERROR - On SQL Authentication failed.\r\n";
    else if (!accepted)
      answer += "ERROR - Failed to authenticate.\r\n";
    else
      success = true;
    if (!success) context = nullptr;
  } else {
    success = login.checkUser && login.checkUser(user, password, userID);
    if (!success) answer += "ERROR - Failed to authenticate.\r\n";
  }
  if (success) {
    nexa::VGuessThrottle::Shared().Passed(address, userText);
    answer += "OK - Authentication successful.\r\n";
    VString salt, ticket;
    MakeSessionToken(user, password, salt);
    MakeSessionToken(user, password, ticket);
    answer += "SQLQZ-Salt:" + salt.ToUTF8() + "\r\n";
    answer += "SQLQZ-SessionTicket:" + ticket.ToUTF8() + "\r\n";
    if (login.server) login.server->RegisterTicket(context.Get(), user, userID, salt, ticket);
  }
  exchange->SetAnswer(std::move(answer), "text/html", "UTF-8");
  return false;
}

bool AnswerSyncRequest(ISQLHTTPExchange* exchange, const VSQLHTTPSync& sync) {
  if (!exchange) return true;
  const std::string url = exchange->GetRequestURL();
  const VString rest = Text(url.size() > 8 ? url.substr(8) : std::string());  // after "/qzsync/"
  if (BeginsWithWord(rest, "$catalog")) {
    AnswerCatalog(exchange, sync, rest);
    return false;
  }
  VSyncRequestParameters parameters;
  VString message;
  const bool write = !exchange->IsGetRequest();
  if (!ParseSyncRequest(rest, sync.names, parameters, message))
    exchange->ReplyConflict(message.ToUTF8());
  else if (!sync.server)
    exchange->ReplyConflict("Failed to replicate table.");
  else if (!sync.mayAccess || !sync.mayAccess(parameters.table, write))
    exchange->ReplyConflict("Access denied.");
  else if (write || !IsReplicationEnabled(sync, parameters.table) || !sync.replicate)
    // Records sent by a client are not integrated: only reading replicates.
    exchange->ReplyConflict(write ? "Failed to integrate table." : "Failed to replicate table.");
  else {
    std::string body, failure;
    if (!sync.replicate(parameters, body, failure))
      exchange->ReplyConflict(failure.empty() ? std::string("Failed to replicate table.") : failure);
    else if (parameters.json)
      exchange->SetAnswer(std::move(body), "application/json", "UTF-8");
    else
      exchange->SetAnswer(std::move(body), "application/octet-stream", "");
  }
  return false;
}
