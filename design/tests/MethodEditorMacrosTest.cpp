#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design/methodeditor/MethodEditorMacroProcess.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "database/tests/OpenTestSupport.h"

using namespace nexa;

namespace {

const char* const kMacros = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<macros>
  <macro name="If block" type_ahead_text="ifb">
    <text>If (<selection/>)&#13;&#10;  <caret/>&#10;End if</text>
  </macro>
  <macro name="Stamp" in_menu="false" in_toolbar="false" method_event="on_save" version="2">
    <text>// <method_name/> by <user_os/> on <date format="3"/> at <time format="2"/><empty/></text>
  </macro>
  <macro name="Paste two" type_ahead="false">
    <text>$a:=<clipboard number="2"/>+<clipboard/><method>$x:=1</method></text>
  </macro>
  <other name="skipped"/>
</macros>)";

MacroContext Context() {
  MacroContext context;
  context.selection = VString("$a=1");
  context.methodName = VString("Greet");
  context.currentUser = VString("Designer");
  context.systemUser = VString("ada");
  context.clipboard = [](sLONG n) { return VString(n == 0 ? "system" : ("user" + std::to_string(n)).c_str()); };
  context.date = [](sLONG format) { return VString(("date" + std::to_string(format)).c_str()); };
  context.time = [](sLONG format) { return VString(("time" + std::to_string(format)).c_str()); };
  return context;
}

TEST(MethodEditorMacros, AFileGivesItsMacrosInOrderWithTheirOptions) {
  ME_MacroArray macros;
  ASSERT_TRUE(macros.LoadText(kMacros));
  ASSERT_EQ(macros.GetMacros().size(), 3u);
  const ME_Macro& block = macros.GetMacros()[0];
  EXPECT_EQ(block.name.ToUTF8(), "If block");
  EXPECT_EQ(block.typeAheadText.ToUTF8(), "ifb");
  // Line ends become carriage returns; nested elements are written back as tags.
  EXPECT_EQ(block.text.ToUTF8(), "If (<selection/>)\r  <caret/>\rEnd if");
  EXPECT_TRUE(block.usesSelection);
  EXPECT_TRUE(block.hiddenFromTypeAhead);  // it needs a selection
  const ME_Macro& stamp = macros.GetMacros()[1];
  EXPECT_TRUE(stamp.hiddenFromMenu && stamp.hiddenFromToolbar);
  EXPECT_EQ(stamp.eventMask, 2);
  EXPECT_EQ(stamp.version, 2);
  EXPECT_EQ(stamp.typeAheadText.ToUTF8(), "Stamp");
  EXPECT_EQ(stamp.text.ToUTF8(), "// <method_name/> by <user_os/> on <date format=\"3\"/> at <time format=\"2\"/><empty/>");
  EXPECT_TRUE(macros.GetMacros()[2].hiddenFromTypeAhead);
  EXPECT_EQ(macros.GetMacros()[2].text.ToUTF8(), "$a:=<clipboard number=\"2\"/>+<clipboard/><method>$x:=1</method>");
  EXPECT_EQ(macros.GetMenuMacros().size(), 2u);

  ME_MacroArray refused;
  EXPECT_FALSE(refused.LoadText("<macros><macro"));
  EXPECT_FALSE(refused.LoadText("<other><macro name=\"x\"/></other>"));
  EXPECT_TRUE(refused.GetMacros().empty());
}

TEST(MethodEditorMacros, TagsExpandKindAfterKind) {
  ME_MacroArray macros;
  ASSERT_TRUE(macros.LoadText(kMacros));
  const MacroContext context = Context();
  EXPECT_EQ(ExpandMacro(macros.GetMacros()[0], context).ToUTF8(), "If ($a=1)\r  <caret/>\rEnd if");
  EXPECT_EQ(ExpandMacro(macros.GetMacros()[1], context).ToUTF8(), "// Greet by ada on date3 at time2");
  // The method block stays for the macro's own process to run.
  EXPECT_EQ(ExpandMacro(macros.GetMacros()[2], context).ToUTF8(), "$a:=user2+system<method>$x:=1</method>");

  // A selection holding a later kind's tag is expanded by that kind; one holding a selection
  // tag is not expanded again and again.
  ME_Macro macro;
  macro.text = VString("[<selection/>]");
  MacroContext nested = context;
  nested.selection = VString("<method_name/>");
  EXPECT_EQ(ExpandMacro(macro, nested).ToUTF8(), "[Greet]");
  nested.selection = VString("<selection/>");
  EXPECT_EQ(ExpandMacro(macro, nested).ToUTF8(), "[<selection/>]");
}

