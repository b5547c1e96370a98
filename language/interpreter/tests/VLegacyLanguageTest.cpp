#include "language/interpreter/VLegacyLanguage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "language/interpreter/VListSyntaxAnalyser.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/VSmartConstants.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

const std::string kResources = QZ_SOURCE_DIR "/app/Resources";

const VLocalizationManager* ShippedLocalizer() {
  static VLocalizationManager* localizer = [] {
    auto* l = new VLocalizationManager(1033);
    EXPECT_EQ(l->LoadDefaultLocalizationFolders(kResources), VE_OK);
    return l;
  }();
  return localizer;
}

// The shipped catalog, loaded as the program loads it.
const VLegacyLanguage& Shipped() {
  static VLegacyLanguage* catalog = [] {
    auto* c = new VLegacyLanguage;
    EXPECT_TRUE(c->Init(ShippedLocalizer(), false, kResources));
    return c;
  }();
  return *catalog;
}

std::string Name(const VLegacyLanguage& catalog, sLONG command) {
  VString name;
  catalog.GetCommandName(command, name);
  return name.ToUTF8();
}

class TempSyntaxFile {
 public:
  explicit TempSyntaxFile(const std::string& text) {
    fPath = std::filesystem::temp_directory_path() /
            ("qz-catalog-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".qzsyntax");
    std::ofstream(fPath, std::ios::binary) << text;
  }
  ~TempSyntaxFile() { std::filesystem::remove(fPath); }
  std::string Path() const { return fPath.string(); }

 private:
  std::filesystem::path fPath;
};

std::vector<VString> Themes(std::initializer_list<const char*> names) {
  std::vector<VString> out;
  for (const char* n : names) out.emplace_back(n);
  return out;
}

}  // namespace

TEST(VLegacyLanguage, ShippedCatalogHasALineForEveryCommand) {
  const VLegacyLanguage& catalog = Shipped();
  ASSERT_EQ(catalog.CountCommands(), 1312);
  for (sLONG n = 1; n <= 1312; ++n) ASSERT_NE(catalog.GetCommandSyntax(n), nullptr) << n;
  EXPECT_EQ(catalog.GetCommandSyntax(0), nullptr);
  EXPECT_EQ(catalog.GetCommandSyntax(1313), nullptr);
  // The grammar holds one record per command too.
  const auto& grammar = catalog.GetCommandGrammar();
  ASSERT_GE(grammar.size(), 4u);
  EXPECT_EQ(grammar[2] | grammar[3] << 8, 1312);
  // Every named command is listed under exactly one theme, none under the extra theme.
  size_t listed = 0;
  for (sLONG t = 1; t <= catalog.CountThemes(); ++t) {
    std::vector<sLONG> commands;
    catalog.GetThemeCommands(t, commands);
    listed += commands.size();
    VString theme;
    catalog.GetSortedThemeName(t, theme);
    if (theme.ToUTF8() == "!! COMMANDS WITH NO THEME !!") {
      EXPECT_TRUE(commands.empty());
    }
  }
  std::vector<sLONG> byName;
  catalog.GetCommandsByName(byName);
  EXPECT_EQ(listed, byName.size());
}

TEST(VLegacyLanguage, NamesAndNumbersBothWays) {
  const VLegacyLanguage& catalog = Shipped();
  struct Case {
    sLONG number;
    const char* name;
    const char* lookup;
  } cases[] = {
      {12, "Substring", "substring"},     {16, "Length", "LENGTH"},
      {41, "Alert", "alert"},             {63, "Execute formula", "EXECUTE FORMULA"},
      {214, "True", "true"},              {215, "False", "False"},
      {239, "Start transaction", "start Transaction"},
      {317, "New process", "new process"},
      {1129, "Assert", "ASSERT"},         {1217, "JSON stringify", "json stringify"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(catalog, c.number), c.name);
    EXPECT_EQ(catalog.FindCommand(VString(c.lookup)), c.number) << c.lookup;
  }
  EXPECT_EQ(catalog.FindCommand(VString("No such command")), 0);
  EXPECT_EQ(Name(catalog, 0), "");
  EXPECT_EQ(Name(catalog, -3), "");
  EXPECT_EQ(Name(catalog, 1313), "");
}

