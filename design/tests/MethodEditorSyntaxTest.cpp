#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "design/MethodEditorPreferences.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorDefinition.h"
#include "design/methodeditor/MethodEditorCompletion.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/methodeditor/VSQLSyntaxServices.h"
#include "design/tests/ParserTestSupport.h"
#include "language/interpreter/TokenLine.h"
#include "plugins/host/IPluginCommandTable.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

VString FoldingText(sLONG key) {
  VString text;
  GetLocalizedStringByKeyString(VString(("foldingErrors" + std::to_string(key)).c_str()), text);
  return text;
}

class MethodEditorSyntax : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpParserTests();
    ASSERT_FALSE(FoldingText(1).IsEmpty());
  }
  // A document of the test database's project method, coloured and folded.
  std::unique_ptr<CodeEditorDocument> Open(const char* text) {
    auto document = std::make_unique<CodeEditorDocument>(
        new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, &TestDatabase()));
    document->SetText(VString(text));
    fSyntax.AttachDocument(*document);
    fSyntax.ColorizeAll(*document);
    return document;
  }
  static std::vector<sLONG> Kinds(const CodeEditorDocument& document) {
    std::vector<sLONG> kinds;
    for (sLONG i = 0; i < document.GetLineCount(); ++i) kinds.push_back(document.GetLineKind(i));
    return kinds;
  }
  static std::string Error(const CodeEditorDocument& document, sLONG line) {
    return document.GetLine(line).errorText.ToUTF8();
  }

  MethodEditorPreferences fSettings;
  VLegacyLanguageSyntax fSyntax{&fSettings};
};

// Records the style calls a document gets.
class StyleRecorder : public CodeEditorDocument {
 public:
  void SetStyle(sLONG index, bool bold, bool italic, bool underline, uBYTE red, uBYTE green, uBYTE blue) override {
    calls.push_back(index);
    CodeEditorDocument::SetStyle(index, bold, italic, underline, red, green, blue);
  }
  std::vector<sLONG> calls;
};

TEST_F(MethodEditorSyntax, PushStylesSendsTheLanguageStylesThenTheSQLOnes) {
  StyleRecorder document;
  fSyntax.PushStyles(document);
  std::vector<sLONG> expected;
  for (sLONG i = 0; i <= 14; ++i) expected.push_back(i);
  for (sLONG i = 50; i <= 56; ++i) expected.push_back(i);
  EXPECT_EQ(document.calls, expected);
  bool bold = false, italic = false, underline = false;
  document.GetStyleFlags(1, bold, italic, underline);
  EXPECT_TRUE(bold);  // fields are bold by default
}

TEST_F(MethodEditorSyntax, FontSizeChangesStayWithinTheLimitsAndAreWritten) {
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  fSettings.Reload(preferences.Get());
  ASSERT_EQ(fSettings.GetFontSize(), 12);
  fSettings.ChangeFontSize(-100, preferences.Get());
  EXPECT_EQ(fSettings.GetFontSize(), 5);
  EXPECT_EQ(preferences->GetLongPref("method_editor", "font_size", 0), 5);
  EXPECT_TRUE(preferences->IsChanged());
  fSettings.ChangeFontSize(300, preferences.Get());
  EXPECT_EQ(fSettings.GetFontSize(), 255);
  fSettings.ChangeFontSize(-250, nullptr);
  EXPECT_EQ(fSettings.GetFontSize(), 5);
}

TEST_F(MethodEditorSyntax, MatchingParenthesisNamesCompareExactly) {
  fSettings.SetMatchingParenthesisStyleName(VString("bold"));
  EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 2);
  for (const char* name : {"Box", "BOLD", "", "back_color"}) {
    fSettings.SetMatchingParenthesisStyleName(VString(name));
    EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 2) << name;
  }
  fSettings.SetMatchingParenthesisStyleName(VString("backColor"));
  EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 3);
  // Read from the preferences: a name of another case keeps the style there was.
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  preferences->SetStringPref("method_editor", "matching_parenthesis_style", VString("Box"));
  fSettings.Reload(preferences.Get());
  EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 3);
  preferences->SetStringPref("method_editor", "matching_parenthesis_style", VString("none"));
  fSettings.Reload(preferences.Get());
  EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 0);
  // No setting at all: the default box.
  fSettings.Reload(VRefPtr<VPreferences>::Adopt(new VPreferences).Get());
  EXPECT_EQ(fSettings.GetMatchingParenthesisStyle(), 1);
}

