// A plug-in creating a table in the open application database: its fields from the legacy
// descriptions, followed by the database at once, and refusals that create nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/tests/OpenTestSupport.h"
#include "legacy/compat/MacCharset.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzRelation.h"
#include "platform/storex/CDBQzTable.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostStructure.h"

namespace {

using namespace open_test;

struct PluginFieldDescription {
  const char* name;
  uint8_t legacyType;
  int16_t length;
  uint16_t bits;
};

// The 16-bit count, then 66 bytes a field; claimed, when given, is the count written.
std::vector<uint8_t> PluginFieldList(std::initializer_list<PluginFieldDescription> fields, int claimed = -1) {
  std::vector<uint8_t> bytes(2 + fields.size() * kPluginFieldDescriptionSize, 0);
  const uint16_t count = uint16_t(claimed < 0 ? int(fields.size()) : claimed);
  bytes[0] = uint8_t(count);
  bytes[1] = uint8_t(count >> 8);
  size_t at = 2;
  for (const PluginFieldDescription& f : fields) {
    VStringToMacString(VString(f.name), bytes.data() + at, 32);
    bytes[at + 32] = f.legacyType;
    bytes[at + 34] = uint8_t(f.length);
    bytes[at + 35] = uint8_t(uint16_t(f.length) >> 8);
    bytes[at + 48] = uint8_t(f.bits);
    bytes[at + 49] = uint8_t(f.bits >> 8);
    at += kPluginFieldDescriptionSize;
  }
  return bytes;
}

// Selector 167 through the Unicode entry; the error, the new number in number.
int32_t CreateTableUnicode(const char* name, std::vector<uint8_t>& fields, int16_t& number) {
  auto block = std::make_unique<QzHostCallBlockUni>();
  std::memset(block.get(), 0, sizeof(QzHostCallBlockUni));
  for (size_t i = 0; name[i]; ++i) block->name[i] = uint16_t(name[i]);
  QzBlock handle{fields.data(), int64_t(fields.size())};
  block->legacy.handle = &handle;
  block->legacy.param1 = -1;
  const int32_t error = EngineEntryPoint(167, block.get());
  number = block->legacy.param1;
  return error;
}

class PluginStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string structure = dir.File("Base.QZB");
    MakeStructure(structure, 1);
    host = std::make_unique<StHostDatabase>(Parameters(structure, dir.File("Base.QZD"), true).Get());
    ASSERT_TRUE(host->database);
  }
  nexa::CDBQzBase* Engine() const { return host->database->GetEngineDatabase(); }

  TempDir dir;
  std::unique_ptr<StHostDatabase> host;
};

TEST_F(PluginStructure, ANewTableHasTheDescribedFieldsAndIsFollowedAtOnce) {
  const sLONG stamp = host->database->GetSourceCodeStamp();
  std::vector<uint8_t> fields = PluginFieldList({
      {"Code", 0, 20, 0x4000 | 0x0400},  // alpha, unique, enterable
      {"Price", 1, 0, 0},
      {"Note", 33, 0, 0},
      {"Count", 9, 0, 0x0040},  // long integer, automatic sequence
      {"Photo", 3, 0, 0},
      {"When", 4, 0, 0},
      {"Done", 6, 0, 0},
      {"Odd", 99, 0, 0},  // an unknown type is a long integer
  });
  int16_t number = 0;
  ASSERT_EQ(CreateTableUnicode("Orders", fields, number), 0);
  EXPECT_EQ(number, 2);
  nexa::VRefPtr<nexa::CDBQzTable> table = Engine()->RetainTable(2);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetName().ToUTF8(), "Orders");
  const struct {
    sLONG field;
    const char* name;
    nexa::DBQzFieldKind kind;
  } expected[] = {{1, "Code", nexa::DB_STRING}, {2, "Price", nexa::DB_REAL}, {3, "Note", nexa::DB_TEXT},
                  {4, "Count", nexa::DB_LONG}, {5, "Photo", nexa::DB_PICTURE}, {6, "When", nexa::DB_TIME},
                  {7, "Done", nexa::DB_BOOLEAN}, {8, "Odd", nexa::DB_LONG}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    nexa::VRefPtr<nexa::CDBQzField> field = table->RetainField(e.field);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetName().ToUTF8(), e.name);
    EXPECT_EQ(field->GetKind(), e.kind);
  }
  EXPECT_EQ(table->RetainField(1)->GetLimitingLength(), 20);
  EXPECT_TRUE(table->RetainField(1)->IsUnique());
  EXPECT_FALSE(table->RetainField(2)->IsUnique());
  // The database has its proxy before the plug-in hears the number, and counts a change.
  ASSERT_TRUE(host->database->GetTableProxy(2));
  EXPECT_EQ(host->database->CountTableProxies(), 2);
  EXPECT_GT(host->database->GetSourceCodeStamp(), stamp);

  // The legacy entry takes the name in the Mac character set.
  QzHostCallBlock legacy{};
  VStringToMacString(VString("Lignes é"), legacy.name, QZ_HOST_NAME_SIZE);
  std::vector<uint8_t> one = PluginFieldList({{"Label", 0, 10, 0}});
  QzBlock handle{one.data(), int64_t(one.size())};
  legacy.handle = &handle;
  EXPECT_EQ(EngineCallbackEntry(167, &legacy), 0);
  EXPECT_EQ(legacy.param1, 3);
  EXPECT_EQ(Engine()->FindTable(VString("Lignes é")), 3);
}