TEST(VLegacyLanguage, LegacyFormsOfNamesAndSymbols) {
  Shipped();
  VLegacyLanguage::Get().Init(ShippedLocalizer(), false, kResources);
  uint8_t name[8];
  GetCommandNamePString(12, name, sizeof name);  // "Substring" cut to 7 characters
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Substri");
  const uint8_t* assign = GetLanguageSymbol(14);
  ASSERT_TRUE(assign);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(assign + 1), assign[0]), ":=");
  const uint8_t* section = GetLanguageSymbol(13);
  EXPECT_EQ(section[0], 1);
  EXPECT_EQ(section[1], 0xA4);  // the section sign in the legacy set
  EXPECT_EQ(GetLanguageSymbol(46), nullptr);
}

TEST(VLegacyLanguage, SqlBlockCommandsByTheirRole) {
  // The line parser recognises an SQL block by the names of entries 948 and 949.
  const VLegacyLanguage& catalog = Shipped();
  EXPECT_EQ(catalog.FindCommand(VString("Begin SQL")), 948);
  EXPECT_EQ(catalog.FindCommand(VString("End SQL")), 949);
  EXPECT_EQ(Name(catalog, 948), "Begin SQL");
  EXPECT_EQ(Name(catalog, 949), "End SQL");
  // Both are written without parameters.
  EXPECT_EQ(catalog.GetCommandSyntax(948)[0], 0);
  EXPECT_EQ(catalog.GetCommandSyntax(949)[0], 0);
}

TEST(VLegacyLanguage, NumbersWithoutCommandKeepTheirPlace) {
  const VLegacyLanguage& catalog = Shipped();
  for (sLONG n : {64, 69, 92, 123, 599, 1275, 1311}) {
    EXPECT_EQ(Name(catalog, n), "") << n;
    EXPECT_EQ(catalog.GetCommandTheme(n), 0) << n;
  }
  EXPECT_EQ(Name(catalog, 1312), "Journal request C");
}

TEST(VLegacyLanguage, ShippedSmartConstantsAreLoaded) {
  const VSmartConstants* constants = Shipped().GetSmartConstants();
  ASSERT_TRUE(constants);
  const VMapConstantContent* types = constants->Find(1218, 2, 0, 0);
  ASSERT_TRUE(types);
  EXPECT_EQ(types->fGroup, 1);
}

TEST(VLegacyLanguage, WildcardLookups) {
  const VLegacyLanguage& catalog = Shipped();
  EXPECT_EQ(catalog.FindCommand(VString("substr@")), 12);
  const sLONG first = catalog.FindCommand(VString("List box@"));
  VString name;
  catalog.GetCommandName(first, name);
  EXPECT_EQ(name.ToUTF8().rfind("List box", 0), 0u);

  std::vector<VString> found;
  const std::u16string pattern = u"Set@";
  catalog.FindCommandsLike(pattern.data(), sLONG(pattern.size()), false, found, false);
  EXPECT_EQ(found.size(), 3u);
  found.clear();
  catalog.FindCommandsLike(pattern.data(), sLONG(pattern.size()), false, found, true);
  EXPECT_GT(found.size(), 50u);
  found.clear();
  const std::u16string sql = u"@SQL";
  catalog.FindCommandsLike(sql.data(), sLONG(sql.size()), true, found, true);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].ToUTF8(), "End SQL");
}