TEST_F(MethodEditorSyntax, ASecondElseIsMarkedAndTheBlocksFoldAroundTheFirst) {
  auto document = Open("If ($a=1)\r$b:=1\rElse\r$b:=2\rElse\rEnd if");
  EXPECT_EQ(document->GetLineKind(0), kTokenIf);
  EXPECT_EQ(document->GetLineKind(2), kTokenElse);
  EXPECT_EQ(document->GetLineKind(4), 43);
  EXPECT_EQ(Error(*document, 4), FoldingText(2).ToUTF8());
  EXPECT_EQ(document->GetLineKind(5), kTokenEndIf);
  // The If folds up to the line before the first Else, that Else up to the End if.
  const CodeEditorDocument::Line& opening = document->GetLine(0);
  EXPECT_EQ(opening.foldRange, 1);
  EXPECT_TRUE(opening.opensBlock && !opening.elseMark);
  const CodeEditorDocument::Line& firstElse = document->GetLine(2);
  EXPECT_EQ(firstElse.foldRange, 3);
  EXPECT_TRUE(firstElse.opensBlock && firstElse.elseMark);
  EXPECT_EQ(firstElse.closingText.ToUTF8(), "End if");
  EXPECT_EQ(document->GetLine(1).level, 1);
  EXPECT_EQ(document->GetLine(5).level, 0);
  EXPECT_EQ(Error(*document, 2), "");
}

TEST_F(MethodEditorSyntax, MisplacedKeywordsGetTheirErrorKinds) {
  const struct {
    const char* text;
    std::vector<std::pair<sLONG, sLONG>> lineKinds;  // line, kind
  } cases[] = {
      {"While ($a<1)\r$a:=$a+1", {{0, 52}}},                        // never closed
      {"If ($a=1)\r$b:=1", {{0, 42}}},                              // no Else, no End if
      {"If ($a=1)\rElse\r$b:=1", {{0, kTokenIf}, {1, 45}}},         // the Else carries it
      {"End SQL", {{0, 51}}},                                       // outside a Begin SQL
      {"Else", {{0, 46}}},
      {"End while", {{0, 53}}},
      {"For ($i;1;2)\r$a:=1", {{0, 48}}},
      {"End for", {{0, 49}}},
      {"Repeat\r$a:=1", {{0, 54}}},
      {"Until ($a=1)", {{0, 55}}},
      {"End case", {{0, 57}}},
      {": ($a=1)", {{0, 59}}},
      {"Case of\r: ($a=1)\r$b:=1", {{0, 56}}},
      // An End if inside a While inside the If is at another level.
      {"If ($a=1)\rWhile ($a<2)\rEnd if\rEnd while", {{2, 47}, {3, kTokenEndWhile}}},
      {"Case of\r: ($a=1)\rElse\r: ($a=2)\rEnd case", {{0, kTokenCaseOf}, {3, 60}, {4, kTokenEndCase}}},
      {"Begin SQL\rSELECT 1", {{0, 50}}},
  };
  for (const auto& c : cases) {
    auto document = Open(c.text);
    for (const auto& [line, kind] : c.lineKinds) {
      EXPECT_EQ(document->GetLineKind(line), kind) << c.text << " line " << line;
      if (kind >= 42 && kind <= 60) {
        EXPECT_EQ(Error(*document, line), FoldingText(kind - 41).ToUTF8()) << c.text;
      }
    }
  }
}

TEST_F(MethodEditorSyntax, AFoldedBlockStaysFoldedWhenAnotherLineChanges) {
  auto document = Open("If ($a=1)\r$b:=1\rEnd if\r$c:=2");
  document->SetLineFolded(0, true);
  ASSERT_TRUE(document->IsLineHidden(1));
  document->SelectRange(0, 5, 3, 3, false);
  document->ReplaceSelection(VString("$c:=3"), false);
  fSyntax.ColorizeLine(*document, 3, false);
  fSyntax.ComputeFolding(*document);
  EXPECT_TRUE(document->IsLineHidden(1));
  EXPECT_FALSE(document->IsLineHidden(3));
}

TEST_F(MethodEditorSyntax, StatementsBeforeTheFirstCaseBranchAreMarkedAndKeepTheirKinds) {
  auto document = Open("Case of\r$a:=1\r$b:=2\r  // note\r$c:=3\r: ($a=1)\r$d:=1\r: ($a=2)\r$d:=2\rEnd case");
  const sLONG statement = document->GetLineKind(1);
  EXPECT_NE(statement, 43);
  EXPECT_EQ(Error(*document, 1), FoldingText(17).ToUTF8());
  EXPECT_EQ(Error(*document, 2), FoldingText(17).ToUTF8());
  // The comment ends the scan.
  EXPECT_EQ(Error(*document, 4), "");
  EXPECT_EQ(document->GetLine(1).level, 2);
  // Each branch folds up to the line before the next one, the Case of up to the End case.
  EXPECT_EQ(document->GetLine(5).foldRange, 1);
  EXPECT_TRUE(document->GetLine(5).branchMark);
  EXPECT_EQ(document->GetLine(7).foldRange, 1);
  EXPECT_EQ(document->GetLine(0).foldRange, 9);
  EXPECT_EQ(document->GetLine(0).closingText.ToUTF8(), "End case");
  EXPECT_EQ(document->GetLine(6).level, 2);
  EXPECT_EQ(document->GetLine(9).level, 0);
}

