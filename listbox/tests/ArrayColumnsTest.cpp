// Array columns over the arrays of a real process: reading elements, making the arrays a column
// names when they do not exist yet, and the row operations a list box applies to all its arrays
// (one array shared by two columns changes once).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VQzDatabaseDesignView.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridDataArray.h"
#include "platform/fundus/VString.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Arrays" uuid="5A1E0C0DE0000000000000000000B0B6">
  <table name="T"><field name="a" type="4"/></table>
</base>)";

class ArrayColumnsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db = new DatabaseCommandRunner(kStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  void SetUp() override {
    list = std::make_unique<VFormGrid_Field>(db->LanguageContext(), nullptr);
    ASSERT_EQ(db->Run("Text array(aNames;0)\rAppend to array(aNames;\"a\")\rAppend to array(aNames;\"b\")\r"
                      "Append to array(aNames;\"c\")\rAppend to array(aNames;\"d\")\rAppend to array(aNames;\"e\")\r"
                      "Append to array(aNames;\"f\")"),
              0)
        << db->ParseErrors();
  }
  // The array's elements joined, by a method of the process.
  std::string Elements(const char* name) {
    EXPECT_EQ(db->Run(std::string("vJoined:=\"\"\rFor ($i;1;Size of array(") + name + "))\r  vJoined:=vJoined+" +
                      name + "{$i}+\",\"\rEnd for"),
              0);
    return db->Text("vJoined");
  }
  VRefPtr<VGridDataArray> Column(const char* name, sLONG setting) {
    VRefPtr<VGridDataArray> data = VRefPtr<VGridDataArray>::Adopt(new VGridDataArray(VString(name), kGridScopeProcess));
    data->SetValueTypeSetting(setting);
    data->Bind(list.get());
    return data;
  }
  std::string Cell(VGridData* data, sLONG row) {
    std::unique_ptr<VValueSingle> value(data->GetCellValue(row, 0));
    VString text;
    if (value->GetValueKind() != VK_EMPTY) value->GetString(text);
    return text.ToUTF8();
  }

  static DatabaseCommandRunner* db;
  std::unique_ptr<VFormGrid_Field> list;
};

DatabaseCommandRunner* ArrayColumnsTest::db = nullptr;

TEST_F(ArrayColumnsTest, ElementsAreTheRows) {
  VRefPtr<VGridDataArray> names = Column("aNames", 2);
  EXPECT_EQ(names->GetElementCount(), 6);
  EXPECT_EQ(Cell(names.Get(), 2), "b");
  EXPECT_EQ(Cell(names.Get(), 0), "");
  EXPECT_EQ(Cell(names.Get(), 7), "");
  VString typed("B");
  names->SetCellValue(2, &typed, 0);
  names->SetCellValue(70, &typed, 0);
  EXPECT_EQ(Elements("aNames"), "a,B,c,d,e,f,");
  // Text arrays hold Unicode text.
  EXPECT_EQ(names->GetValueType(), VT_UNITEXT);
  EXPECT_EQ(names->GetValueKind(), VK_STRING);
}

TEST_F(ArrayColumnsTest, NamesWithoutAnArrayGetOneOfTheColumnsType) {
  VRefPtr<VGridDataArray> strings = Column("aNewStrings", 1);
  ASSERT_NE(strings->GetDataSource(0), nullptr);
  // A string array (Unicode text in this mode).
  EXPECT_TRUE(IsArrayValueType(strings->GetDataSource(0)->GetValueType(nullptr)));
  EXPECT_EQ(strings->GetValueKind(), VK_STRING);
  EXPECT_EQ(strings->GetElementCount(), 0);
  VRefPtr<VGridDataArray> times = Column("aNewTimes", 5);
  EXPECT_EQ(times->GetDataSource(0)->GetValueType(nullptr), VT_ARRAY_LONGINT);
  // A longint array shown as time gives times.
  EXPECT_EQ(times->GetValueType(), VT_TIME);
  ASSERT_EQ(db->Run("Append to array(aNewTimes;3600)"), 0);
  std::unique_ptr<VValueSingle> value(times->GetCellValue(1, 0));
  EXPECT_EQ(value->GetValueKind(), VK_DURATION);
  VRefPtr<VGridDataArray> longs = Column("aNewTimes", 3);
  EXPECT_EQ(longs->GetValueType(), VT_LONGINT);
}

TEST_F(ArrayColumnsTest, TwoColumnsOnOneArrayChangeItOnce) {
  VRefPtr<VGridDataArray> first = Column("aNames", 2), second = Column("aNames", 2);
  std::vector<VDataSource*> done;
  EXPECT_TRUE(first->InsertRows(2, 1, &done));
  EXPECT_TRUE(second->InsertRows(2, 1, &done));
  EXPECT_EQ(Elements("aNames"), "a,,b,c,d,e,f,");
  done.clear();
  EXPECT_TRUE(first->DeleteRows(2, 1, &done));
  EXPECT_TRUE(second->DeleteRows(2, 1, &done));
  EXPECT_EQ(Elements("aNames"), "a,b,c,d,e,f,");
  // Without a list each column changes it.
  EXPECT_TRUE(first->DeleteRows(1, 1, nullptr));
  EXPECT_TRUE(second->DeleteRows(1, 1, nullptr));
  EXPECT_EQ(Elements("aNames"), "c,d,e,f,");
}

TEST_F(ArrayColumnsTest, AMovedRowCountsItsTargetAfterTheRemoval) {
  VRefPtr<VGridDataArray> names = Column("aNames", 2);
  EXPECT_TRUE(names->MoveRow(2, 5, nullptr));
  EXPECT_EQ(Elements("aNames"), "a,c,d,e,b,f,");
}

TEST_F(ArrayColumnsTest, ChangesOfTheArrayAreSeenOnce) {
  VRefPtr<VGridDataArray> names = Column("aNames", 2);
  names->HasChanged();
  EXPECT_FALSE(names->HasChanged());
  ASSERT_EQ(db->Run("aNames{1}:=\"z\""), 0);
  EXPECT_TRUE(names->HasChanged());
  EXPECT_FALSE(names->HasChanged());
  EXPECT_EQ(Cell(names.Get(), 1), "z");
}

}  // namespace
