#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "design/methodeditor/MethodEditorClipboards.h"
#include "design/methodeditor/MethodEditorCommands.h"
#include "design/methodeditor/MethodEditorFiles.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/methodeditor/MethodEditorSearch.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "platform/fenestra/VScrap.h"
#include "design/MethodText.h"
#include "design/tests/ParserTestSupport.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

VRefPtr<VPreferences> LayoutPreferences(const char* kinds, const char* widths, const char* values = "0/0/0/0/0/0/0/0",
                                        const char* plugins = "///////") {
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  const char* path = "internal_prefs_qz/method_editor_dial";
  preferences->SetLongPref(path, "template_version", 5);
  preferences->SetStringPref(path, "user_lists", VString(kinds));
  preferences->SetStringPref(path, "sizes_of_lists", VString(widths));
  preferences->SetStringPref(path, "selected_submenus", VString(values));
  preferences->SetStringPref(path, "selected_plugins", VString(plugins));
  return preferences;
}

std::vector<sLONG> Kinds(const MethodEditorPanes& panes) {
  std::vector<sLONG> kinds;
  for (int i = 0; i < panes.count; ++i) kinds.push_back(panes.panes[size_t(i)].kind);
  return kinds;
}

// The menu of a pane's title: what each chosen item asks for (a sub-menu's item by its position,
// a key as its kind, the two pane items), and which items it leaves out.
TEST(MethodEditorPanes, ThePaneMenusItemsGiveAKindAndItsNumberOrAPaneMore) {
  const std::vector<sLONG> tables = {3, 7}, folders = {12}, plugins = {2001, 2002};
  const struct {
    const char* id;
    sLONG kind, value;
  } kCases[] = {{"MVTables2", kListTable, 7},          {"MVTables1", kListTable, 3},
                {"MVTables3", 0, 0},                   {"MVTables", kListTable, 0},
                {"MVOnePlugIn2", kListOnePlugin, 2002}, {"MVOneFolder1", kListOneFolder, 12},
                {"MVMethods", kListMethods, 0},        {"MVSQLFunctions", kListSQLFunctions, 0},
                {"MVAddList", kPaneMenuAddPane, 0},    {"MVRemoveList", kPaneMenuRemovePane, 0},
                {"NotAKey", kListAllTables, 0},        {"", 0, 0}};
  for (const auto& c : kCases) {
    const PaneMenuChoice choice = ChoosePaneMenuItem(c.id, tables, folders, plugins);
    EXPECT_EQ(choice.kind, c.kind) << c.id;
    EXPECT_EQ(choice.value, c.value) << c.id;
  }
  using Items = std::vector<std::string>;
  EXPECT_EQ(HiddenPaneMenuItems(1, false, false), (Items{"MVRemoveList", "MVCurrentTable", "MethodViewSubMenuFolders"}));
  EXPECT_EQ(HiddenPaneMenuItems(8, true, true), (Items{"MVAddList"}));
  EXPECT_EQ(HiddenPaneMenuItems(4, true, false), (Items{"MethodViewSubMenuFolders"}));
  EXPECT_EQ(GetListKindTitle(kListMethods, VString()).ToUTF8(), "Methods");
  EXPECT_EQ(GetListKindTitle(kListOnePlugin, VString("Charts")).ToUTF8(), "Charts");
  EXPECT_EQ(GetListKindTitle(9, VString("x")).ToUTF8(), "");
}

