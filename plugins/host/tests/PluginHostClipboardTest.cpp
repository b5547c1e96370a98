// The clipboard selector against the program's scrap: RTF goes there under the name other
// programs use, and comes back from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VObject.h"
#include "plugins/host/PluginHostClipboard.h"

namespace {

constexpr int32_t kRTF = QZ_CLIPBOARD_KIND('R', 'T', 'F', ' ');
constexpr int32_t kText = QZ_CLIPBOARD_KIND('T', 'E', 'X', 'T');

class PluginClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    fScrap = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VPrivateScrap());
    nexa::VScrap::SetPublicScrap(fScrap.Get());
  }
  void TearDown() override { nexa::VScrap::SetPublicScrap(nullptr); }

  static int16_t Call(int16_t operation, int32_t kind, QzBlock* data) {
    QzHostCallBlock block{};
    block.param1 = operation;
    block.long1 = kind;
    block.handle = data;
    AnswerPluginClipboard(block);
    return block.error;
  }
  static int16_t Put(int32_t kind, const std::string& bytes) {
    QzBlock data{const_cast<char*>(bytes.data()), int64_t(bytes.size())};
    return Call(QZ_CLIPBOARD_PUT, kind, &data);
  }
  static int16_t Get(int32_t kind, std::string& out) {
    QzBlock data{nullptr, 0};
    const int16_t error = Call(QZ_CLIPBOARD_GET, kind, &data);
    out.assign(static_cast<const char*>(data.data), size_t(data.size));
    std::free(data.data);
    return error;
  }
  static nexa::ScrapKind RTFKind() { return nexa::VScrapKindManager::Get()->GetCode(nexa::VString("text/rtf")); }

  nexa::VRefPtr<nexa::VScrap> fScrap;
};

TEST_F(PluginClipboard, RTFGoesOnTheClipboardAsTextRTFBesideItsText) {
  const std::string rtf = "{\\rtf1\\ansi {\\b Ada}}", text = "Ada";
  ASSERT_EQ(Call(QZ_CLIPBOARD_CLEAR, 0, nullptr), 0);
  ASSERT_EQ(Put(kText, text), 0);
  ASSERT_EQ(Put(kRTF, rtf), 0);
  std::vector<uint8_t> held;
  ASSERT_TRUE(fScrap->GetData(RTFKind(), held));
  EXPECT_EQ(std::string(held.begin(), held.end()), rtf);
  std::string back;
  EXPECT_EQ(Get(kRTF, back), 0);
  EXPECT_EQ(back, rtf);
  EXPECT_EQ(Get(kText, back), 0);
  EXPECT_EQ(back, text);
}

TEST_F(PluginClipboard, RTFAnotherProgramPutIsReadAndItsAbsenceSaid) {
  std::string back;
  // Only text there: no RTF, and the block stays empty.
  fScrap->PutText(nexa::VString("plain"));
  EXPECT_EQ(Get(kRTF, back), 1);
  EXPECT_TRUE(back.empty());
  // Bytes as another program offered them, malformed ones too: handed over as they are.
  const std::string offered = "{\\rtf1 {\\i unclosed";
  fScrap->Clear();
  fScrap->PutData(RTFKind(), offered.data(), offered.size());
  EXPECT_EQ(Get(kRTF, back), 0);
  EXPECT_EQ(back, offered);
  EXPECT_EQ(Get(kText, back), 1);
}

// A clipboard that hands its text for whatever kind is asked, and lists the text alone, as some
// programs serve it: no RTF comes from there, only the text.
TEST(PluginClipboardOfAnotherProgram, TextServedForEveryKindIsNotTakenForRTF) {
  class AnswersAnyKind final : public nexa::VScrap {
   public:
    bool GetData(nexa::ScrapKind, std::vector<uint8_t>& out) const override {
      out.assign(kText.begin(), kText.end());
      return true;
    }
    void GetAllAvailableKinds(std::vector<nexa::ScrapKind>& out) const override { out = {nexa::kScrapCodeText}; }
    const std::string kText = "From é";
  };
  nexa::VRefPtr<nexa::VScrap> scrap = nexa::VRefPtr<nexa::VScrap>::Adopt(new AnswersAnyKind());
  nexa::VScrap::SetPublicScrap(scrap.Get());
  QzBlock data{nullptr, 0};
  QzHostCallBlock block{};
  block.param1 = QZ_CLIPBOARD_GET;
  block.long1 = kRTF;
  block.handle = &data;
  AnswerPluginClipboard(block);
  EXPECT_EQ(block.error, 1);
  EXPECT_EQ(data.data, nullptr);
  block.long1 = kText;
  AnswerPluginClipboard(block);
  EXPECT_EQ(block.error, 0);
  EXPECT_EQ(std::string(static_cast<const char*>(data.data), size_t(data.size)), "From é");
  std::free(data.data);
  nexa::VScrap::SetPublicScrap(nullptr);
}

}  // namespace