TEST(VLegacyLanguage, ThemesHiddenNamesAndLocalizedNames) {
  TempSyntaxFile file(
      "Zeta:2:L\nAlpha:2:\n@secret:1:A\nLoose:0:\nFar:9:\nBeta:1:\nMid:2:\n");
  VLegacyLanguage catalog;
  ASSERT_TRUE(catalog.Load(Themes({"Strings", "Math"}), file.Path()));
  ASSERT_EQ(catalog.CountCommands(), 7);
  EXPECT_EQ(Name(catalog, 3), "");
  EXPECT_EQ(catalog.FindCommand(VString("@secret")), 0);
  EXPECT_NE(catalog.GetCommandSyntax(3), nullptr);

  // Themes in name order: Math, Strings, then the extra theme.
  ASSERT_EQ(catalog.CountThemes(), 3);
  VString theme;
  catalog.GetSortedThemeName(1, theme);
  EXPECT_EQ(theme.ToUTF8(), "!! COMMANDS WITH NO THEME !!");
  catalog.GetSortedThemeName(2, theme);
  EXPECT_EQ(theme.ToUTF8(), "Math");
  std::vector<sLONG> commands;
  catalog.GetThemeCommands(2, commands);
  EXPECT_EQ(commands, (std::vector<sLONG>{2, 7, 1}));  // Alpha, Mid, Zeta
  catalog.GetThemeCommands(1, commands);
  EXPECT_EQ(commands, (std::vector<sLONG>{5, 4}));  // Far, Loose
  catalog.GetThemeCommands(4, commands);
  EXPECT_TRUE(commands.empty());
  catalog.GetThemeName(2, theme);
  EXPECT_EQ(theme.ToUTF8(), "Math");
  catalog.GetThemeName(4, theme);
  EXPECT_TRUE(theme.IsEmpty());

  const std::vector<VString> localized = Themes({"Zed", "@gone", "Shown"});
  ASSERT_TRUE(catalog.Load(Themes({"Strings", "Math"}), file.Path(), &localized));
  EXPECT_EQ(Name(catalog, 1), "Zed");
  EXPECT_EQ(Name(catalog, 2), "");
  EXPECT_EQ(Name(catalog, 3), "Shown");
  EXPECT_EQ(Name(catalog, 4), "Loose");
}

TEST(VLegacyLanguage, MissingFilesLeaveAnEmptyCatalog) {
  VLegacyLanguage catalog;
  EXPECT_FALSE(catalog.Load(Themes({"A"}), "/no/such/gram.qzsyntax"));
  EXPECT_EQ(catalog.CountCommands(), 0);
  EXPECT_EQ(catalog.FindCommand(VString("Length")), 0);
  EXPECT_FALSE(catalog.Init(nullptr, false, kResources));

  auto* empty = new VLocalizationManager(1033);
  EXPECT_NE(empty->LoadDefaultLocalizationFolders("/no/such/folder"), VE_OK);
  EXPECT_FALSE(catalog.Init(empty, false, kResources));  // no theme names
  empty->Release();
  // Theme names but no syntax file.
  EXPECT_FALSE(catalog.Init(ShippedLocalizer(), false, "/no/such/folder"));
  EXPECT_EQ(catalog.CountCommands(), 0);
}

TEST(VLegacyLanguage, KeywordsAreNotCommandNames) {
  // Commands are looked up before keywords: no command may take a keyword's name.
  std::vector<VString> keywords;
  ASSERT_TRUE(ShippedLocalizer()->LocalizeGroupOfStringsWithAStrSharpID(34, keywords));
  ASSERT_EQ(keywords.size(), 12u);
  for (const VString& keyword : keywords) EXPECT_EQ(Shipped().FindCommand(keyword), 0);
}

TEST(VSmartConstants, FileEntriesAndFallback) {
  auto constants = NewSmartConstantsFromData(
      "<constants>"
      "<command topic='90'>"
      "  <param position='1' theme='7'/>"
      "  <param position='2'><item theme='3' constant='1'/><item theme='3' constant='4'/></param>"
      "  <param position='2' previoustheme='3' previousconstant='1' type='table'/>"
      "  <param position='2'><item theme='9' constant='9'/></param>"
      "</command>"
      "<param position='1' theme='5'/>"
      "</constants>");
  ASSERT_TRUE(constants);
  EXPECT_EQ(constants->Count(), 3u);  // the param outside a command is not stored
  const VMapConstantContent* first = constants->Find(90, 1, 0, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->fGroup, 7);
  // Only an entry without previous constant: found whatever the previous one is.
  EXPECT_EQ(constants->Find(90, 1, 12, 34), first);
  const VMapConstantContent* items = constants->Find(90, 2, 0, 0);
  ASSERT_TRUE(items);
  EXPECT_EQ(items->fItems,
            (std::vector<std::pair<sLONG, sLONG>>{{3, 1}, {3, 4}}));  // the first entry stays
  const VMapConstantContent* tables = constants->Find(90, 2, 3, 1);
  ASSERT_TRUE(tables);
  EXPECT_TRUE(tables->fTable);
  EXPECT_EQ(constants->Find(91, 1, 0, 0), nullptr);
  EXPECT_EQ(VSmartConstants::MakeKey(1, 2, 3, 4), 0x0001000200030004ull);

  EXPECT_FALSE(NewSmartConstantsFromData("<constants><command"));
  EXPECT_FALSE(NewSmartConstantsFromFile("/no/such/smart constants.xml"));
}