TEST_F(MethodEditorSyntax, CorrectingAMisplacedEndIfClearsItsErrorAtTheNextPass) {
  auto document = Open("$a:=1\rEnd if");
  ASSERT_EQ(document->GetLineKind(1), 47);
  document->SelectRange(0, 5, 0, 0, false);
  document->ReplaceSelection(VString("If ($a=1)"), false);
  fSyntax.ColorizeLine(*document, 0, false);
  fSyntax.ComputeFolding(*document);
  EXPECT_EQ(document->GetLineKind(1), kTokenEndIf);
  EXPECT_EQ(Error(*document, 1), "");
  EXPECT_EQ(document->GetLine(0).foldRange, 1);
}

TEST_F(MethodEditorSyntax, AStatementOverThreeLinesIsColouredAsOne) {
  auto document = Open("ALERT(\"a\"+\\\r\"b\"+\\\r\"c\")\r$x:=1");
  EXPECT_EQ(document->GetLineKind(0), kTokenCommand);
  EXPECT_EQ(document->GetLineKind(1), 61);
  EXPECT_EQ(document->GetLineKind(2), 61);
  EXPECT_NE(document->GetLineKind(3), 61);
  EXPECT_TRUE(document->IsLineContinued(1) && document->IsLineContinued(2));
  const std::vector<uBYTE>& first = document->GetLine(0).styles;
  const std::vector<uBYTE>& second = document->GetLine(1).styles;
  EXPECT_EQ(first.back(), 9);
  EXPECT_EQ(second.back(), 9);
  EXPECT_EQ(first[0], 5);  // the command
  EXPECT_EQ(document->GetLine(2).styles.back(), 0);

  // The backslash of the first line removed: the second line is a statement of its own again.
  document->SelectRange(10, 11, 0, 0, false);
  document->ReplaceSelection(VString(""), false);
  fSyntax.ColorizeLine(*document, 0, false);
  EXPECT_NE(document->GetLineKind(1), 61);
  EXPECT_FALSE(document->IsLineContinued(1));
  EXPECT_EQ(document->GetLine(1).styles.back(), 9);
  EXPECT_EQ(document->GetLineKind(2), 61);
}

TEST_F(MethodEditorSyntax, TheLineAfterBeginSQLIsSQLText) {
  auto document = Open("Begin SQL\rSELECT Name FROM Customers\rEnd SQL\r$a:=1");
  EXPECT_EQ(document->GetLineKind(0), kTokenBeginSQL);
  EXPECT_EQ(document->GetLineKind(1), 39);
  EXPECT_EQ(document->GetLineKind(2), kTokenEndSQL);
  EXPECT_EQ(document->GetLine(1).styles[0], 14);
  for (uBYTE style : document->GetLine(2).styles) EXPECT_EQ(style, 5);
  EXPECT_EQ(document->GetLine(0).foldRange, 2);
  EXPECT_EQ(document->GetLine(1).level, 1);
  EXPECT_EQ(document->GetLine(3).level, 0);
  EXPECT_TRUE(fSyntax.IsBlockLine(*document, 2));
  EXPECT_FALSE(fSyntax.IsBlockLine(*document, 1));  // no SQL services here
}

// The program's syntax object finds the SQL services as the component of their type: without
// it SQL text keeps the plain style, with it the SQL styles.
TEST_F(MethodEditorSyntax, TheSQLServicesAreTheComponentOfTheirType) {
  for (bool registered : {false, true}) {
    RegisterSQLSyntaxComponent(registered);
    EXPECT_EQ(FindSQLSyntaxServices() != nullptr, registered);
    CodeEditorDocument document(new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, &TestDatabase()));
    document.SetText(VString("Begin SQL\rSELECT a FROM t\rEnd SQL"));
    VLegacyLanguageSyntax& syntax = VLegacyLanguageSyntax::Get();
    syntax.AttachDocument(document);
    syntax.ColorizeAll(document);
    ASSERT_EQ(document.GetLineKind(1), VLegacyLanguageSyntax::kSQLLineKind);
    EXPECT_EQ(sLONG(document.GetLine(1).styles[7]) == VSQLSyntaxServices::kName, registered);
  }
  RegisterSQLSyntaxComponent(false);
  VLegacyLanguageSyntax::Get();
}

