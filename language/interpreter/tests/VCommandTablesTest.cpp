#include "language/interpreter/VCommandTables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "language/interpreter/VLegacyLanguage.h"

using namespace nexa;

namespace {

const std::string kSyntax = QZ_SOURCE_DIR "/app/Resources/gram.qzsyntax";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TempFolder {
 public:
  TempFolder() {
    fPath = std::filesystem::temp_directory_path() /
            ("qz-command-tables-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
             std::to_string(::getpid()));
    std::filesystem::create_directories(fPath);
  }
  ~TempFolder() { std::filesystem::remove_all(fPath); }
  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(fPath / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        std::streamsize(bytes.size()));
    return fPath / name;
  }

 private:
  std::filesystem::path fPath;
};

std::vector<uint8_t> TablesFile(const std::vector<uint8_t>& syntax,
                                const std::function<void(VCommandTables&)>& change = nullptr) {
  VCommandTables tables;
  EXPECT_TRUE(tables.Make(syntax.data(), syntax.size()));
  tables.SortNames();
  if (change) change(tables);
  return tables.Write(syntax.data(), syntax.size());
}

// What a catalog answers: every command's name, theme and syntax, the grammar, the themes and
// their commands, the names in order and each name's command.
std::string Describe(const VLegacyLanguage& catalog) {
  std::ostringstream out;
  for (sLONG n = 1; n <= catalog.CountCommands(); ++n) {
    VString name;
    catalog.GetCommandName(n, name);
    out << n << ' ' << name.ToUTF8() << ' ' << catalog.GetCommandTheme(n) << ' ' << catalog.FindCommand(name);
    if (const uint8_t* syntax = catalog.GetCommandSyntax(n)) {
      const size_t states = size_t(syntax[0] | syntax[1] << 8);
      out << ' ';
      for (size_t i = 0; i < 4 + 12 * states; ++i) out << char('a' + syntax[i] % 16) << char('a' + syntax[i] / 16);
    }
    out << '\n';
  }
  for (uint8_t byte : catalog.GetCommandGrammar()) out << int(byte) << ',';
  out << '\n';
  for (sLONG t = 1; t <= catalog.CountThemes(); ++t) {
    VString name;
    catalog.GetSortedThemeName(t, name);
    std::vector<sLONG> commands;
    catalog.GetThemeCommands(t, commands);
    out << name.ToUTF8() << ':';
    for (sLONG c : commands) out << ' ' << c;
    out << '\n';
  }
  std::vector<sLONG> byName;
  catalog.GetCommandsByName(byName);
  for (sLONG c : byName) out << c << ' ';
  return out.str();
}

const std::vector<VString> kThemes{VString("Strings"), VString("Math"), VString("Arrays")};

std::string Loaded(const std::string& syntax, const std::filesystem::path& tables,
                   const std::vector<VString>* localized = nullptr) {
  VLegacyLanguage catalog;
  EXPECT_TRUE(catalog.Load(kThemes, syntax, localized, tables));
  return Describe(catalog);
}

}  // namespace

TEST(VCommandTables, ReadGivesBackWhatWasWritten) {
  const std::vector<uint8_t> syntax = ReadBytes(kSyntax);
  VCommandTables made;
  ASSERT_TRUE(made.Make(syntax.data(), syntax.size()));
  made.SortNames();
  ASSERT_EQ(made.names.size(), 1312u);
  const std::vector<uint8_t> file = made.Write(syntax.data(), syntax.size());
  VCommandTables read;
  ASSERT_TRUE(read.Read(file.data(), file.size(), syntax.data(), syntax.size()));
  EXPECT_EQ(read.names, made.names);
  EXPECT_EQ(read.block, made.block);
  EXPECT_EQ(read.grammar, made.grammar);
  EXPECT_EQ(read.nameOrder, made.nameOrder);
}

