// The error list of a compiler run: grouping by method, duplicates, hiding a kind, navigation
// and the errors file.
#include "design/compiler/ACompilerErrorList.h"
#include "design/compiler/ACompilerWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lists/VTree.h"

using namespace nexa;

namespace {

ACompilerError* ErrListTestEntry(sLONG method, sLONG line, const char* message, bool isError,
                                 const char* name = "M") {
  return new ACompilerError(method, line, VString(message), VString(name), isError ? 1 : 0);
}

std::string ErrListTestRead(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ErrListTestFolder {
  ErrListTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzerrlistXXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ErrListTestFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

}  // namespace

TEST(ACompilerErrorListTest, DuplicatesShowOnceAndReferencesFollowTheKinds) {
  ACompilerErrorList list;
  list.AddError(ErrListTestEntry(5, 3, "unused", false));
  list.AddError(ErrListTestEntry(5, 3, "unused", false));  // pending twin: dropped
  EXPECT_EQ(list.GetWarningCount(), 1);
  list.Flush();
  list.AddError(ErrListTestEntry(5, 3, "unused", false));  // twin of a listed child: dropped at flush
  list.Flush();
  VTree* tree = list.GetList();
  ASSERT_EQ(tree->GetItemCount(), 1);
  VTreeItem* method = tree->GetItemAt(1);
  EXPECT_EQ(method->GetSubList()->GetItemCount(), 1);
  EXPECT_EQ(method->GetRef(), 2);  // warnings only
  EXPECT_EQ(method->GetLongProperty(VString("X")), 5);
  list.AddError(ErrListTestEntry(5, 7, "bad token", true));
  list.Flush();
  EXPECT_EQ(method->GetRef(), 1);
  EXPECT_EQ(method->GetSubList()->GetItemCount(), 2);
  VString text;
  method->GetSubList()->GetItemAt(2)->GetText(text);
  EXPECT_EQ(text.ToUTF8(), "7: bad token");
  EXPECT_EQ(method->GetSubList()->GetItemAt(2)->GetRef(), 0);
}

TEST(ACompilerErrorListTest, HidingWarningsEmptiesMethodsAndShowingRestoresThem) {
  ACompilerErrorList list;
  list.AddError(ErrListTestEntry(1, 1, "w1", false, "A"));
  list.AddError(ErrListTestEntry(2, 2, "e2", true, "B"));
  list.AddError(ErrListTestEntry(2, 3, "w3", false, "B"));
  list.Flush();
  list.SetShowWarnings(false);
  VTree* tree = list.GetList();
  ASSERT_EQ(tree->GetItemCount(), 1);  // method A had only a warning
  EXPECT_EQ(tree->GetItemAt(1)->GetSubList()->GetItemCount(), 1);
  EXPECT_EQ(list.CountPending(), 2u);
  list.SetShowWarnings(true);
  ASSERT_EQ(tree->GetItemCount(), 2);
  EXPECT_EQ(tree->GetItemAt(2)->GetUserValue(), 1);  // back at the end
  EXPECT_EQ(tree->GetItemAt(1)->GetSubList()->GetItemCount(), 2);
}

TEST(ACompilerErrorListTest, NavigationStopsAtBothEnds) {
  ACompilerErrorList list;
  list.AddError(ErrListTestEntry(1, 1, "a", true));
  list.AddError(ErrListTestEntry(1, 2, "b", true));
  list.AddError(ErrListTestEntry(2, 9, "c", true));
  list.Flush();
  ACompilerError* first = list.GetCurrent();
  ASSERT_TRUE(first);
  EXPECT_EQ(list.PreviousError(), nullptr);
  ACompilerError* second = list.NextError();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->fLine, 2);
  list.SelectError(second, true);
  ACompilerError* third = list.NextError();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->fLine, 9);
  list.SelectError(third, false);
  EXPECT_EQ(list.NextError(), nullptr);
  EXPECT_EQ(list.PreviousError(), second);
  EXPECT_EQ(list.FindNextMethodError(1), third);
  EXPECT_EQ(list.FindFirstErrorAfter(2)->fLine, 1);  // wraps to the first method
  EXPECT_EQ(list.FindNextMethodError(77), nullptr);
}

TEST(ACompilerErrorListTest, ErrorsFileIsEscapedWellFormedXml) {
  ErrListTestFolder folder;
  ACompilerErrorList list;
  list.AddError(ErrListTestEntry(3, 12, "a < b && c > \"d\"", true, "Fish & Chips"));
  list.AddError(ErrListTestEntry(3, 14, std::string(300, 'x').c_str(), false, "Fish & Chips"));
  std::filesystem::path file = folder.path / "App_errors.xml";
  ASSERT_EQ(list.WriteXml(file), 0);
  std::string text = ErrListTestRead(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Created by Ra Dorizazez on:", 0), 0u);
  EXPECT_NE(text.find("\r\n<ErrorList>\r\n\t<Method name=\"Fish &amp; Chips\">\r\n"
                      "\t\t<Error line=\"12\">a &lt; b &amp;&amp; c &gt; &quot;d&quot;</Error>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t\t<Warning line=\"14\">" + std::string(255, 'x') + "</Warning>\r\n\t</Method>\r\n</ErrorList>\r\n"),
            std::string::npos);
  std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

TEST(ACompilerErrorListTest, ClearDropsEverything) {
  ACompilerErrorList list;
  list.AddError(ErrListTestEntry(1, 1, "a", true));
  list.Flush();
  list.AddError(ErrListTestEntry(1, 2, "b", true));
  list.Clear();
  EXPECT_EQ(list.GetList()->GetItemCount(), 0);
  EXPECT_EQ(list.CountPending(), 0u);
  EXPECT_EQ(list.GetErrorCount(), 0);
  EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST(ACompilerWindowTest, ThermometerShowsTheShareOnTwoHundred) {
  EXPECT_EQ(ACompilerWindow::ThermometerValue(3, 4), 150);
  EXPECT_EQ(ACompilerWindow::ThermometerValue(5, 0), 0);
  EXPECT_EQ(ACompilerWindow::ThermometerValue(4, 4), 200);
  EXPECT_EQ(ACompilerWindow::ThermometerValue(1, -1), 0);
}