TEST_F(MethodEditorSyntax, SQLTextIsColouredByWhatItsWordsAre) {
  fSyntax.SetSQLServices(&VSQLSyntaxServices::Get());
  const std::string sql = "SELECT COUNT(*) FROM [My T] WHERE name <= 'O''Brien' AND id > 12 INTO :$n";
  auto document = Open(("Begin SQL\r" + sql + "\r<<$a>> -- left\rEnd SQL").c_str());
  ASSERT_EQ(document->GetLineKind(1), 39);
  const std::vector<uBYTE>& styles = document->GetLine(1).styles;
  auto styleAt = [&](const char* part) { return sLONG(styles[sql.find(part)]); };
  EXPECT_EQ(styleAt("SELECT"), VSQLSyntaxServices::kKeyword);
  EXPECT_EQ(styleAt("COUNT"), VSQLSyntaxServices::kFunction);
  EXPECT_EQ(styleAt("(*)"), VSQLSyntaxServices::kNormal);
  EXPECT_EQ(styleAt("[My T]"), VSQLSyntaxServices::kName);
  EXPECT_EQ(styleAt("T]"), VSQLSyntaxServices::kName);
  EXPECT_EQ(styleAt("name"), VSQLSyntaxServices::kName);
  EXPECT_EQ(styleAt("<="), VSQLSyntaxServices::kComparison);
  EXPECT_EQ(styleAt("Brien"), VSQLSyntaxServices::kString);  // the doubled quote stays inside
  EXPECT_EQ(styleAt("12"), VSQLSyntaxServices::kNumber);
  EXPECT_EQ(styleAt(":$n"), VSQLSyntaxServices::kMethodValue);
  EXPECT_EQ(styleAt("$n"), VSQLSyntaxServices::kMethodValue);
  EXPECT_EQ(document->GetLine(2).styles[0], VSQLSyntaxServices::kMethodValue);
  EXPECT_EQ(document->GetLine(2).styles.back(), VSQLSyntaxServices::kNormal);
  for (uBYTE style : document->GetLine(3).styles) EXPECT_EQ(style, 5);  // End SQL, a command
  EXPECT_FALSE(fSyntax.IsBlockLine(*document, 1));
  EXPECT_EQ(document->GetLine(0).foldRange, 3);
  fSyntax.SetSQLServices(nullptr);
}

TEST_F(MethodEditorSyntax, WordRanges) {
  CodeEditorDocument document;
  document.SetText(VString("ALERT([My T]My F)   $a_1 (x)"));
  // The field reference, in the fields' style: names with spaces and brackets count.
  document.SetRunStyle(0, 6, 16, 1);
  sLONG start = 0, length = 0;
  fSyntax.GetWordRange(document, 0, 13, start, length, false);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(length, 10);
  // Asked for names with spaces, the flag turns over in a field: the plain word only.
  fSyntax.GetWordRange(document, 0, 13, start, length, true);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(length, 2);
  fSyntax.GetWordRange(document, 0, 5, start, length, false);  // "("
  EXPECT_EQ(start, 5);
  EXPECT_EQ(length, 1);
  fSyntax.GetWordRange(document, 0, 18, start, length, false);  // in the spaces
  EXPECT_EQ(start, 17);
  EXPECT_EQ(length, 3);
  fSyntax.GetWordRange(document, 0, 22, start, length, false);
  EXPECT_EQ(start, 20);
  EXPECT_EQ(length, 4);
  fSyntax.GetWordRange(document, 0, 2, start, length, false);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 5);
  fSyntax.SelectWordAt(document, 0, 28, false);  // at the end: the character before
  VString selected;
  document.GetSelectedText(selected, false);
  EXPECT_EQ(selected.ToUTF8(), ")");
}

TEST_F(MethodEditorSyntax, CommentsAndCharacterClasses) {
  VString text("\t$a:=1");
  VLegacyLanguageSyntax::ToggleLineComment(text, true);
  EXPECT_EQ(text.ToUTF8(), "  //\t$a:=1");
  EXPECT_TRUE(VLegacyLanguageSyntax::IsCommentOrBlankLine(text));
  VLegacyLanguageSyntax::ToggleLineComment(text, false);
  EXPECT_EQ(text.ToUTF8(), "\t$a:=1");
  VLegacyLanguageSyntax::ToggleLineComment(text, false);  // not a comment: left
  EXPECT_EQ(text.ToUTF8(), "\t$a:=1");
  EXPECT_TRUE(VLegacyLanguageSyntax::IsCommentOrBlankLine(VString(u"\u00A0 \t")));
  EXPECT_FALSE(VLegacyLanguageSyntax::IsCommentOrBlankLine(VString(" / /")));

  EXPECT_TRUE(fSyntax.IsValidationChar(u'('));
  EXPECT_FALSE(fSyntax.IsValidationChar(u'a'));
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  preferences->SetStringPref("method_editor", "character_suggestion_validation", VString("tab"));
  fSettings.Reload(preferences.Get());
  EXPECT_FALSE(fSyntax.IsValidationChar(u'('));

  auto document = Open("  // (x)\rALERT(\"x\")");
  EXPECT_FALSE(VLegacyLanguageSyntax::IsBraceChar(*document, 0, 5, u'('));
  EXPECT_TRUE(VLegacyLanguageSyntax::IsBraceChar(*document, 1, 5, u'('));
  EXPECT_FALSE(VLegacyLanguageSyntax::IsBraceChar(*document, 1, 5, u'['));
}