TEST(MethodEditorPanes, TheLayoutIsReadUpToTheFirstFreeSlotAndTheWidthsAddUpToAHundred) {
  MethodEditorPanes panes;
  panes.Read(LayoutPreferences("6/4/0/5/0/0/0/0", "50/50/0/0/0/0/0/0").Get());
  EXPECT_EQ(Kinds(panes), (std::vector<sLONG>{6, 4}));  // the 5 after the 0 is not read

  panes.Read(LayoutPreferences("1/6/11/0/0/0/0/0", "60/50/10/0/0/0/0/0").Get());
  ASSERT_EQ(Kinds(panes), (std::vector<sLONG>{1, 6}));  // the third made the sum 110
  EXPECT_NEAR(panes.panes[0].width, 54.545, 0.01);
  EXPECT_NEAR(panes.panes[1].width, 45.454, 0.01);
  EXPECT_EQ(panes.panes[2].kind, 0);

  // A single table opens as all tables; a plug-in gone as all plug-ins.
  panes.Read(LayoutPreferences("2/20/20/0/0/0/0/0", "30/30/40/0/0/0/0/0", "3/7/7/0/0/0/0/0", "/Gone/Here/////").Get(),
             [](const VString& name) { return name.ToUTF8() == "Here" ? 12000 : 0; });
  EXPECT_EQ(Kinds(panes), (std::vector<sLONG>{1, 19, 20}));
  EXPECT_EQ(panes.panes[2].value, 12000);

  // Another version, or none saved: the defaults.
  auto other = VRefPtr<VPreferences>::Adopt(new VPreferences);
  other->SetLongPref("internal_prefs_qz/method_editor_dial", "template_version", 4);
  panes.Read(other.Get());
  EXPECT_EQ(Kinds(panes), (std::vector<sLONG>{1, 5, 6, 12}));
  EXPECT_EQ(panes.panes[3].width, 25);
  panes.Read(LayoutPreferences("0/0/0/0/0/0/0/0", "0/0/0/0/0/0/0/0").Get());
  EXPECT_EQ(panes.count, 4);
}

TEST(MethodEditorPanes, WrittenAndReadBackTheSame) {
  MethodEditorPanes panes;
  panes.SetDefaults();
  panes.listHeight = 180;
  panes.RemovePane(1);
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  panes.Write(preferences.Get());
  MethodEditorPanes again;
  again.Read(preferences.Get());
  EXPECT_EQ(Kinds(again), (std::vector<sLONG>{1, 6, 12}));
  EXPECT_EQ(again.listHeight, 180);
  EXPECT_NEAR(again.panes[0].width, 100.0 / 3, 0.01);
}

TEST(MethodEditorPanes, ANewPaneTakesTheFirstKindNoOtherShows) {
  MethodEditorPanes panes;
  panes.Read(LayoutPreferences("1/4/0/0/0/0/0/0", "50/50/0/0/0/0/0/0").Get());
  EXPECT_EQ(panes.AddPane(), 5);  // 2 and 3 are skipped without a current table
  EXPECT_EQ(panes.count, 3);
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += panes.panes[size_t(i)].width;
  EXPECT_NEAR(sum, 100, 1e-9);
  EXPECT_NEAR(panes.panes[0].width, 100.0 / 3, 1e-9);

  panes.Read(LayoutPreferences("1/4/5/6/7/10/0/0", "10/10/10/10/10/10/0/0").Get());
  EXPECT_EQ(panes.AddPane(), 11);
  panes.Read(LayoutPreferences("1/0/0/0/0/0/0/0", "80/0/0/0/0/0/0/0").Get());
  panes.AddPane();
  EXPECT_EQ(panes.panes[0].width, 50);  // a single pane counts as the whole width first

  // The only pane stays; removing shares the freed width.
  panes.Read(LayoutPreferences("6/0/0/0/0/0/0/0", "100/0/0/0/0/0/0/0").Get());
  EXPECT_FALSE(panes.RemovePane(0));
  panes.Read(LayoutPreferences("6/4/11/0/0/0/0/0", "50/30/20/0/0/0/0/0").Get());
  EXPECT_TRUE(panes.RemovePane(0));
  EXPECT_EQ(Kinds(panes), (std::vector<sLONG>{4, 11}));
  EXPECT_NEAR(panes.panes[0].width, 55, 1e-9);
  EXPECT_NEAR(panes.panes[1].width, 45, 1e-9);
}

