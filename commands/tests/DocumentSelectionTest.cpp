#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

class DocumentSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = std::filesystem::temp_directory_path() /
              ("qz-select-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fFolder);
    std::ofstream(fFolder / "a.txt") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  void Answer(const std::string& path) {
    QzDialogAnswer answer;
    answer.hit = "ok";
    answer.values.emplace_back("path", nexa::VString(path.c_str()));
    fRunner.fResponder.Push(answer);
  }
  std::string File(const char* name) const { return (fFolder / name).string(); }

  std::filesystem::path fFolder;
  CommandTextRunner fRunner;
};

TEST_F(DocumentSelection, TheChosenDocumentIsTheResult) {
  Answer(File("a.txt"));
  ASSERT_EQ(fRunner.Run("vR:=Select document(\"\";\"txt\";\"Pick\";0;aPaths)\rvN:=Size of array(aPaths)\rvP:=aPaths{1}"), 0);
  EXPECT_EQ(fRunner.Text("vR"), "a.txt");
  EXPECT_EQ(fRunner.Text("Document"), File("a.txt"));
  EXPECT_EQ(fRunner.Number("OK"), 1);
  EXPECT_EQ(fRunner.Number("vN"), 1);
  EXPECT_EQ(fRunner.Text("vP"), File("a.txt"));
  const QzDialogRequest& request = fRunner.fResponder.GetRequests().back();
  EXPECT_EQ(request.Text("prompt").ToUTF8(), "Pick");
}

TEST_F(DocumentSelection, RefusedAnswersLeaveNothingChosen) {
  struct Case {
    const char* types;
    std::string path;  // the responder's answer; empty: cancelled
  } cases[] = {
      {"txt", ""},
      {"csv;tab", File("a.txt")},  // no requested type matches
      {"", "a.txt"},               // not a full path
  };
  for (const Case& c : cases) {
    if (c.path.empty()) {
      QzDialogAnswer cancelled;
      cancelled.cancelled = true;
      fRunner.fResponder.Push(cancelled);
    } else {
      Answer(c.path);
    }
    std::string script = std::string("Text array(aPaths;3)\rvR:=Select document(\"\";\"") + c.types +
                         "\";\"\";0;aPaths)\rvN:=Size of array(aPaths)";
    ASSERT_EQ(fRunner.Run(script), 0) << c.types << " " << c.path;
    EXPECT_EQ(fRunner.Text("vR"), "") << c.path;
    EXPECT_EQ(fRunner.Text("Document"), "") << c.path;
    EXPECT_EQ(fRunner.Number("OK"), 0) << c.path;
    EXPECT_EQ(fRunner.Number("vN"), 0) << c.path;
  }
}

TEST_F(DocumentSelection, AnExistingFileIsProposedInItsFolder) {
  fRunner.SetText("vStart", File("a.txt"));
  ASSERT_EQ(fRunner.Run("vR:=Select document(vStart)"), 0);
  const QzDialogRequest& request = fRunner.fResponder.GetRequests().back();
  EXPECT_EQ(request.Text("name").ToUTF8(), "a.txt");
  std::string folder = request.Text("folder").ToUTF8();
  EXPECT_EQ(std::filesystem::path(folder).lexically_normal(), (fFolder / "").lexically_normal());
  EXPECT_EQ(fRunner.Number("OK"), 0);  // the script was used up: cancelled
}

}  // namespace