std::vector<std::string> TipTexts(const std::vector<CompletionTip>& tips) {
  std::vector<std::string> texts;
  for (const CompletionTip& tip : tips) texts.push_back(tip.text.ToUTF8());
  return texts;
}

TEST_F(MethodEditorSyntax, CompletionOffersLocalVariablesAfterADollarAndNamesOtherwise) {
  CodeEditorDocument document;
  document.SetText(VString("$total:=1\r$Tax:=2\r$t2:=$to+$x\rIf ($ta"));
  sLONG start = 0;
  EXPECT_EQ(GetWordBefore(VString("If ($ta"), 7, start).ToUTF8(), "$ta");
  EXPECT_EQ(start, 4);
  EXPECT_EQ(GetWordBefore(VString("Alert(\"Hel"), 10, start).ToUTF8(), "");  // in a string
  EXPECT_EQ(GetWordBefore(VString("$a:=1  // Ale"), 13, start).ToUTF8(), "");  // in a comment
  EXPECT_EQ(GetWordBefore(VString("x:=Ale"), 6, start).ToUTF8(), "Ale");

  // Every local variable the method names but the word typed, without case, once each.
  EXPECT_EQ(TipTexts(GetCompletionTips(document, VString("$t"), nullptr)),
            (std::vector<std::string>{"$t2", "$ta", "$Tax", "$to", "$total"}));
  // The word itself is no tip.
  EXPECT_EQ(TipTexts(GetCompletionTips(document, VString("$TA"), nullptr)), (std::vector<std::string>{"$Tax"}));
  EXPECT_EQ(GetCompletionTips(document, VString("$"), nullptr).size(), 6u);
  // One letter offers nothing; commands by their names.
  EXPECT_TRUE(GetCompletionTips(document, VString("A"), nullptr).empty());
  const std::vector<CompletionTip> commands = GetCompletionTips(document, VString("Aler"), nullptr);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands[0].text.ToUTF8(), "Alert");
  EXPECT_EQ(commands[0].style, 5);
}

namespace {

// The plug-in commands of a running program: an area command, two of the plug-in whose commands
// under two prefixes are its own, one of another plug-in.
class CompletionPlugins : public IPluginCommandTable {
 public:
  struct Command {
    const char* name;
    sLONG plugin, number;
  };
  std::vector<Command> commands = {
      {"%Isle area", 13000, 1}, {"_int_Isle", 12000, 4}, {"Isle draw", 12000, 5}, {"_old_Isle", 9000, 2}, {"Isle paint", 9000, 3}};
  sLONG CountCommands() const override { return sLONG(commands.size()); }
  bool GetCommand(sLONG index, VString& outName, sLONG& outPlugin, sLONG& outCommand) const override {
    if (index < 1 || index > CountCommands()) return false;
    const Command& c = commands[size_t(index - 1)];
    outName = VString(c.name), outPlugin = c.plugin, outCommand = c.number;
    return true;
  }
  sLONG FindPluginCommandByName(const VString&) const override { return 0; }
  sLONG FindPluginCommand(sLONG, sLONG) const override { return 0; }
};

struct InstalledPlugins {
  explicit InstalledPlugins(const IPluginCommandTable* table) : before(InstalledPluginCommandTable()) {
    InstalledPluginCommandTable() = table;
  }
  ~InstalledPlugins() { InstalledPluginCommandTable() = before; }
  const IPluginCommandTable* before;
};

std::vector<std::string> TipsOfStyle(const std::vector<CompletionTip>& tips, sLONG style) {
  std::vector<std::string> out;
  for (const CompletionTip& tip : tips)
    if (tip.style == style) out.push_back(tip.text.ToUTF8());
  return out;
}

}  // namespace