TEST(MethodEditorWindowLayout, TheListAreaIsAThirdOrWhatWasStoredWithinTheWindow) {
  MethodEditorPanes panes;
  panes.SetDefaults();
  EditorWindowLayout layout;
  ASSERT_TRUE(LayoutEditorWindow(800, 600, panes, layout));
  EXPECT_EQ(layout.listHeight, 200);
  EXPECT_EQ(layout.editor, (EditorRect{0, 0, 600 - 43 - 200 - 3, 800}));
  EXPECT_EQ(layout.splitter, (EditorRect{355, 0, 359, 800}));
  ASSERT_EQ(layout.panes.size(), 4u);
  EXPECT_EQ(layout.panes[1].title, (EditorRect{360, 203, 378, 397}));
  EXPECT_EQ(layout.panes[1].list, (EditorRect{380, 203, 577, 397}));
  EXPECT_EQ(layout.panes[3].split, (EditorRect{360, 798, 577, 802}));

  panes.listHeight = 400;
  ASSERT_TRUE(LayoutEditorWindow(800, 500, panes, layout));
  EXPECT_EQ(layout.listHeight, 357);

  panes.listsShown = false;
  ASSERT_TRUE(LayoutEditorWindow(800, 500, panes, layout));
  EXPECT_FALSE(layout.splitterShown);
  EXPECT_TRUE(layout.panes.empty());
  EXPECT_EQ(layout.editor.bottom, 472);
  EXPECT_FALSE(LayoutEditorWindow(0, 500, panes, layout));
}

TEST(MethodEditorWindowLayout, AStoredRectangleOpensAtLeast380By350) {
  const auto rect = ReadStoredWindowRect(WriteStoredWindowRect({40, 60, 240, 360}));
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (EditorRect{40, 60, 390, 440}));
  EXPECT_EQ(*ReadStoredWindowRect(WriteStoredWindowRect({10, 10, 700, 900})), (EditorRect{10, 10, 700, 900}));
  EXPECT_FALSE(ReadStoredWindowRect({0, 1, 0, 2, 0, 3, 0}));  // under 8 bytes
  EXPECT_EQ(GetWindowRectType(0), 0x6C000001u);
  EXPECT_EQ(GetWindowRectType(0x12345678), 0x6C345678u);
}

TEST(MethodEditorWindowLayout, TheEditorStateHoldsOnlyForTheCodeItWasWrittenFor) {
  MethodEditorState state;
  state.stamp = 77;
  state.selStart = 3;
  state.selEnd = 5;
  state.selStartLine = 1;
  state.selEndLine = 2;
  state.lineFlags = {0, 1, 2, 3};
  std::vector<uint8_t> bytes = WriteEditorState(state);
  ASSERT_EQ(bytes.size(), 28u);
  const auto read = ReadEditorState(bytes, 77);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lineFlags, state.lineFlags);
  EXPECT_EQ(read->selEndLine, 2);
  EXPECT_FALSE(ReadEditorState(bytes, 78));  // the code changed since
  EXPECT_FALSE(ReadEditorState(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23), 77));
  // A count past the bytes after the header: not read.
  bytes[20] = 200;
  EXPECT_FALSE(ReadEditorState(bytes, 77));
}

// The code area's menu hides what the window, the selection and the word at the caret allow not.
TEST(MethodEditorMenu, ItemsHiddenByTheState) {
  using Hidden = std::vector<std::string>;
  MethodMenuState plain;  // editable, nothing selected, nothing to paste, list or follow
  EXPECT_EQ(HiddenMethodMenuItems(plain),
            (Hidden{"cut", "copy", "past", "upper_case", "lower_case", "insert_macro", "clipboard_history",
                    "search_references", "goto_definition", "rename"}));
  MethodMenuState full;
  full.selectionEmpty = false;
  full.canPaste = full.macrosInMenu = full.clipboardTexts = full.tokenAtCaret = full.definition = full.renamable = true;
  EXPECT_EQ(HiddenMethodMenuItems(full), Hidden{});
  // Read-only: nothing that changes the text, but copying and following.
  full.editable = false;
  EXPECT_EQ(HiddenMethodMenuItems(full),
            (Hidden{"cut", "past", "comment", "toggle_bookmark", "upper_case", "lower_case", "insert_macro", "rename"}));
}