TEST_F(PluginStructure, RefusedTablesLeaveTheStructureAsItWas) {
  std::vector<uint8_t> good = PluginFieldList({{"Label", 0, 10, 0}});
  std::vector<uint8_t> badField = PluginFieldList({{"Label", 0, 10, 0}, {"9 lives", 0, 10, 0}});
  std::vector<uint8_t> twice = PluginFieldList({{"Label", 0, 10, 0}, {"Label", 1, 0, 0}});
  std::vector<uint8_t> short_ = PluginFieldList({{"Label", 0, 10, 0}}, 5);
  std::vector<uint8_t> empty;
  const struct {
    const char* table;
    std::vector<uint8_t>* fields;
    int32_t error;
  } cases[] = {
      {"T1", &good, -9980},        // the name of a table there is
      {"Bad name!", &good, -9980},
      {"Broken", &badField, -9980},
      {"Twice", &twice, -9980},
      {"Short", &short_, -108},    // five fields announced, one there
      {"Empty", &empty, -108},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    int16_t number = -1;
    EXPECT_EQ(CreateTableUnicode(c.table, *c.fields, number), c.error);
    if (std::string(c.table) != "T1") {
      EXPECT_EQ(Engine()->FindTable(VString(c.table)), 0);
    }
  }
  // No table was left half made; the one already there keeps its field.
  for (sLONG n = 2; n <= Engine()->CountTables(); ++n) {
    EXPECT_FALSE(Engine()->RetainTable(n)) << n;
  }
  EXPECT_EQ(Engine()->FindTable(VString("T1")), 1);
  EXPECT_TRUE(Engine()->RetainTable(1)->RetainField(1));
  EXPECT_EQ(host->database->CountTableProxies(), 1);

  // Without a handle nothing is read.
  QzHostCallBlock legacy{};
  VStringToMacString(VString("Nothing"), legacy.name, QZ_HOST_NAME_SIZE);
  EXPECT_EQ(EngineCallbackEntry(167, &legacy), -108);
  EXPECT_EQ(Engine()->FindTable(VString("Nothing")), 0);
}

std::vector<std::string> gFormsAsked;

void NoteTableForms(VDBQzTableProxy* table, const VString& output, const VString& input) {
  gFormsAsked.push_back(std::to_string(table->GetTableNumber()) + " [" + output.ToUTF8() + "] [" + input.ToUTF8() + "]");
}