// A file with what only the XML library reads (a DOCTYPE, an entity of its own) gives the constants
// a plain file gives.
TEST(VSmartConstants, FileTheXMLLibraryReads) {
  const std::string body =
      "<constants><command topic='90'><param position='1' theme='7'/>"
      "<param position='2'><item theme='3' constant='1'/><item theme='3' constant='4'/></param>"
      "<param position='2' previoustheme='3' previousconstant='1' type='table'/></command></constants>";
  for (const std::string& prefix : {std::string(), std::string("<!DOCTYPE constants>"),
                                    std::string("<!DOCTYPE constants [<!ENTITY e 'x'>]>")}) {
    auto constants = NewSmartConstantsFromData(prefix + body);
    ASSERT_TRUE(constants) << prefix;
    EXPECT_EQ(constants->Count(), 3u) << prefix;
    const VMapConstantContent* first = constants->Find(90, 1, 0, 0);
    ASSERT_TRUE(first) << prefix;
    EXPECT_EQ(first->fGroup, 7);
    const VMapConstantContent* items = constants->Find(90, 2, 0, 0);
    ASSERT_TRUE(items) << prefix;
    EXPECT_EQ(items->fItems, (std::vector<std::pair<sLONG, sLONG>>{{3, 1}, {3, 4}}));
    const VMapConstantContent* tables = constants->Find(90, 2, 3, 1);
    ASSERT_TRUE(tables) << prefix;
    EXPECT_TRUE(tables->fTable);
  }
}

TEST(VLegacyLanguage, SmartConstantLists) {
  TempSyntaxFile file("One:1:L\nTwo:1:L;L\n");
  VLegacyLanguage catalog;
  ASSERT_TRUE(catalog.Load(Themes({"T"}), file.Path()));
  catalog.SetSmartConstants(NewSmartConstantsFromData(
      "<c><command topic='1'><param position='1' theme='1'/></command>"
      "<command topic='2'><param position='1'><item theme='1' constant='2'/>"
      "<item theme='1' constant='9'/><item theme='1' constant='1'/></param>"
      "<param position='2' previoustheme='1' previousconstant='2' type='table'/></command></c>"));

  VQzConstantList* list = new VQzConstantList;
  const std::vector<uint8_t> data = {3, 0, 6, 'Z', 'e', 't', 'a', ':', '1', 0x09, 'A', 'l', 'p',
                                     'h', 'a', ':', '2', ':', 'L', 6, 'M', 'u', ':', '3', ':', 'L'};
  list->LoadConstantResource(1, VString("Letters"), data.data(), data.size());
  VQzConstantsManager::Get()->AddConstantList(list);

  VString out("untouched");
  catalog.GetSmartConstantList(1, 1, 0, 0, out);
  EXPECT_EQ(out.ToUTF8(), "Alpha|Mu|Zeta|");  // the whole group, sorted
  catalog.GetSmartConstantList(2, 1, 5, 5, out);
  EXPECT_EQ(out.ToUTF8(), "Alpha|Zeta|");  // listed items that exist
  catalog.GetSmartConstantList(2, 2, 1, 2, out, [](std::vector<VString>& names) {
    names = {VString("[Orders]"), VString("[Clients]")};
  });
  EXPECT_EQ(out.ToUTF8(), "[Clients]|[Orders]|");
  out = "untouched";
  catalog.GetSmartConstantList(2, 2, 0, 0, out);
  EXPECT_EQ(out.ToUTF8(), "untouched");
  catalog.GetSmartConstantList(70000, 1, 0, 0, out);
  EXPECT_EQ(out.ToUTF8(), "untouched");
  list->Release();
  DeleteConstantsManager();
}