TEST(MethodEditorClipboards, TheHistoryKeepsTenDistinctTextsNewestFirst) {
  MethodEditorClipboards clipboards;
  EXPECT_TRUE(clipboards.AddToHistory(VString("same")));
  EXPECT_FALSE(clipboards.AddToHistory(VString("same")));
  for (int i = 1; i <= 10; ++i) clipboards.AddToHistory(VString(("copy " + std::to_string(i)).c_str()));
  ASSERT_TRUE(clipboards.GetHistory(9));
  EXPECT_EQ(clipboards.GetHistory(0)->ToUTF8(), "copy 10");
  EXPECT_EQ(clipboards.GetHistory(9)->ToUTF8(), "copy 1");  // "same" was dropped
  EXPECT_FALSE(clipboards.GetHistory(10));
  EXPECT_EQ(clipboards.GetHistoryPreviews().size(), 10u);
  EXPECT_EQ(clipboards.GetHistoryPreviews()[0].ToUTF8(), " copy10");

  clipboards.SetUser(10, VString("ignored"));
  EXPECT_EQ(clipboards.GetUserText(10, false).ToUTF8(), "");
  clipboards.SetUser(9, VString("ten"));
  EXPECT_EQ(clipboards.GetUserText(9, false).ToUTF8(), "ten");
  EXPECT_EQ(clipboards.GetUserText(3, false).ToUTF8(), "");
}

TEST(MethodEditorClipboards, PreviewsAndMenuTexts) {
  EXPECT_EQ(MethodEditorClipboards::Preview(VString("  a  b\rc")).ToUTF8(), " ab...");
  EXPECT_EQ(MethodEditorClipboards::Preview(VString(std::string(30, 'x'))).ToUTF8(),
            " " + std::string(25, 'x') + "...");
  EXPECT_EQ(MethodEditorClipboards::Preview(VString("\t x \r\n")).ToUTF8(), " x");

  std::string forty;
  for (int i = 1; i <= 40; ++i) forty += char('A' + (i - 1) % 26);
  const std::string shortened = MethodEditorClipboards::ShortenForMenu(VString(forty)).ToUTF8();
  EXPECT_EQ(shortened, forty.substr(0, 14) + "...." + forty.substr(21, 16));
  const std::string thirtyTwo(32, 'y');
  EXPECT_EQ(MethodEditorClipboards::ShortenForMenu(VString(thirtyTwo)).ToUTF8(), thirtyTwo);
}

TEST(MethodEditorClipboards, ReferencesInsertedIntoSQLText) {
  const struct {
    const char* given;
    const char* inserted;
  } cases[] = {
      {"[My T]My F", "[My T].[My F]"},
      {"[Customers]Name", "Customers.Name"},
      {"[Customers]", "Customers"},
      {"[My Table]", "[My Table]"},
      {"[Customers]First Name", "Customers.[First Name]"},
      {"[Cust\"om;ers]Name", "Customers.Name"},
      {"$a", "$a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToSQLReference(VString(c.given)).ToUTF8(), c.inserted) << c.given;
}

TEST(MethodEditorSearch, TheRecentTextsKeepTheLastFifteenInTheOrderFirstAccepted) {
  MethodEditorSearch search;
  EXPECT_FALSE(search.Accept(VString()));
  EXPECT_TRUE(search.GetRecentFindTexts().empty());
  for (int i = 1; i <= 16; ++i) search.Accept(VString(("text " + std::to_string(i)).c_str()));
  ASSERT_EQ(search.GetRecentFindTexts().size(), 15u);
  EXPECT_EQ(search.GetRecentFindTexts().front().ToUTF8(), "text 2");
  search.Accept(VString("text 5"));  // already there: it does not move
  EXPECT_EQ(search.GetRecentFindTexts().back().ToUTF8(), "text 16");
  EXPECT_EQ(search.GetFindText().ToUTF8(), "text 5");
  const VString empty;
  search.Accept(VString("x"), &empty);
  EXPECT_TRUE(search.GetRecentReplaceTexts().empty());
}

TEST(MethodEditorSearch, FindsAroundTheEndReplacesOnceOrEverywhere) {
  CodeEditorDocument document;
  document.SetText(VString("$name:=\"Ada\"\rIf ($name=\"ada\")\r$names:=1"));
  MethodEditorSearch search;
  search.Accept(VString("$name"));
  document.SelectRange(0, 0, 2, 2, false);  // on the last line: found there, then from the top
  ASSERT_TRUE(search.FindNext(document));
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 2);
  search.fWholeWord = true;  // "$names" is another word
  ASSERT_TRUE(search.FindNext(document));
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 0);
  EXPECT_EQ(startPosition, 0);
  search.fDirection = -1;  // up from the first line: the last match of the text
  ASSERT_TRUE(search.FindNext(document));
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 1);
  EXPECT_EQ(startPosition, 4);

  const VString grace("Grace");
  search.Accept(VString("ada"), &grace);
  search.fDirection = 1;
  search.fWholeWord = false;
  EXPECT_EQ(search.ReplaceAll(document), 2);  // without case
  search.fCaseSensitive = true;
  search.Accept(VString("Grace"), &grace);
  EXPECT_EQ(search.ReplaceAll(document), 2);  // a replacement is not searched again
  VString text;
  document.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "$name:=\"Grace\"\rIf ($name=\"Grace\")\r$names:=1");
  search.Accept(VString("missing"));
  EXPECT_FALSE(search.FindNext(document));
  document.SetReadOnly(true);
  search.Accept(VString("Grace"), &grace);
  EXPECT_EQ(search.ReplaceAll(document), 0);
}

