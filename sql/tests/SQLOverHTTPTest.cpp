// Logins and synchronisation requests of outside SQL clients over HTTP, on an exchange that
// records the answer: status lines, tickets given to the SQL server, and the 409 messages.
#include <gtest/gtest.h>

#include <map>

#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "sql/SQLOverHTTP.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

class RecordedExchange : public ISQLHTTPExchange {
 public:
  bool GetRequestHeader(const std::string& name, std::string& out) const override {
    auto it = headers.find(name);
    if (it == headers.end()) return false;
    out = it->second;
    return true;
  }
  std::string GetRequestURL() const override { return url; }
  bool IsGetRequest() const override { return get; }
  std::string GetClientAddress() const override { return "127.0.0.1"; }
  void ReplyConflict(const std::string& message) override {
    status = 409;
    body = message;
  }
  void SetAnswer(std::string bytes, const std::string& mediaType, const std::string& charset) override {
    status = 200;
    body = std::move(bytes);
    type = mediaType + (charset.empty() ? "" : ";" + charset);
  }

  std::map<std::string, std::string> headers;
  std::string url;
  bool get = true;
  int status = 0;
  std::string body, type;
};

// The value of a "Name:value" line of the answer.
std::string Line(const std::string& body, const std::string& name) {
  const size_t at = body.find(name + ":");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 1;
  return body.substr(start, body.find("\r\n", start) - start);
}

class SQLLoginOverHTTP : public ::testing::Test {
 protected:
  void SetUp() override {
    server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
    login.server = server.Get();
    login.checkUser = [](const VString& user, const VString& password, sLONG& id) {
      id = 7;
      return user == VString("reader") && password == VString("s3cret");
    };
    exchange.headers = {{"SQLQZ-UserName", "reader"}, {"SQLQZ-UserPassword", "s3cret"}};
  }

  bool TicketOpens(const std::string& ticket, sLONG* outUser = nullptr) {
    VRefPtr<nexa::CDBQzContext> engine;
    VRefPtr<nexa::CDBQzBaseContext> context;
    sLONG user = 0;
    const bool found = server->TakeTicket(VString(std::string_view(ticket)), engine, context, user);
    if (outUser) *outUser = user;
    return found;
  }

  VRefPtr<nexa::VSQLServer> server;
  VSQLHTTPLogin login;
  RecordedExchange exchange;
};

}  // namespace

TEST_F(SQLLoginOverHTTP, AKnownUserGetsASaltAndATicketThatOpensASession) {
  EXPECT_FALSE(AnswerSQLAuthentication(&exchange, login));
  EXPECT_EQ(exchange.status, 200);
  EXPECT_EQ(exchange.type, "text/html;UTF-8");
  ASSERT_EQ(exchange.body.rfind("OK - Authentication successful.\r\nSQLQZ-Salt:", 0), 0u) << exchange.body;
  const std::string salt = Line(exchange.body, "SQLQZ-Salt"), ticket = Line(exchange.body, "SQLQZ-SessionTicket");
  EXPECT_GE(ticket.size(), 16u);
  EXPECT_NE(salt, ticket);
  sLONG user = 0;
  EXPECT_TRUE(TicketOpens(ticket, &user));
  EXPECT_EQ(user, 7);

  RecordedExchange again = exchange;
  EXPECT_FALSE(AnswerSQLAuthentication(&again, login));
  EXPECT_NE(Line(again.body, "SQLQZ-SessionTicket"), ticket);
  EXPECT_NE(Line(again.body, "SQLQZ-Salt"), salt);
}

TEST_F(SQLLoginOverHTTP, RefusalsAreStatusLinesWithoutTicket) {
  exchange.headers["SQLQZ-UserPassword"] = "guess";
  EXPECT_FALSE(AnswerSQLAuthentication(&exchange, login));
  EXPECT_EQ(exchange.status, 200);
  EXPECT_EQ(exchange.body, "ERROR - Failed to authenticate.\r\n");

  RecordedExchange anonymous;
  EXPECT_TRUE(AnswerSQLAuthentication(&anonymous, login)) << "no user name: the caller answers 500";
  EXPECT_EQ(anonymous.status, 0);
  EXPECT_TRUE(AnswerSQLAuthentication(nullptr, login));
}

TEST_F(SQLLoginOverHTTP, TheAuthenticationMethodDecidesWhenThereIsOne) {
  struct Case {
    bool runs, accepts;
    const char* firstLine;
  } cases[] = {{true, true, "OK - Authentication successful.\r\n"},
               {true, false, "ERROR - Failed to authenticate.\r\n"},
               {false, false, "ERROR - On SQL Authentication failed.\r\n"}};
  for (const Case& c : cases) {
    VString seenAddress, seenPassword;
    login.runMethod = [&](const VString&, const VString& password, const VString& address, nexa::CDBQzBaseContext*,
                          bool& accepted, sLONG& user) {
      seenAddress = address;
      seenPassword = password;
      accepted = c.accepts;
      user = 3;
      return c.runs;
    };
    login.checkUser = nullptr;  // the method alone decides
    RecordedExchange answer = exchange;
    EXPECT_FALSE(AnswerSQLAuthentication(&answer, login));
    EXPECT_EQ(answer.body.rfind(c.firstLine, 0), 0u) << answer.body;
    EXPECT_EQ(seenAddress.ToUTF8(), "127.0.0.1");
    EXPECT_EQ(seenPassword.ToUTF8(), "s3cret");
    const std::string ticket = Line(answer.body, "SQLQZ-SessionTicket");
    EXPECT_EQ(!ticket.empty(), c.accepts && c.runs);
    if (!ticket.empty()) {
      EXPECT_TRUE(TicketOpens(ticket));
    }
  }
}

