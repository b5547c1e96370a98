#include "platform/tagwork/VXLIFFTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fundus/VString.h"

using namespace nexa;

namespace {

const std::string kShippedTexts = QZ_SOURCE_DIR "/app/Resources/en.lproj";

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Tables written to a file of their own, in use while the object lives.
class TablesInUse {
 public:
  explicit TablesInUse(const std::string& bytes) {
    fPath = std::filesystem::temp_directory_path() /
            ("qz-xliff-tables-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".tables");
    std::ofstream(fPath, std::ios::binary) << bytes;
    fUsed = UseXLIFFTables(fPath.string());
  }
  ~TablesInUse() {
    UseXLIFFTables(std::string());
    std::filesystem::remove(fPath);
  }
  bool Used() const { return fUsed; }

 private:
  std::filesystem::path fPath;
  bool fUsed = false;
};

// The element as one line: names, attributes in order, text and children.
std::string Describe(const VXLIFFElement& element) {
  std::string out = "<" + VString(std::u16string_view(element.name)).ToUTF8();
  for (const auto& [key, value] : element.attributes)
    out += " " + VString(std::u16string_view(key)).ToUTF8() + "=" + VString(std::u16string_view(value)).ToUTF8();
  out += element.hasText ? " text=" + VString(std::u16string_view(element.text)).ToUTF8() : std::string(" no-text");
  out += ">";
  for (const VXLIFFElement& child : element.children) out += Describe(child);
  return out + "</>";
}

std::string SmallXliff(const char* unitText) {
  return std::string("<?xml version='1.0' encoding='UTF-8'?><xliff version='1.2'><file><body>"
                     "<trans-unit resname='k'><source>") +
         unitText + "</source></trans-unit></body></file></xliff>";
}

std::string UniquePath(const char* name) {
  static int count = 0;
  return std::string("/qz-xliff-tables-test/") + name + std::to_string(++count) + ".xlf";
}

}  // namespace

TEST(VXLIFFTables, ShippedFilesReadTheSameFromTheTables) {
  UseXLIFFTables(std::string());
  std::vector<VXLIFFTableSource> files;
  std::vector<std::string> parsed;
  for (const auto& entry : std::filesystem::directory_iterator(kShippedTexts)) {
    if (entry.path().extension() != ".xlf") continue;
    VXLIFFTableSource file{ReadWhole(entry.path()), nullptr};
    file.tree = ReadXLIFFOnce(entry.path().string(), file.bytes);
    ASSERT_TRUE(file.tree) << entry.path();
    parsed.push_back(Describe(*file.tree));
    files.push_back(std::move(file));
  }
  ASSERT_GE(files.size(), 10u);
  TablesInUse tables(WriteXLIFFTables(files));
  ASSERT_TRUE(tables.Used());
  for (size_t i = 0; i < files.size(); ++i) {
    std::shared_ptr<const VXLIFFElement> tree = FindInXLIFFTables(DigestXLIFFBytes(files[i].bytes));
    ASSERT_TRUE(tree) << i;
    EXPECT_NE(tree, files[i].tree);
    EXPECT_EQ(Describe(*tree), parsed[i]);
  }
}

// Tables whose tree says other than the bytes: a reading that gives it took it from the tables.
TEST(VXLIFFTables, TakenOnlyForTheBytesTheyWereMadeFrom) {
  const std::string bytes = SmallXliff("from the file");
  auto tree = std::make_shared<VXLIFFElement>();
  tree->name = u"xliff";
  tree->children.emplace_back().name = u"from-the-tables";
  TablesInUse tables(WriteXLIFFTables({{bytes, tree}}));
  ASSERT_TRUE(tables.Used());

  std::shared_ptr<const VXLIFFElement> taken = ReadXLIFFOnce(UniquePath("same"), bytes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(Describe(*taken), "<xliff no-text><from-the-tables no-text></></>");

  // One byte more, and the same text: the file is parsed.
  std::shared_ptr<const VXLIFFElement> edited = ReadXLIFFOnce(UniquePath("edited"), bytes + "\n");
  ASSERT_TRUE(edited);
  const VXLIFFElement* unit = edited->FirstChild(u"file")->FirstChild(u"body")->FirstChild(u"trans-unit");
  ASSERT_TRUE(unit);
  EXPECT_EQ(VString(std::u16string_view(unit->FirstChild(u"source")->text)).ToUTF8(), "from the file");
}

// Tables cut anywhere, or of another kind, give no tree and the file is parsed.
TEST(VXLIFFTables, DamagedTablesGiveNoTree) {
  const std::string bytes = SmallXliff("parsed");
  auto tree = std::make_shared<VXLIFFElement>();
  tree->name = u"xliff";
  tree->attributes.emplace_back(u"version", u"from the tables");
  const std::string whole = WriteXLIFFTables({{bytes, tree}});
  {
    TablesInUse tables(whole);
    ASSERT_TRUE(FindInXLIFFTables(DigestXLIFFBytes(bytes)));
  }
  for (size_t size = 0; size < whole.size(); ++size) {
    TablesInUse tables(whole.substr(0, size));
    EXPECT_FALSE(FindInXLIFFTables(DigestXLIFFBytes(bytes))) << size;
  }
  struct Damage {
    size_t at;
    char byte;
  } damages[] = {{0, 'X'}, {8, 2}, {12, 9}, {16, 1}, {16 + 16, 1}, {16 + 24, char(0xF0)}, {16 + 32, 2}};
  for (const Damage& damage : damages) {
    std::string damaged = whole;
    damaged[damage.at] = damage.byte;
    TablesInUse tables(damaged);
    EXPECT_FALSE(FindInXLIFFTables(DigestXLIFFBytes(bytes))) << damage.at;
    std::shared_ptr<const VXLIFFElement> read = ReadXLIFFOnce(UniquePath("damaged"), bytes);
    ASSERT_TRUE(read) << damage.at;
    EXPECT_EQ(*read->Attribute(u"version"), u"1.2") << damage.at;
  }
}