// Beside tables, fields, commands and methods, a word is completed to plug-in commands (never
// for an area's "%" or a "_" word, nor to the inner commands of the plug-in that has them),
// keywords and constants, each source only while the list is short without "all".
TEST_F(MethodEditorSyntax, PluginCommandsKeywordsAndConstantsAreTipsToo) {
  CompletionPlugins plugins;
  InstalledPlugins installed(&plugins);
  EXPECT_EQ(TipsOfStyle(GatherWordTips(VString("isle"), nullptr, nullptr, false, true), 7),
            (std::vector<std::string>{"Isle draw", "Isle paint"}));
  EXPECT_EQ(TipsOfStyle(GatherWordTips(VString("%Isle"), nullptr, nullptr, false, true), 7), std::vector<std::string>{});
  EXPECT_EQ(TipsOfStyle(GatherWordTips(VString("_"), nullptr, nullptr, false, true), 7), std::vector<std::string>{});
  // Another plug-in's command under the same prefix is offered to a word that does not begin with "_".
  EXPECT_EQ(TipsOfStyle(GatherWordTips(VString("_o"), nullptr, nullptr, false, true), 7), std::vector<std::string>{});
  plugins.commands.push_back({"Old_int_Isle", 12000, 6});
  EXPECT_EQ(TipsOfStyle(GatherWordTips(VString("Old_"), nullptr, nullptr, false, true), 7),
            (std::vector<std::string>{"Old_int_Isle"}));

  // Keywords of the language's list.
  const std::vector<CompletionTip> ends = GatherWordTips(VString("End "), nullptr, nullptr, false, true);
  EXPECT_EQ(TipsOfStyle(ends, 6), (std::vector<std::string>{"End case", "End for", "End if", "End while"}));
  // Constants by their names.
  const std::vector<std::string> constants = TipsOfStyle(GatherWordTips(VString("Is longint"), nullptr, nullptr, false, true), 13);
  EXPECT_EQ(constants, (std::vector<std::string>{"Is longint", "Is longint array"}));
  // Without all, the commands that gave three names leave the constants out.
  EXPECT_GT(TipsOfStyle(GatherWordTips(VString("Is "), nullptr, nullptr, false, true), 13).size(), 3u);
  const std::vector<CompletionTip> few = GatherWordTips(VString("Is "), nullptr, nullptr, false, false);
  EXPECT_EQ(few.size(), 3u);
  for (const CompletionTip& tip : few) EXPECT_EQ(tip.style, 5) << tip.text.ToUTF8();
  // The editor's list holds them beside the commands.
  CodeEditorDocument document;
  const std::vector<CompletionTip> offered = GetCompletionTips(document, VString("Isle"), nullptr);
  EXPECT_EQ(TipsOfStyle(offered, 7), (std::vector<std::string>{"Isle draw", "Isle paint"}));
}

// In the parameter of a command whose catalog lists choices for it, the tips are those choices,
// narrowed to the ones the word begins; elsewhere on the line, the names as ever.
TEST_F(MethodEditorSyntax, AParameterWithChoicesOffersThemAlone) {
  VString command;
  GetLocalizedCommandName(1218, command);
  ASSERT_FALSE(command.IsEmpty());
  auto line = [&](const char* rest) { return VString(command).AppendCString(rest); };
  bool expected = false;
  const VString choices = GetParameterChoices(line("($v;"), nullptr, expected);
  EXPECT_TRUE(expected);
  EXPECT_NE(choices.ToUTF8().find("Is longint|"), std::string::npos) << choices.ToUTF8();
  // Its first parameter lists nothing; after the call the line lists nothing either.
  EXPECT_TRUE(GetParameterChoices(line("("), nullptr, expected).IsEmpty());
  EXPECT_TRUE(expected);
  EXPECT_TRUE(GetParameterChoices(line("($v;Is real)+"), nullptr, expected).IsEmpty());
  EXPECT_TRUE(expected);
  EXPECT_TRUE(GetParameterChoices(VString("$a"), nullptr, expected).IsEmpty());
  EXPECT_FALSE(expected);

  std::vector<std::string> texts;
  for (const CompletionTip& tip : GetWordTips(VString("Is lo"), line("($v;"), nullptr, expected, false, true)) {
    texts.push_back(tip.text.ToUTF8());
    EXPECT_EQ(tip.style, 13);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Is longint", "Is longint array"}));
  // Without a word, every choice; the editor's list leaves out a choice typed whole.
  const std::string listed = choices.ToUTF8();
  EXPECT_EQ(GetWordTips(VString(), line("($v;"), nullptr, expected, false, true).size(),
            size_t(std::count(listed.begin(), listed.end(), '|')));
  CodeEditorDocument document;
  const std::vector<CompletionTip> offered = GetCompletionTips(document, VString("Is longint"), nullptr, nullptr, line("($v;"));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].text.ToUTF8(), "Is longint array");
  // Outside a call with choices the word's names come back.
  EXPECT_FALSE(TipsOfStyle(GetWordTips(VString("Is lo"), VString("$a:="), nullptr, expected, false, true), 13).empty());
}

