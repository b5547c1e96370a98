#include "design/VQzDatabaseDesignView.h"

#include "database/tests/DatabaseTestSupport.h"
#include "design/MethodText.h"
#include "design/tests/ParserTestSupport.h"

using namespace nexa;

namespace {

// The parser and the printer on an engine structure: 1 Customer (name, notes, photo, amount,
// code, lines -> table 2), 2 Line (qty, price, customer), 3 Region (label).
class VQzDatabaseDesignViewTest : public database_test::StructureFixture {
 protected:
  void SetUp() override {
    SetUpParserTests();
    StructureFixture::SetUp();
  }
};

TEST_F(VQzDatabaseDesignViewTest, ParsesAndPrintsAgainstTheEngineStructure) {
  VQzDatabaseDesignView view(database.Get());
  EXPECT_EQ(view.CountTables(), 3);
  EXPECT_EQ(view.GetTableNumber(VString("REGION")), 3);
  ASSERT_NE(view.GetTableProxy(1), nullptr);
  EXPECT_TRUE(view.GetTableProxy(1)->IsSubtableField(6));
  EXPECT_EQ(view.GetTableProxy(1)->GetSubtableProxy(6)->GetTableNumber(), 0);
  EXPECT_EQ(view.GetTableProxy(4), nullptr);

  sWORD result = -1;
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(
      NewTokensFromText(1, VString("$n:=[Customer]name+amount\r[Customer]lines'qty:=[Region:3]label:1"), &view, &result));
  ASSERT_EQ(result, kMethodTextOK);
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(1))),
            "1A 00 01 6E 07 00 03 00 01 00 01 00 00 00 00 00 00 00 03 00 04 00 00 00 00 00");
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(2))), "03 00 06 00 01 00 01 00 01 00 07 00 03 00 01 00 03 00 00 00");
  VString text;
  GetTokensText(*tokens, 1, text, &view);
  EXPECT_EQ(text.ToUTF8(), "$n:=[Customer]name+amount\r[Customer]lines'qty:=[Region]label");
}

}  // namespace
