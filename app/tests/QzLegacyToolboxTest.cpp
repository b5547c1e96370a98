// The program's start-up of the legacy toolbox: the engine delegate it installs gives the
// toolbox the application's resources, the toolbox's own resource file among them, and the
// stop gives everything back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/QzLegacyToolbox.h"
#include "app/VQzEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/vuzorere/MacMemory.h"

namespace {

std::string ToolboxStartText(const oldbox::VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, oldbox::kCharSetAnsi);
  return buffer;
}

std::string ResolvedRef(const char* reference) {
  oldbox::uBYTE pstring[256];
  pstring[0] = oldbox::uBYTE(std::strlen(reference));
  std::memcpy(pstring + 1, reference, pstring[0]);
  oldbox::VStr<255> out;
  oldbox::GetHostResourceFile()->ResolveStringRef(out, pstring);
  return ToolboxStartText(out);
}

TEST(ProgramLegacyToolbox, TheToolboxReadsItsOwnResourcesThroughTheDelegate) {
  const vuzorere::Size liveBefore = vuzorere::GetLiveBlockCount();
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  ASSERT_NE(GetEngineDelegate(), nullptr);
  EXPECT_EQ(oldbox::VEngine::GetEngineDelegate(), GetEngineDelegate());
  ASSERT_NE(oldbox::GetHostResourceFile(), nullptr);
  // String lists come with their count in host order; references resolve against them.
  EXPECT_EQ(ResolvedRef(":9000,2"), "Ctrl");
  EXPECT_EQ(ResolvedRef(":9004,3"), "Please wait...");
  EXPECT_EQ(ResolvedRef("plain"), "plain");
  oldbox::VStr<63> word;
  oldbox::VSystem::Get().GetBooleanWord(word, false);
  EXPECT_EQ(ToolboxStartText(word), "False");
  // The language tables, flipped to host order.
  oldbox::sWORD script = -7;
  ASSERT_TRUE(oldbox::GetLanguageScriptCode(1041, &script));
  EXPECT_EQ(script, 1);
  oldbox::VStr<255> name;
  ASSERT_TRUE(oldbox::GetLanguageDisplayName(1036, name));
  EXPECT_EQ(ToolboxStartText(name), "French");
  StopProgramLegacyToolbox();
  EXPECT_EQ(GetEngineDelegate(), nullptr);
  EXPECT_EQ(oldbox::GetHostResourceFile(), nullptr);
  EXPECT_FALSE(oldbox::IsLegacyToolboxStarted());
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore) << "a resource handle was left behind";
  // Started again, it reads them afresh.
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  ASSERT_TRUE(oldbox::GetLanguageDisplayName(1031, name));
  EXPECT_EQ(ToolboxStartText(name), "German");
  StopProgramLegacyToolbox();
}

TEST(ProgramLegacyToolbox, WithoutItsResourceFileTheToolboxStillStarts) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  EXPECT_EQ(ResolvedRef(":9000,2"), "");
  EXPECT_EQ(ResolvedRef("plain"), "plain");
  oldbox::VStr<255> name;
  EXPECT_FALSE(oldbox::GetLanguageDisplayName(1036, name));
  StopProgramLegacyToolbox();
}

}  // namespace