TEST(TypeAhead, TheListShowsAtMostEightRowsAndOpensAboveTheLineAtTheScreensBottom) {
  const struct {
    sLONG tips, rows, widthMore;
  } sizes[] = {{12, 8, 20}, {3, 3, 5}, {8, 8, 5}, {9, 8, 20}, {0, 0, 5}};
  for (const auto& c : sizes) {
    const TypeAheadSize size = GetTypeAheadSize(c.tips, 16, 100);
    EXPECT_EQ(size.rows, c.rows) << c.tips;
    EXPECT_EQ(size.listHeight, 16 * c.rows) << c.tips;
    EXPECT_EQ(size.listWidth, 100 + c.widthMore) << c.tips;
    EXPECT_EQ(size.width, size.listWidth + 5);
    EXPECT_EQ(size.height, size.listHeight + 7);
  }
  const sLONG screen[4] = {0, 0, 1024, 768};
  sLONG x = 0, y = 0;
  GetTypeAheadOrigin(100, 200, screen, 12, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 203);
  GetTypeAheadOrigin(100, 700, screen, 12, x, y);  // no room below: above the line
  EXPECT_EQ(y, 700 - (12 * 96 / 72 + 157));
  GetTypeAheadOrigin(900, 200, screen, 12, x, y);  // no room on the right counts the same
  EXPECT_EQ(y, 200 - 173);
  GetTypeAheadOrigin(2000, 200, screen, 12, x, y);  // outside the work area: as given
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(GetTipLabel({VString("Alert"), 5}).ToUTF8(), "<Alert>");
  EXPECT_EQ(GetTipLabel({VString("$guest"), 10}).ToUTF8(), "$guest");
}

TEST(CodeEditorDocument, EditsMoveTheMarksOfTheLinesAfterThem) {
  CodeEditorDocument document;
  document.SetText(VString("a\r\nb\nc\rd"));
  ASSERT_EQ(document.GetLineCount(), 4);
  document.TakeChangedLines();
  document.SetBreakMark(2, 7);
  document.SetBreakMark(0, 3);
  document.SelectRange(1, 0, 0, 1, false);  // the end of "a" to the start of "b"
  document.ReplaceSelection(VString("x\ry\rz"), false);
  VString text;
  document.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "ax\ry\rzb\rc\rd");
  EXPECT_EQ(document.GetBreakMark(0), 3);
  EXPECT_EQ(document.GetBreakMark(3), 7);  // "c" moved down one line
  EXPECT_EQ(document.TakeChangedLines(), (std::vector<sLONG>{0, 1, 2}));
  sLONG line = 0, delta = 0;
  document.TakeLineShift(line, delta);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(delta, 1);
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 2);
  EXPECT_EQ(startPosition, 1);

  // An empty selection replaced by nothing (a Backspace at the very start) changes no line.
  document.SelectRange(0, 0, 0, 0, false);
  document.ReplaceSelection(VString(""), false);
  EXPECT_TRUE(document.TakeChangedLines().empty());
  document.TakeLineShift(line, delta);
  EXPECT_EQ(delta, 0);

  // Read-only, nothing changes.
  document.SetReadOnly(true);
  document.SelectRange(0, 0, 0, 4, false);
  document.ReplaceSelection(VString(""), false);
  document.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "ax\ry\rzb\rc\rd");

  // Positions outside the text are kept within it.
  document.SelectRange(99, -3, 99, -1, false);
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 0);
  EXPECT_EQ(startPosition, 0);
  EXPECT_EQ(endLine, 4);
  EXPECT_EQ(endPosition, 1);
}

// A break list of one method, as the debugger keeps it.
class BreakList : public ISyntaxBreakpoints {
 public:
  sLONG AddBreakAtLine(VCodeDescriptor*, sLONG line) override {
    for (const auto& [identifier, at] : lines)
      if (at == line) return identifier;
    lines[++last] = line;
    return last;
  }
  void RemoveBreakAtLine(VCodeDescriptor*, sLONG line) override {
    std::erase_if(lines, [&](const auto& entry) { return entry.second == line; });
  }
  bool GetBreakState(VCodeDescriptor*, sLONG identifier) const override { return lines.count(identifier) > 0; }
  bool SetBreakLine(VCodeDescriptor*, sLONG identifier, sLONG line) override {
    if (!lines.count(identifier)) return false;
    lines[identifier] = line;
    return true;
  }
  void ShiftBreaks(VCodeDescriptor*, sLONG from, sLONG delta) override {
    for (auto& [identifier, line] : lines)
      if (line >= from) line += delta;
  }
  void Refresh(VCodeDescriptor*) override { ++refreshes; }
  std::map<sLONG, sLONG> lines;
  sLONG last = 0;
  int refreshes = 0;
};

