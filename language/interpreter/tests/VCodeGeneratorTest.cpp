#include "language/interpreter/VCodeGenerator.h"

#include <gtest/gtest.h>

#include "language/interpreter/VLegacyLanguage.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

std::string Text(const VCodeGenerator& generator) {
  VString text;
  generator.GetText(text);
  return text.ToUTF8();
}

}  // namespace

TEST(VCodeGenerator, LinesEndWithALineFeed) {
  VCodeGenerator generator;
  EXPECT_EQ(Text(generator), "");
  generator.NewLine();
  generator.NewLine();
  EXPECT_EQ(Text(generator), "\n\n");
  VCodeGenerator comment;
  comment.AppendComment(VString());
  comment.AppendComment(VString("proxy"));
  EXPECT_EQ(Text(comment), "// \n// proxy\n");
  VCodeGenerator legacy;
  legacy.AppendCString("caf\x8E");  // legacy bytes: e with acute accent
  EXPECT_EQ(Text(legacy), "caf\xC3\xA9");
}

TEST(VCodeGenerator, CommandCallsByNumber) {
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadDefaultLocalizationFolders(QZ_SOURCE_DIR "/app/Resources"), VE_OK);
  ASSERT_TRUE(VLegacyLanguage::Get().Init(localizer, false, QZ_SOURCE_DIR "/app/Resources"));
  localizer->Release();

  VCodeGenerator generator;
  generator.AppendCommandCall(284, {"$1"});
  generator.AppendAssignment("$0", 12, {"$1", nullptr, "3"});
  generator.AppendCommandCall(239, {});
  EXPECT_EQ(Text(generator), "Declare text($1)\n$0:=Substring($1;;3)\nStart transaction\n");
}
