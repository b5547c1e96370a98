// The program's start-up of the legacy toolbox: the engine delegate it installs gives the
// toolbox the application's resources, the toolbox's own resource file among them, and the
// stop gives everything back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/QzLegacyToolbox.h"
#include "app/VQzEngineDelegate.h"
#include "app/base/VQzDialogResponder.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"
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

// A segment that is not where its name says is asked for in the document dialog; the answer
// goes on with the reading, a cancel ends it with "not found" after the bytes before it.
TEST(ProgramLegacyToolbox, AMissingArchiveSegmentIsAskedForInTheDocumentDialog) {
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  std::string pattern = ::testing::TempDir() + "qzsegmentXXXXXX";
  const std::string folder = std::string(mkdtemp(pattern.data())) + "/";
  mkdir((folder + "moved").c_str(), 0777);
  std::string data(2500, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  {
    oldbox::VFile first(oldbox::Utf8ToPathText(folder + "X.arc"));
    oldbox::VFileStreamCutter cutter(&first, 1000);
    ASSERT_EQ(cutter.OpenWriting(), 0);
    ASSERT_EQ(cutter.PutData(data.data(), oldbox::sLONG(data.size())), 0);
    ASSERT_EQ(cutter.CloseWriting(true), 0);
  }
  ASSERT_EQ(rename((folder + "X.part002.arc").c_str(), (folder + "moved/elsewhere.arc").c_str()), 0);
  const struct {
    const char* what;
    bool answered;
    oldbox::sWORD status;
    size_t delivered;
  } cases[] = {{"answered", true, 0, 2500}, {"cancelled", false, 208, 1000 - 12}};  // after its header
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VQzScriptedDialogResponder responder;
    QzDialogAnswer answer;
    answer.hit = "ok";
    answer.cancelled = !c.answered;
    answer.values = {{"path", nexa::VString((folder + "moved/elsewhere.arc").c_str())}};
    responder.Push(answer);
    StDialogResponderInstaller installed(&responder);
    oldbox::VFile first(oldbox::Utf8ToPathText(folder + "X.part001.arc"));
    oldbox::VFileStreamCutter reader(&first, 0);
    ASSERT_EQ(reader.OpenReading(), 0);
    std::string back(2500, '\0');
    oldbox::sLONG count = 2500;
    EXPECT_EQ(reader.GetData(back.data(), &count), c.status);
    EXPECT_EQ(size_t(count), c.delivered);
    EXPECT_EQ(back.substr(0, c.delivered), data.substr(0, c.delivered));
    reader.CloseReading();
    ASSERT_EQ(responder.GetRequests().size(), 1u);
    const QzDialogRequest& asked = responder.GetRequests()[0];
    EXPECT_EQ(asked.form, "file_dialog");
    EXPECT_EQ(asked.Text("folder").ToUTF8(), folder);
    EXPECT_EQ(asked.Text("name").ToUTF8(), "X.part002.arc");
    EXPECT_EQ(asked.Text("kind").ToUTF8(), "open");
  }
  StopProgramLegacyToolbox();
  std::system(("rm -rf '" + folder + "'").c_str());
}
