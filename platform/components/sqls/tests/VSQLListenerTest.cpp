// The SQL server against a real client on loopback: logging in, bound parameters, each
// connection's own transactions, and TLS with a certificate made for the test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLClient.h"
#include "platform/components/sqls/VSQLListener.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;
using json = nlohmann::json;

namespace {

// A self-signed certificate for "localhost" and 127.0.0.1, and its key, as PEM files.
void MakeCertificate(const std::string& certificateFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  X509_add_ext(certificate, names, -1);
  X509_EXTENSION_free(names);
  X509_sign(certificate, key, EVP_sha256());
  FILE* out = std::fopen(certificateFile.c_str(), "wb");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "wb");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

class SQLListener : public ::testing::Test {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("l.QZB"));
    VRefPtr<CDBQzTable> person;
    ASSERT_EQ(base->CreateTable(Table("Person", {Field("name", DB_STRING, 40), Field("age", DB_LONG)}), nullptr, &person),
              VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("l.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> a = context->RetainBaseContext(base.Get());
    AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
    AddRecord(*person, a.Get(), {Str("Bob"), Int(17)});
    server = VRefPtr<VSQLServer>::Adopt(new VSQLServer);
    listener = std::make_unique<VSQLListener>(server.Get(), base.Get(),
                                              [](const VString& user, const VString& password, sLONG& id) {
                                                id = 1;
                                                return user.ToUTF8() == "reader" && password.ToUTF8() == "s3cret";
                                              });
  }

  void Start(bool tls) {
    VSQLListener::Settings settings;
    settings.port = 0;
    settings.tls = tls;
    settings.certificateFile = dir.File("cert.pem");
    settings.keyFile = dir.File("key.pem");
    if (tls) MakeCertificate(settings.certificateFile, settings.keyFile);
    VString message;
    ASSERT_EQ(listener->Start(settings, message), VE_OK) << message.ToUTF8();
  }

  json Ask(VSQLClient& client, const json& request) {
    std::string answer;
    if (!client.Request(request.dump(), answer)) return json{{"closed", true}};
    return json::parse(answer);
  }

  json Login(VSQLClient& client, const char* user = "reader", const char* password = "s3cret") {
    return Ask(client, {{"request", "login"}, {"user", user}, {"password", password}});
  }

  json Execute(VSQLClient& client, const std::string& sql, const json& parameters = json::object()) {
    return Ask(client, {{"request", "execute"}, {"sql", sql}, {"parameters", parameters}});
  }

  TempDir dir;
  VRefPtr<CDBQzBase> base;
  VRefPtr<VSQLServer> server;
  std::unique_ptr<VSQLListener> listener;
};

}  // namespace

TEST_F(SQLListener, AClientLogsInAndRunsStatementsWithBoundParameters) {
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK) << message.ToUTF8();
  json answer = Execute(client, "SELECT 1");
  EXPECT_FALSE(answer["ok"]);
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Authentication);
  EXPECT_FALSE(Login(client, "reader", "guess")["ok"]);
  ASSERT_TRUE(Login(client)["ok"]);

  answer = Execute(client, "SELECT name, age FROM Person WHERE age > :min ORDER BY name", {{"min", 20}});
  ASSERT_TRUE(answer["ok"]) << answer.dump();
  EXPECT_EQ(answer["results"][0]["columns"], json({"name", "age"}));
  EXPECT_EQ(answer["results"][0]["rows"], json::parse(R"([["Ann", 31]])"));

  answer = Execute(client, "INSERT INTO Person (name, age) VALUES (:name, 9); SELECT name FROM Person WHERE age = 9",
                   {{"name", "x'); DROP TABLE Person; --"}});
  ASSERT_TRUE(answer["ok"]) << answer.dump();
  EXPECT_EQ(answer["results"][0]["changes"], 1);
  EXPECT_EQ(answer["results"][1]["rows"], json::parse(R"([["x'); DROP TABLE Person; --"]])"));

  answer = Execute(client, "SELECT name FROM Person WHERE age = :missing");
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_BadReference);
  answer = Execute(client, "SELECT * FROM t1");
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Parse);
}

TEST_F(SQLListener, EachConnectionHasItsOwnTransactions) {
  Start(false);
  VSQLClient first, second;
  VString message;
  ASSERT_EQ(first.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(first)["ok"]);
  ASSERT_TRUE(Login(second)["ok"]);
  ASSERT_TRUE(Execute(first, "BEGIN; INSERT INTO Person (name) VALUES ('Tmp')")["ok"]);
  EXPECT_EQ(Execute(first, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[3]]"));
  EXPECT_EQ(Execute(second, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
  // A connection that goes leaves nothing of its open transaction.
  first.Close();
  listener->Stop();
  Start(false);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(second)["ok"]);
  EXPECT_EQ(Execute(second, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
}

TEST_F(SQLListener, ATicketFromALoginOverHTTPOpensOneSessionInItsContext) {
  Start(false);
  VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base.Get());
  server->RegisterTicket(context.Get(), VString("reader"), 1, VString("12"), VString("345"));
  engine = nullptr;  // the ticket keeps what its session needs
  context = nullptr;
  VSQLClient first, second;
  VString message;
  ASSERT_EQ(first.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_FALSE(Ask(first, {{"request", "login"}, {"ticket", "999"}})["ok"]);
  EXPECT_FALSE(Ask(first, {{"request", "login"}, {"ticket", ""}})["ok"]);
  ASSERT_TRUE(Ask(first, {{"request", "login"}, {"ticket", "345"}})["ok"]);
  EXPECT_EQ(Execute(first, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
  EXPECT_FALSE(Ask(second, {{"request", "login"}, {"ticket", "345"}})["ok"]) << "a ticket serves once";
}

TEST_F(SQLListener, RepeatedWrongPasswordsCloseTheConnection) {
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_FALSE(Login(client, "reader", "a")["ok"]);
  EXPECT_FALSE(Login(client, "reader", "b")["ok"]);
  EXPECT_TRUE(Login(client, "reader", "c").contains("closed"));
}

TEST_F(SQLListener, TLSCarriesTheSessionWhenTheClientTrustsTheCertificate) {
  Start(true);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), message), VE_OK)
      << message.ToUTF8();
  ASSERT_TRUE(Login(client)["ok"]);
  EXPECT_EQ(Execute(client, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));

  // A client that trusts only the system's authorities refuses the test's certificate, and a
  // client without TLS gets no answer.
  VSQLClient doubtful;
  EXPECT_EQ(doubtful.Connect("localhost", listener->GetPort(), true, "", message), MakeSQLSError(kSQLSErr_Network));
  VSQLClient plain;
  ASSERT_EQ(plain.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_TRUE(Login(plain).contains("closed"));
}

TEST_F(SQLListener, AnAddressInUseOrUnknownIsSaid) {
  VSQLListener::Settings settings;
  settings.port = 0;
  settings.address = "not-an-address";
  VString message;
  EXPECT_EQ(listener->Start(settings, message), MakeSQLSError(kSQLSErr_Network));
  EXPECT_NE(message.ToUTF8().find("is not an address"), std::string::npos);
  Start(false);
  EXPECT_EQ(listener->Start(settings, message), MakeSQLSError(kSQLSErr_ServerRunning));
}