TEST(VCommandTables, OnlyTablesOfTheSameSyntaxBytesAreRead) {
  const std::vector<uint8_t> syntax = Bytes("Zeta:2:L\nAlpha:2:\n@secret:1:A\nBeta:1:\n");
  std::vector<uint8_t> other = syntax;
  other[0] = 'Y';  // same length, one name different
  const std::vector<uint8_t> file = TablesFile(syntax);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint8_t> syntax;
  };
  auto changed = [&](size_t at) {
    std::vector<uint8_t> bytes = file;
    bytes[at] ^= 0x20;
    return bytes;
  };
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  const Case cases[] = {
      {"other syntax bytes", file, other},
      {"a longer syntax file", file, Bytes("Zeta:2:L\nAlpha:2:\n@secret:1:A\nBeta:1:\nGamma:1:\n")},
      {"no bytes", {}, syntax},
      {"the header alone", std::vector<uint8_t>(file.begin(), file.begin() + 24), syntax},
      {"cut short", std::vector<uint8_t>(file.begin(), file.end() - 1), syntax},
      {"a byte more", longer, syntax},
      {"the magic damaged", changed(0), syntax},
      {"the layout damaged", changed(4), syntax},
      {"a name damaged", changed(file.size() / 2), syntax},
      {"the digest damaged", changed(file.size() - 3), syntax},
  };
  for (const Case& c : cases) {
    VCommandTables tables;
    tables.names.emplace_back(VString("left over"), 1);
    EXPECT_FALSE(tables.Read(c.file.data(), c.file.size(), c.syntax.data(), c.syntax.size())) << c.what;
    EXPECT_TRUE(tables.names.empty() && tables.block.empty() && tables.grammar.empty()) << c.what;
  }
  VCommandTables tables;
  EXPECT_TRUE(tables.Read(file.data(), file.size(), syntax.data(), syntax.size()));
}

// Whatever the tables file holds, the catalog is the one the syntax file compiles into.
TEST(VCommandTables, CatalogIsTheSyntaxFilesWhateverTheTablesFile) {
  TempFolder folder;
  const std::vector<uint8_t> shipped = ReadBytes(kSyntax);
  std::vector<uint8_t> older = shipped;
  const std::string renamed = "Sum:46:Y";
  const auto at = std::search(older.begin(), older.end(), renamed.begin(), renamed.end());
  ASSERT_NE(at, older.end());
  *(at + 1) = 'o';  // "Som", the file as it was before an edit of the same length
  const std::string compiled = Loaded(kSyntax, {});
  struct Case {
    const char* what;
    std::filesystem::path tables;
  };
  const Case cases[] = {
      {"made from this file", folder.Write("same", TablesFile(shipped))},
      {"made from the file before an edit", folder.Write("older", TablesFile(older))},
      {"names out of order", folder.Write("reversed", TablesFile(shipped, [](VCommandTables& t) {
                                            std::reverse(t.nameOrder.begin(), t.nameOrder.end());
                                          }))},
      {"a name missing from the order", folder.Write("short", TablesFile(shipped, [](VCommandTables& t) {
                                                     t.nameOrder.pop_back();
                                                   }))},
      {"a number outside the commands", folder.Write("outside", TablesFile(shipped, [](VCommandTables& t) {
                                                       t.nameOrder.back() = 5000;
                                                     }))},
      {"damaged", folder.Write("damaged", std::vector<uint8_t>(100, 'Q'))},
      {"missing", folder.Write("missing", {}).replace_filename("none")},
  };
  for (const Case& c : cases) EXPECT_EQ(Loaded(kSyntax, c.tables), compiled) << c.what;
}

TEST(VCommandTables, RepeatedAndLocalizedNamesIndexedAsCompiled) {
  TempFolder folder;
  const std::vector<uint8_t> syntax = Bytes("Zeta:2:L\nAlpha:2:\n@secret:1:A\nalpha:1:\nMid:3:\n");
  const std::filesystem::path path = folder.Write("gram.qzsyntax", syntax);
  const std::filesystem::path tables = folder.Write("tables", TablesFile(syntax));
  VLegacyLanguage catalog;
  ASSERT_TRUE(catalog.Load(kThemes, path.string(), nullptr, tables));
  EXPECT_EQ(catalog.FindCommand(VString("ALPHA")), 4);  // of two names the later one
  EXPECT_EQ(Loaded(path.string(), tables), Loaded(path.string(), {}));
  const std::vector<VString> localized{VString("Omega"), VString("Beta"), VString("Shown")};
  EXPECT_EQ(Loaded(path.string(), tables, &localized), Loaded(path.string(), {}, &localized));
  ASSERT_TRUE(catalog.Load(kThemes, path.string(), &localized, tables));
  EXPECT_EQ(catalog.FindCommand(VString("Omega")), 1);
  EXPECT_EQ(catalog.FindCommand(VString("Zeta")), 0);
}
