#pragma once
// A SQL session of the server on a new base of the test's own: the test makes its tables and
// data file, then opens a base context and the session on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/tests/StorexTestSupport.h"

class SQLSessionTest : public ::testing::Test {
 protected:
  void OpenContext() {
    context = nexa::CDBQzManager::RetainManager()->NewContext();
    a = context->RetainBaseContext(base.Get());
  }
  void OpenSession() {
    server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
    ASSERT_EQ(server->CreateSession(a.Get(), 0, session), nexa::VE_OK);
  }

  // Parses the text and runs every statement with the values; the last result. A failure the
  // test does not ask the message of fails the test.
  nexa::VError Run(const std::string& text, std::vector<const nexa::VValue*> inputs = {},
                   nexa::VString* message = nullptr) {
    nexa::sLONG count = 0, start = 0, end = 0;
    nexa::VString m;
    nexa::VError err = server->ParseText(session, nexa::VString(text.c_str()), count, m, start, end);
    for (nexa::sLONG i = 0; err == nexa::VE_OK && i < count; ++i) {
      nexa::sLONG8 rows = 0, columns = 0;
      err = server->ExecuteStatement(session, i, inputs, rows, columns, m);
    }
    if (message) *message = m;
    else if (err != nexa::VE_OK) ADD_FAILURE() << text << ": " << m.ToUTF8();
    return err;
  }

  storex_test::TempDir dir;
  nexa::VRefPtr<nexa::CDBQzBase> base;
  nexa::VRefPtr<nexa::CDBQzContext> context;
  nexa::VRefPtr<nexa::CDBQzBaseContext> a;
  nexa::VRefPtr<nexa::VSQLServer> server;
  nexa::sLONG8 session = 0;
};