TEST_F(MethodEditorSyntax, TheBreakPointBridgeWorksUnderTheBusyFlag) {
  BreakList breaks;
  fSyntax.SetBreakpoints(&breaks);
  auto document = Open("$a:=1\r$b:=2\r$c:=3");
  sLONG identifier = 0;
  bool state = false;
  fSyntax.AddBreakpointAtLine(*document, 1, identifier, state);
  EXPECT_EQ(identifier, 1);
  EXPECT_TRUE(state);
  fSyntax.AddBreakpointAtLine(*document, 1, identifier, state);  // one there already
  EXPECT_EQ(identifier, 1);
  EXPECT_EQ(breaks.lines.size(), 1u);
  EXPECT_TRUE(fSyntax.ShiftBreakpoints(*document, 0, 2));
  EXPECT_EQ(breaks.lines[1], 3);
  fSyntax.UpdateBreakpointLines(*document, {1, 9}, {2, 5});
  EXPECT_EQ(breaks.lines[1], 2);
  EXPECT_EQ(breaks.lines.size(), 1u);
  EXPECT_EQ(breaks.refreshes, 1);
  // While another break operation runs, line changes are not passed back.
  auto* params = dynamic_cast<VLegacyLanguageSyntaxParams*>(document->GetSyntaxParams());
  params->SetBusy(true);
  EXPECT_FALSE(fSyntax.ShiftBreakpoints(*document, 0, 1));
  EXPECT_EQ(breaks.lines[1], 2);
  params->SetBusy(false);
  sLONG asked = 0;
  fSyntax.SetBreakpointListener([&](sLONG id, bool* handled) {
    asked = id;
    *handled = true;
  });
  EXPECT_TRUE(fSyntax.EditBreakpoint(*document, 1, state));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(state);
  fSyntax.RemoveBreakpointAtLine(*document, 2);
  EXPECT_TRUE(breaks.lines.empty());

  // Without a database, nothing.
  CodeEditorDocument bare(new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, nullptr));
  bare.SetText(VString("$a:=1"));
  fSyntax.AddBreakpointAtLine(bare, 0, identifier, state);
  EXPECT_EQ(identifier, 0);
  EXPECT_FALSE(state);
  EXPECT_TRUE(breaks.lines.empty());
  fSyntax.SetBreakpoints(nullptr);
}

// Following a variable at the caret to the line that declares it.
TEST_F(MethodEditorSyntax, AVariableLeadsToTheLineThatDeclaresIt) {
  auto document = Open(
      "// The guest's name,\r// as typed.\rDeclare text($name)\rDeclare real($total;$n)  // a sum\r"
      "$name:=\"Ada\"\r$total:=$N+1\r$other:=2\rAlert($name)");
  // (line, position in it) -> declaring line and text.
  const struct {
    sLONG line, position;
    sLONG declared;
    const char* text;
  } cases[] = {
      {4, 2, 2, "Declare text : $name\r// The guest's name,\r// as typed."},
      {7, 8, 2, "Declare text : $name\r// The guest's name,\r// as typed."},
      {5, 9, 3, "Declare real : $n\r// a sum"},  // the name in another case
      {5, 1, 3, "Declare real : $total\r// a sum"},
      {6, 2, -1, ""},   // never declared
      {7, 1, -1, ""},   // a command, not a variable
      {0, 3, -1, ""},   // a comment
      {99, 0, -1, ""},  // past the last line
  };
  for (const auto& c : cases) {
    const MethodDeclaration found = FindLocalDeclaration(*document, c.line, c.position);
    EXPECT_EQ(found.line, c.declared) << c.line << ":" << c.position;
    EXPECT_EQ(found.text.ToUTF8(), c.text) << c.line << ":" << c.position;
  }
}

TEST_F(MethodEditorSyntax, OnlyTheDeclarationCommandsDeclare) {
  for (const sLONG command : {218, 224, 261, 282, 287, 293, 352, 646, 647, 718, 1216, 1221, 1223})
    EXPECT_TRUE(IsDeclarationCommand(command)) << command;
  for (const sLONG command : {217, 225, 262, 281, 288, 308, 1217, 1220, 1224, 0})
    EXPECT_FALSE(IsDeclarationCommand(command)) << command;
  // An assignment does not declare: the caret's variable stays undeclared.
  auto document = Open("$a:=1\rAlert(String($a))");
  EXPECT_EQ(FindLocalDeclaration(*document, 1, 14).line, -1);
}

}  // namespace