// The new table gets its default forms at once, from the templates the plug-in names: the
// output form's in the text, the input form's in the string, each cut to 80 characters.
TEST_F(PluginStructure, ANewTableGetsItsDefaultFormsFromTheNamedTemplates) {
  const PluginTableFormsMaker previous = SetPluginTableFormsMaker(NoteTableForms);
  gFormsAsked.clear();
  std::vector<uint8_t> fields = PluginFieldList({{"Label", 0, 10, 0}});
  auto block = std::make_unique<QzHostCallBlockUni>();
  std::memset(block.get(), 0, sizeof(QzHostCallBlockUni));
  for (size_t i = 0; i < 5; ++i) block->name[i] = uint16_t("Notes"[i]);
  const std::string list = "Simple list", page(90, 'p');
  std::vector<uint16_t> units(list.begin(), list.end());
  block->text.units = units.data();
  block->text.length = int32_t(units.size());
  for (size_t i = 0; i < page.size(); ++i) block->string[i] = uint16_t(page[i]);
  QzBlock handle{fields.data(), int64_t(fields.size())};
  block->legacy.handle = &handle;
  ASSERT_EQ(EngineEntryPoint(167, block.get()), 0);
  block->text.units = nullptr;  // the test owns them

  // The legacy entry: the text in the text handle, the string as a Pascal string; none given.
  QzHostCallBlock legacy{};
  VStringToMacString(VString("Lines"), legacy.name, QZ_HOST_NAME_SIZE);
  const std::string text = "Classic page";
  QzBlock textHandle{const_cast<char*>(text.data()), int64_t(text.size())};
  legacy.textHandle = &textHandle;
  VStringToMacString(VString("Classic list"), legacy.string, QZ_HOST_STRING_SIZE);
  legacy.handle = &handle;
  EXPECT_EQ(EngineCallbackEntry(167, &legacy), 0);
  QzHostCallBlock plain{};
  VStringToMacString(VString("Plain"), plain.name, QZ_HOST_NAME_SIZE);
  plain.handle = &handle;
  EXPECT_EQ(EngineCallbackEntry(167, &plain), 0);
  // A refused table asks for none.
  EXPECT_EQ(EngineCallbackEntry(167, &plain), -9980);
  EXPECT_EQ(gFormsAsked, (std::vector<std::string>{"2 [Simple list] [" + std::string(80, 'p') + "]",
                                                   "3 [Classic page] [Classic list]", "4 [] []"}));
  SetPluginTableFormsMaker(previous);
}

// A relation between fields of two tables, as the plug-in names them; a missing field, or one
// the engine cannot relate, creates nothing.
TEST_F(PluginStructure, ARelationBetweenTwoFields) {
  std::vector<uint8_t> fields = PluginFieldList({{"Label", 0, 10, 0}, {"Owner", 9, 0, 0}});  // alpha, longint
  int16_t table = 0;
  ASSERT_EQ(CreateTableUnicode("Items", fields, table), 0);
  const auto relate = [](int32_t sourceTable, int32_t sourceField, int32_t destinationTable, int32_t destinationField) {
    QzHostCallBlock b{};
    b.long1 = sourceTable;
    b.long2 = sourceField;
    b.long3 = destinationTable;
    b.long4 = destinationField;
    return EngineCallbackEntry(351, &b);
  };
  EXPECT_EQ(relate(table, 3, 1, 1), -50);  // Items has two fields
  EXPECT_EQ(relate(table, 2, 1, 9), -50);
  EXPECT_EQ(relate(9, 1, 1, 1), -50);
  EXPECT_EQ(relate(table, 1, 1, 1), -9980);  // an alpha field to a longint one
  EXPECT_TRUE(Engine()->GetRelations().empty());
  EXPECT_EQ(relate(table, 2, 1, 1), 0);
  const auto relations = Engine()->GetRelations();
  ASSERT_EQ(relations.size(), 1u);
  EXPECT_EQ(relations[0]->GetSourceTableNumber(), table);
  EXPECT_EQ(relations[0]->GetSourceFieldNumber(), 2);
  EXPECT_EQ(relations[0]->GetDestinationTableNumber(), 1);
  EXPECT_EQ(relations[0]->GetDestinationFieldNumber(), 1);
  EXPECT_EQ(relations[0]->GetNameNto1(), VString("Link"));
  EXPECT_EQ(relations[0]->GetName1toN(), VString("Link_return"));
}

}  // namespace