TEST(MethodEditorStore, OnlyAWhollyTokenizedTextIsStored) {
  SetUpParserTests();
  sWORD result = -1;
  auto stored = VRefPtr<VQzTokens>::Adopt(NewMethodTokensToStore(VString("$a:=1\r$b:=2"), &result));
  ASSERT_TRUE(stored);
  EXPECT_EQ(result, kMethodTextOK);
  EXPECT_EQ(stored->CountLines(), 2);

  // One line over the limit: refused, where the conversion alone gives the first lines.
  std::u16string many;
  for (sLONG i = 0; i < kMaxMethodLines; ++i) many += u"\r";
  EXPECT_EQ(NewMethodTokensToStore(VString(many.c_str()), &result), nullptr);
  EXPECT_EQ(result, kMethodTextTooManyLines);

  std::u16string huge = u"$s:=\"" + std::u16string(33000, u'x') + u"\"";
  EXPECT_EQ(NewMethodTokensToStore(VString(huge.c_str()), &result), nullptr);
  EXPECT_EQ(result, kMethodTextLineTooLong);
}

// A new folder of the test's own (empty when none could be made).
std::filesystem::path NewTempFolder(const char* pattern) {
  std::string path = (std::filesystem::temp_directory_path() / pattern).string();
  return ::mkdtemp(path.data()) ? std::filesystem::path(path) : std::filesystem::path();
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text that could not be stored goes whole to a file beside the structure, in lines of the
// system's own ending, replacing an earlier one; a method name never leads it out of the folder.
TEST(MethodEditorStore, AnUnstoredTextIsKeptBesideTheStructure) {
  const std::filesystem::path folder = NewTempFolder("qzunstoredXXXXXX");
  ASSERT_FALSE(folder.empty());
  auto read = ReadWholeFile;
  std::filesystem::path kept = KeepUnstoredMethodText(folder, VString("Greet"), VString("$a:=1\r$b:=\"é\""));
  EXPECT_EQ(kept, folder / "Greet.unstored.txt");
  EXPECT_EQ(read(kept), "$a:=1\n$b:=\"\xC3\xA9\"");
  kept = KeepUnstoredMethodText(folder, VString("Greet"), VString("$c:=3"));
  EXPECT_EQ(read(kept), "$c:=3");

  EXPECT_EQ(KeepUnstoredMethodText(folder, VString("../up/Greet"), VString("x")), folder / ".._up_Greet.unstored.txt");
  EXPECT_EQ(KeepUnstoredMethodText(folder, VString(".."), VString("x")), folder / "method.unstored.txt");
  EXPECT_TRUE(KeepUnstoredMethodText(folder / "missing", VString("Greet"), VString("x")).empty());
  std::filesystem::remove_all(folder);
}

// A method goes out as UTF-8 text (".txt") or as its tokens (any other name), and comes back in
// from either; nothing is written for a text that does not tokenize whole, and an empty or
// damaged file brings nothing.
TEST(MethodEditorStore, MethodsGoToAndComeFromTextAndMethodFiles) {
  SetUpParserTests();
  const std::filesystem::path folder = NewTempFolder("qzmethodfilesXXXXXX");
  ASSERT_FALSE(folder.empty());
  auto read = ReadWholeFile;
  const VString method("$a:=1\r$b:=\"é\"");
  ASSERT_TRUE(WriteMethodTextFile(folder / "Greet.txt", method));
  EXPECT_EQ(read(folder / "Greet.txt"), "$a:=1\n$b:=\"\xC3\xA9\"");
  ASSERT_TRUE(WriteMethodTextFile(folder / "Greet.CQZ", method));
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensToStore(method));
  std::vector<uint8_t> serialized;
  ASSERT_TRUE(tokens && tokens->Serialize(serialized));
  EXPECT_EQ(read(folder / "Greet.CQZ"), std::string(serialized.begin(), serialized.end()));
  ASSERT_TRUE(WriteMethodTextFile(folder / "Greet.method", method));
  EXPECT_EQ(read(folder / "Greet.method"), read(folder / "Greet.CQZ"));

  // Only "CQZ" files are read as method files.
  for (const auto& [file, isMethodFile] : {std::pair{"Greet.txt", false}, std::pair{"Greet.CQZ", true}}) {
    VString text;
    bool methodFile = !isMethodFile;
    EXPECT_TRUE(ReadMethodTextFile(folder / file, text, &methodFile)) << file;
    EXPECT_EQ(methodFile, isMethodFile) << file;
    EXPECT_EQ(text.ToUTF8(), method.ToUTF8()) << file;
  }
  // Windows line ends come in as the method's.
  std::ofstream(folder / "crlf.txt", std::ios::binary) << "$a:=1\r\n$b:=2\r\n";
  VString text;
  ASSERT_TRUE(ReadMethodTextFile(folder / "crlf.txt", text));
  EXPECT_EQ(text.ToUTF8(), "$a:=1\r$b:=2\r");

  // Over the line limit: no method file, the earlier one stays.
  std::u16string many;
  for (sLONG i = 0; i < kMaxMethodLines; ++i) many += u"\r";
  EXPECT_FALSE(WriteMethodTextFile(folder / "Greet.CQZ", VString(many.c_str())));
  EXPECT_EQ(read(folder / "Greet.CQZ"), std::string(serialized.begin(), serialized.end()));
  // Empty, damaged or missing: nothing.
  std::ofstream(folder / "empty.txt", std::ios::binary).flush();
  std::ofstream(folder / "bad.cqz", std::ios::binary) << "not tokens";
  for (const char* file : {"empty.txt", "bad.cqz", "missing.txt"}) EXPECT_FALSE(ReadMethodTextFile(folder / file, text)) << file;
  EXPECT_FALSE(WriteMethodTextFile(folder / "missing" / "x.txt", method));
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The editor's own context, not a made-up one: today's date and the time in the numbered formats,
// the system clipboard for number 0.
TEST(MethodEditorMacros, TheEditorExpandsTheDateTheTimeAndTheSystemClipboard) {
  VScrap* scrap = VScrap::GetPublicScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_TRUE(scrap->PutText(VString("pasted")));
  ME_Macro macro;
  macro.text = VString("<date format=\"8\"/>|<time format=\"8\"/>|<clipboard/>|<clipboard number=\"0\"/>");
  const std::time_t clock = std::time(nullptr);
  std::tm local{};
  localtime_r(&clock, &local);
  const std::string expanded = ExpandMacro(macro, MethodMacroContext(nullptr)).ToUTF8();
  scrap->Clear();
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  EXPECT_EQ(expanded.substr(0, 10), today) << expanded;
  // "yyyy-mm-ddT00:00:00|0000-00-00Thh:mm:ss|pasted|pasted"
  ASSERT_EQ(expanded.size(), 19u + 1 + 19 + 1 + 6 + 1 + 6) << expanded;
  EXPECT_EQ(expanded.substr(10, 10), "T00:00:00|");
  EXPECT_EQ(expanded.substr(20, 11), "0000-00-00T");
  EXPECT_EQ(expanded.substr(39), "|pasted|pasted");
}

}  // namespace
