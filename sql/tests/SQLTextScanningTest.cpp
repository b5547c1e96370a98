// Statements split and INTO clauses taken off by the program itself.
#include <gtest/gtest.h>

#include "sql/SQLTextScanning.h"

using nexa::VString;

namespace {

std::vector<std::string> Split(const char* text) {
  VString t(text);
  std::vector<VString> parts;
  SplitSQLStatements(t, parts);
  std::vector<std::string> out;
  for (const VString& p : parts) out.push_back(p.ToUTF8());
  return out;
}

std::vector<std::string> Into(const char* text, std::string* rest) {
  VString statement(text);
  std::vector<VString> items;
  ExtractIntoItems(statement, items);
  *rest = statement.ToUTF8();
  std::vector<std::string> out;
  for (const VString& i : items) out.push_back(i.ToUTF8());
  return out;
}

}  // namespace

TEST(SQLTextScanning, StatementsSplitOutsideLiteralsAndBrackets) {
  EXPECT_EQ(Split(";;\n\nSELECT a FROM t; SELECT 'x;y' FROM t;SELECT [c;d] FROM t"),
            (std::vector<std::string>{"SELECT a FROM t", "SELECT 'x;y' FROM t", "SELECT [c;d] FROM t"}));
  EXPECT_EQ(Split("SELECT 'it''s; fine' FROM t"), (std::vector<std::string>{"SELECT 'it''s; fine' FROM t"}));
  EXPECT_TRUE(Split("").empty());
}

TEST(SQLTextScanning, TheFinalIntoClauseGivesItsReferences) {
  std::string rest;
  EXPECT_EQ(Into("SELECT a, b FROM t INTO :vA, :vB;", &rest), (std::vector<std::string>{"vA", "vB"}));
  EXPECT_EQ(rest, "SELECT a, b FROM t ");
  EXPECT_TRUE(Into("SELECT a FROM t WHERE b = :vB;", &rest).empty());
  EXPECT_EQ(rest, "SELECT a FROM t WHERE b = :vB");
  EXPECT_EQ(Into("SELECT a FROM t INTO <<[my var]>>", &rest), (std::vector<std::string>{"my var"}));
  EXPECT_EQ(Into("SELECT a, b FROM t INTO :[My Table].total, :$loc", &rest),
            (std::vector<std::string>{"My Table.total", "$loc"}));
  EXPECT_EQ(rest, "SELECT a, b FROM t ");
  EXPECT_EQ(Into("SELECT a FROM t into :Table.[Field]", &rest), (std::vector<std::string>{"Table.Field"}));
  EXPECT_EQ(Into("SELECT a, b FROM t INTO :[Item]name, :[My Item]qty", &rest),
            (std::vector<std::string>{"[Item]name", "[My Item]qty"}));
  EXPECT_EQ(rest, "SELECT a, b FROM t ");
}

TEST(SQLTextScanning, BrokenReferencesAreNoClause) {
  std::string rest;
  EXPECT_TRUE(Into("SELECT a FROM t INTO :[broken", &rest).empty());
  EXPECT_TRUE(Into("SELECT a FROM t INTO x", &rest).empty());
  EXPECT_TRUE(Into("SELECT a FROM t INTO $x", &rest).empty());
}
