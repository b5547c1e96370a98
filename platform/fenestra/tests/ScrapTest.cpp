#include "FenestraTestSupport.h"
#include "platform/fenestra/VWindowServerScrap.h"

namespace nexa {
namespace {

class ScrapTest : public HeadlessWindowsTest {};

TEST_F(ScrapTest, TheScrapPutsItsKindsOnTheWindowServersClipboard) {
  auto scrap = VRefPtr<VWindowServerScrap>::Adopt(new VWindowServerScrap());
  ASSERT_TRUE(scrap->PutText(VString("café")));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(fServer.GetClipboard("text/plain;charset=utf-8", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "café");
  const ScrapKind custom = VScrapKindManager::Get()->GetCode(VString("com.example.rows"));
  ASSERT_TRUE(scrap->PutData(custom, "\x01\x02", 2));
  std::vector<ScrapKind> kinds;
  scrap->GetAllAvailableKinds(kinds);
  EXPECT_EQ(kinds, (std::vector<ScrapKind>{kScrapCodeText, custom}));  // the text stays
  EXPECT_EQ(scrap->GetDataSize(custom), 2);
  // Another program takes the clipboard: what we held is gone, and its text is read.
  fServer.SetClipboard({{"text/plain;charset=utf-8", {'x', 'y'}}});
  VString text;
  ASSERT_TRUE(scrap->GetText(text));
  EXPECT_EQ(text.ToUTF8(), "xy");
  EXPECT_EQ(scrap->GetDataSize(custom), -1);
  ASSERT_TRUE(scrap->PutData(custom, "\x03", 1));
  std::vector<std::string> types;
  fServer.GetClipboardTypes(types);
  EXPECT_EQ(types, (std::vector<std::string>{"com.example.rows"}));
  EXPECT_TRUE(scrap->Clear());
  EXPECT_FALSE(scrap->HasText());
}

}  // namespace
}  // namespace nexa