TEST(SyncOverHTTP, EachRequestGetsItsAnswer) {
  auto server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  VSQLHTTPSync sync;
  sync.server = server.Get();
  sync.names.findTable = [](const VString& name) -> sLONG { return name.EqualToString(VString("Person")) ? 1 : 0; };
  sync.names.hasTable = [](sLONG table) { return table == 1; };
  sync.names.findField = [](sLONG, const VString& name) -> sLONG { return name == VString("name") ? 1 : 0; };
  bool allowed = true;
  sync.mayAccess = [&](sLONG, bool) { return allowed; };
  struct Case {
    const char* url;
    bool get, allowed;
    int status;
    const char* body;
  } cases[] = {{"/qzsync/$catalog", true, true, 200, ""},
               {"/qzsync/$CATALOG/", true, true, 200, ""},
               {"/qzsync/$catalogs", true, true, 409, "Malformed URL."},
               {"/qzsync/$catalog/Nobody", true, true, 409, "Table does not exist."},
               {"/qzsync/$catalog/Per%73on", true, true, 409, "Replication is not enabled."},
               {"/qzsync/Person", true, true, 409, "Field list is missing."},
               {"/qzsync/Person/age", true, true, 409, "Field does not exist."},
               {"/qzsync/Person/name", true, false, 409, "Access denied."},
               {"/qzsync/Person/name?$stamp=4", true, true, 409, "Failed to replicate table."},
               {"/qzsync/Person/name", false, true, 409, "Failed to integrate table."}};
  for (const Case& c : cases) {
    RecordedExchange exchange;
    exchange.url = c.url;
    exchange.get = c.get;
    allowed = c.allowed;
    EXPECT_FALSE(AnswerSyncRequest(&exchange, sync)) << c.url;
    EXPECT_EQ(exchange.status, c.status) << c.url;
    EXPECT_EQ(exchange.body, c.body) << c.url;
  }
  sync.server = nullptr;
  RecordedExchange catalog;
  catalog.url = "/qzsync/$catalog";
  EXPECT_FALSE(AnswerSyncRequest(&catalog, sync));
  EXPECT_EQ(catalog.body, "SQL Server is not available.");
  EXPECT_TRUE(AnswerSyncRequest(nullptr, sync));
}

TEST(SyncOverHTTP, TablesThatKeepStampsAreListedDescribedAndReplicated) {
  auto server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  VSQLHTTPSync sync;
  sync.server = server.Get();
  sync.names.findTable = [](const VString& name) -> sLONG { return name.EqualToString(VString("Person")) ? 1 : 0; };
  sync.names.hasTable = [](sLONG table) { return table == 1 || table == 2; };
  sync.names.findField = [](sLONG, const VString& name) -> sLONG { return name == VString("name") ? 1 : 0; };
  sync.mayAccess = [](sLONG, bool) { return true; };
  sync.keepsStamps = [](sLONG table) { return table == 1; };
  sync.catalog = [] {
    // Table 3 has no proxy: it is left out.
    return std::vector<VSyncTable>{{1, VString("Person"), 12}, {3, VString("Gone"), 4}};
  };
  sync.definition = [](sLONG, const VString& root) { return "<" + root.ToUTF8() + "/>"; };
  VSyncRequestParameters asked;
  bool fails = false;
  sync.replicate = [&](const VSyncRequestParameters& request, std::string& body, std::string&) {
    asked = request;
    body = R"({"latest":12})";
    return !fails;
  };
  struct Case {
    const char* url;
    bool get;
    int status;
    const char* body;
    const char* type;
  } cases[] = {
      {"/qzsync/$catalog", true, 200, "Person\r\n12\r\n", "text/html;UTF-8"},
      {"/qzsync/$catalog/Person", true, 200, "<Person/>", "text/xml;UTF-8"},
      {"/qzsync/Person/name?$stamp=4&$top=2", true, 200, R"({"latest":12})", "application/octet-stream"},
      {"/qzsync/Person/name?$format=json", true, 200, R"({"latest":12})", "application/json;UTF-8"},
      {"/qzsync/Person/name", false, 409, "Failed to integrate table.", ""},
  };
  for (const Case& c : cases) {
    RecordedExchange exchange;
    exchange.url = c.url;
    exchange.get = c.get;
    EXPECT_FALSE(AnswerSyncRequest(&exchange, sync)) << c.url;
    EXPECT_EQ(exchange.status, c.status) << c.url;
    EXPECT_EQ(exchange.body, c.body) << c.url;
    EXPECT_EQ(exchange.type, c.type) << c.url;
  }
  RecordedExchange paged;
  paged.url = "/qzsync/Person/name?$stamp=4&$skip=1&$top=2";
  AnswerSyncRequest(&paged, sync);
  EXPECT_EQ(asked.table, 1);
  EXPECT_EQ(asked.fields, std::vector<sLONG>{1});
  EXPECT_EQ(asked.stamp, 4);
  EXPECT_EQ(asked.skip, 1);
  EXPECT_EQ(asked.top, 2);
  fails = true;
  RecordedExchange failed;
  failed.url = "/qzsync/Person/name";
  AnswerSyncRequest(&failed, sync);
  EXPECT_EQ(failed.status, 409);
  EXPECT_EQ(failed.body, "Failed to replicate table.");
}
