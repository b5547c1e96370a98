// Data source texts that name a SQL server: the parts read, the settings standing in for the
// parts left out, and the texts that name none.
#include <gtest/gtest.h>

#include "sql/SQLServerConnection.h"

namespace {

TEST(SQLServerSource, EachFormGivesItsHostPortAndEncryption) {
  struct Case {
    const char* source;
    bool defaultSSL;
    bool local, published;
    const char* host;
    nexa::sLONG port;
    bool encrypted;
  };
  const Case cases[] = {
      {";DBQZ_SQL_LOCAL;", false, true, false, "", 19812, false},
      {";dbqz_sql_local;", true, true, false, "", 19812, true},
      {"IP:192.168.1.5", true, false, false, "192.168.1.5", 19812, true},  // the settings' port and TLS
      {"ip:db.example.org:1234", true, false, false, "db.example.org", 1234, false},
      {"IP:[::1]:5000:ssl", false, false, false, "::1", 5000, true},
      {"IP:[fe80::1%eth0]", false, false, false, "fe80::1%eth0", 19812, false},
      {"IP:10.0.0.1::SSL", false, false, false, "10.0.0.1", 19812, true},
      {"IP:10.0.0.1:99:plain", true, false, false, "10.0.0.1", 99, false},
      {"QZ:Sales", true, false, true, "Sales", 19812, true},  // without its own, the setting
      {"qz:Sales:4000", true, false, true, "Sales", 4000, true},
      {"QZ:Sales:4000:nossl", true, false, true, "Sales", 4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    VSQLServerAddress address;
    ASSERT_TRUE(ParseSQLServerSource(nexa::VString(c.source), 19812, c.defaultSSL, address));
    EXPECT_EQ(address.local, c.local);
    EXPECT_EQ(address.published, c.published);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.encrypted, c.encrypted);
  }
}

TEST(SQLServerSource, OtherTextsAndBrokenAddressesNameNoServer) {
  for (const char* source : {"MyDSN", "", "IP:", "IP:[::1", "IP:[::1]x", "IP:host:port", "IP:host:70000",
                             "IP:host:-1", "QZ:", " ;DBQZ_SQL_LOCAL;", "DRIVER=SQLite3;DATABASE=a.db"}) {
    SCOPED_TRACE(source);
    VSQLServerAddress address;
    EXPECT_FALSE(ParseSQLServerSource(nexa::VString(source), 19812, false, address));
  }
}

}  // namespace