// The block's code, as the macro wrote it, goes to the method runner with the macro's version;
// what the method leaves replaces the block, or empties the whole text.
TEST(MethodEditorMacros, AMethodBlockIsReplacedByWhatItsMethodLeft) {
  ME_Macro macro;
  macro.version = 2;
  macro.text = VString("Before <method>$t:=\"<selection/>\"</method> after");
  const struct {
    sLONG action;
    const char* replacement;
    const char* expanded;
    bool replaceAll;
  } cases[] = {
      {1, "text", "Before text after", false},
      {2, "blob", "Before blob after", false},
      {3, "all", "Before all after", true},
      {4, "", "Before  after", true},
      {7, "", "Before  after", false},  // no replacement for an action outside 1 to 4
      {0, "ignored", "", false},
  };
  for (const auto& c : cases) {
    MacroContext context = Context();
    std::string ran;
    sLONG version = 0;
    context.runMethod = [&](const VString& code, sLONG v) {
      ran = code.ToUTF8();
      version = v;
      return MacroMethodResult{c.action, VString(c.replacement), true};
    };
    bool replaceAll = !c.replaceAll;
    EXPECT_EQ(ExpandMacro(macro, context, &replaceAll).ToUTF8(), c.expanded) << c.action;
    EXPECT_EQ(replaceAll, c.replaceAll) << c.action;
    EXPECT_EQ(ran, "$t:=\"<selection/>\"");
    EXPECT_EQ(version, 2);
  }
  // Without its end tag the block stays, and nothing runs.
  macro.text = VString("x<method>$t:=1");
  MacroContext context = Context();
  bool ran = false;
  context.runMethod = [&](const VString&, sLONG) {
    ran = true;
    return MacroMethodResult{};
  };
  EXPECT_EQ(ExpandMacro(macro, context).ToUTF8(), "x<method>$t:=1");
  EXPECT_FALSE(ran);
}

// Text from outside (a selection, another program's clipboard) holding a method block is
// filled in as text: only the macro's own block runs.
TEST(MethodEditorMacros, AFilledInMethodBlockNeverRuns) {
  const char* const hostile = "<method>DELETE RECORD</method>";
  const struct {
    const char* macroText;
    const char* selection;
    const char* expanded;
    const char* ran;  // null: nothing runs
  } cases[] = {
      {"[<selection/>]", hostile, "[<method>DELETE RECORD</method>]", nullptr},
      {"[<clipboard/>]", "", "[<method>DELETE RECORD</method>]", nullptr},
      {"<selection/>:<method>$x:=1</method>", hostile, "<method>DELETE RECORD</method>:done", "$x:=1"},
      {"<method>$x:=1</method>:<selection/>", hostile, "done:<method>DELETE RECORD</method>", "$x:=1"},
      {"<method>$x:=<selection/></method>", hostile, "done", "$x:=<selection/>"},
  };
  for (const auto& c : cases) {
    ME_Macro macro;
    macro.text = VString(c.macroText);
    MacroContext context = Context();
    context.selection = VString(c.selection);
    context.clipboard = [&](sLONG) { return VString(hostile); };
    std::vector<std::string> ran;
    context.runMethod = [&](const VString& code, sLONG) {
      ran.push_back(code.ToUTF8());
      return MacroMethodResult{1, VString("done"), true};
    };
    EXPECT_EQ(ExpandMacro(macro, context).ToUTF8(), c.expanded) << c.macroText;
    EXPECT_EQ(ran, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{}) << c.macroText;
  }
}

// A method that could not run empties nothing: the caller is told, to leave the text alone.
TEST(MethodEditorMacros, AMethodThatCouldNotRunIsReported) {
  ME_Macro macro;
  macro.text = VString("a<method>$x:=</method>b");
  MacroContext context = Context();
  context.runMethod = [](const VString&, sLONG) { return MacroMethodResult{}; };
  bool replaceAll = true, failed = false;
  EXPECT_EQ(ExpandMacro(macro, context, &replaceAll, &failed).ToUTF8(), "");
  EXPECT_TRUE(failed);
  EXPECT_FALSE(replaceAll);
  // One that ran and left action 0 is no failure.
  context.runMethod = [](const VString&, sLONG) { return MacroMethodResult{0, VString(), true}; };
  EXPECT_EQ(ExpandMacro(macro, context, &replaceAll, &failed).ToUTF8(), "");
  EXPECT_FALSE(failed);
  // Without a database the macro process does not run.
  EXPECT_FALSE(RunMacroMethod(nullptr, VString("$x:=1"), 1, VString(), VString(), 0).ran);
}

TEST(MethodEditorMacros, TheDefaultFileMakesRoomUpToTheSixtyThirdName) {
  // A folder of its own: another run of the suite on the machine may be in this test too.
  open_test::TempDir dir;
  const std::filesystem::path folder = dir.File("macros-room");
  std::filesystem::create_directories(folder / "Macros v2");
  const std::filesystem::path v2 = folder / "Macros v2";
  EXPECT_TRUE(MakeRoomForDefaultMacroFile(v2, "Macros.xml"));  // nothing there
  std::ofstream(v2 / "Macros.xml") << "<macros/>";
  std::ofstream(v2 / "Macros_1.xml") << "<macros/>";
  EXPECT_TRUE(MakeRoomForDefaultMacroFile(v2, "Macros.xml"));
  EXPECT_FALSE(std::filesystem::exists(v2 / "Macros.xml"));
  EXPECT_TRUE(std::filesystem::exists(v2 / "Macros_2.xml"));
  // Every name up to 63 taken: the file stays.
  std::ofstream(v2 / "Macros.xml") << "<macros/>";
  for (int n = 1; n <= 63; ++n) std::ofstream(v2 / ("Macros_" + std::to_string(n) + ".xml")) << "<macros/>";
  EXPECT_FALSE(MakeRoomForDefaultMacroFile(v2, "Macros.xml"));
  EXPECT_TRUE(std::filesystem::exists(v2 / "Macros.xml"));
  EXPECT_FALSE(std::filesystem::exists(v2 / "Macros_64.xml"));

  std::ofstream(folder / "Macros v2" / "notes.txt") << "x";
  const auto files = ListMacroFiles({folder, folder / "missing"});
  EXPECT_EQ(files.size(), 64u);
  EXPECT_EQ(files.front().filename().string(), "Macros.xml");
}

}  // namespace
