// Selections of a process from methods: records by number and place, read-only tables, values
// between the selection and arrays, and the selection as JSON and back.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/ShopDatabase.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"

namespace {

class SelectionTransferTest : public ShopCommandsTest {
 protected:
  void SetUp() override {
    ShopCommandsTest::SetUp();
    Customers()->SelectAllRecords(0);
  }
  // The size of the array, then its elements.
  std::string ArrayText(const char* name) {
    return db.Run(std::string("vSize:=Size of array(") + name + ")") == 0
               ? std::to_string(int(db.Number("vSize"))) + ":" + JoinedArray(db, name)
               : "<error>";
  }
};

TEST_F(SelectionTransferTest, SelectionRangesToArrays) {
  struct Case {
    const char* range;
    const char* codes;
  } cases[] = {
      {"1;2", "2:3,1"},
      {"0;2", "2:3,1"},   // the start is at least the first record
      {"3;99", "2:4,2"},  // the end is at most the last one
      {"5;3", "0:"},      // an empty range transfers nothing
      {"1;0", "0:"},      // ... also from the first record
      {"4;4", "1:2"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db.Run(std::string("Longint array(aOut;7)\rSelection range to array(") + c.range +
                     ";[Customer]code;aOut)"),
              0)
        << c.range;
    EXPECT_EQ(ArrayText("aOut"), c.codes) << c.range;
  }
}

TEST_F(SelectionTransferTest, SelectionToArraysWaitsForTheStar) {
  ASSERT_EQ(db.Run("Text array(aNames;0)\rLongint array(aNumbers;0)\r"
                   "Selection to array([Customer]name;aNames;*)\rSelection to array([Customer];aNumbers)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(ArrayText("aNames"), "4:Cy,Ann,Dora,Bob");
  EXPECT_EQ(ArrayText("aNumbers"), "4:1,2,3,4");  // a table gives the record numbers
}

TEST_F(SelectionTransferTest, ArraysToSelectionChecksEveryArrayFirst) {
  // Arrays of different sizes: nothing is written.
  EXPECT_EQ(db.Run("Text array(aN;2)\raN{1}:=\"X\"\raN{2}:=\"Y\"\rLongint array(aC;3)\r"
                   "Array to selection(aN;[Customer]name;aC;[Customer]code)"),
            74);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Cy,Ann,Dora,Bob");
  // A text array for a number field is refused when it is given; the other arrays are not written
  // without it.
  EXPECT_EQ(db.Run("Longint array(aC;2)\rText array(aBad;2)\r"
                   "Array to selection(aN;[Customer]name;aBad;[Customer]code;aC;[Customer]level)"),
            73);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Cy,Ann,Dora,Bob");
  // Nothing stays pending after a call without the star.
  EXPECT_EQ(db.Run("Real array(aR;4)\raR{1}:=9\rArray to selection(aR;[Customer]rating)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Cy,Ann,Dora,Bob");
  EXPECT_EQ(SelectionValues(db, "[Customer]rating"), "9,0,0,0");
}

TEST_F(SelectionTransferTest, RecordsByNumberAndByPlace) {
  ASSERT_EQ(db.Run("Go to selected record([Customer];2)"), 0) << db.ParseErrors();
  EXPECT_EQ(Customers()->GetSelectedRecordIndex(), 1);
  nexa::sLONG loaded = Customers()->GetLoadedRecordNumber();
  // Beyond the selection: the record stays.
  ASSERT_EQ(db.Run("Go to selected record([Customer];5)"), 0);
  EXPECT_EQ(Customers()->GetLoadedRecordNumber(), loaded);
  ASSERT_EQ(db.Run("Go to selected record([Customer];-1)"), 0);
  EXPECT_EQ(Customers()->GetLoadedRecordNumber(), loaded);
  // Zero unloads it.
  ASSERT_EQ(db.Run("Go to selected record([Customer];0)"), 0);
  EXPECT_EQ(Customers()->GetLoadedRecordNumber(), -1);

  ASSERT_EQ(db.Run("Go to record([Customer];2)"), 0);
  EXPECT_EQ(Customers()->GetSelectionCount(), 1);
  EXPECT_EQ(Customers()->GetLoadedRecordNumber(), 2);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Ann");
}

TEST_F(SelectionTransferTest, ReadOnlyStateOfOneTableOrAll) {
  ASSERT_EQ(db.Run("Read only([Customer])"), 0) << db.ParseErrors();
  EXPECT_TRUE(Customers()->IsReadOnly());
  EXPECT_FALSE(db.Table(2)->IsReadOnly());
  ASSERT_EQ(db.Run("Read write([Customer])\rRead only(*)"), 0);
  EXPECT_TRUE(Customers()->IsReadOnly());
  EXPECT_TRUE(db.Table(2)->IsReadOnly());
  ASSERT_EQ(db.Run("Read write(*)"), 0);
  EXPECT_FALSE(Customers()->IsReadOnly());
  EXPECT_FALSE(db.Table(2)->IsReadOnly());
}

TEST_F(SelectionTransferTest, SelectionToJSONAndBack) {
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;<;3)\rOrder by([Customer];[Customer]code)\r"
                   "vAll:=Selection to JSON([Customer])\rvSome:=Selection to JSON([Customer];[Customer]name;"
                   "[Customer]code)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(db.Text("vSome"), R"([{"name":"Ann","code":1},{"name":"Bob","code":2}])");
  std::string all = db.Text("vAll");
  EXPECT_NE(all.find(R"("name":"Ann","code":1,"born":)"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("rating":3.5,"visit":28800000,"level":2)"), std::string::npos) << all;
  EXPECT_EQ(all.find("photo"), std::string::npos) << all;
  // An object as the template: its own values go with each record.
  ASSERT_EQ(db.Run("vTemplate:=JSON parse(\"{\\\"shop\\\":\\\"main\\\"}\")\r"
                   "vObject:=Selection to JSON([Customer];vTemplate)"),
            0);
  EXPECT_EQ(db.Text("vObject"), R"([{"shop":"main"},{"shop":"main"}])");

  // Back: the selected records take the first elements, new records the others.
  ASSERT_EQ(db.Run("JSON to selection([Customer];\"[{\\\"name\\\":\\\"Anna\\\",\\\"rating\\\":5},"
                   "{\\\"code\\\":12,\\\"nothing\\\":1},{\\\"name\\\":\\\"Eve\\\",\\\"code\\\":5,"
                   "\\\"born\\\":\\\"2000-02-03T00:00:00.000Z\\\"}]\")"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Anna,Bob,Eve");
  EXPECT_EQ(SelectionValues(db, "[Customer]code"), "1,12,5");
  EXPECT_EQ(SelectionValues(db, "[Customer]rating"), "5,3.5,0");
  EXPECT_EQ(Customers()->CountRecordsInTable(), 5);
  ASSERT_EQ(db.Run("vBack:=Selection to JSON([Customer];[Customer]name;[Customer]born)"), 0);
  EXPECT_NE(db.Text("vBack").find(R"({"name":"Eve","born":"2000-02-03T00:00:00.000Z"})"), std::string::npos)
      << db.Text("vBack");
  // Text that is not JSON changes nothing.
  ASSERT_EQ(db.Run("JSON to selection([Customer];\"[{\")"), 0);
  EXPECT_EQ(db.Number("OK"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Anna,Bob,Eve");
}

TEST_F(SelectionTransferTest, EmptySelectionGivesAnEmptyArray) {
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;99)\rvText:=Selection to JSON([Customer])"), 0);
  EXPECT_EQ(db.Text("vText"), "[]");
  EXPECT_EQ(db.Number("OK"), 1);
}

}  // namespace

namespace {

// Arrays that do not exist yet are made with the kind the field asks for.
TEST_F(SelectionTransferTest, ArraysThatDoNotExistYetAreMade) {
  ASSERT_EQ(db.Run("Selection to array([Customer]code;aNewCodes)"), 0);
  EXPECT_EQ(ArrayText("aNewCodes"), "4:3,1,4,2");
  ASSERT_EQ(db.Run("Distinct values([Customer]code;aNewDistinct)\rvSize:=Size of array(aNewDistinct)"), 0);
  EXPECT_EQ(db.Number("vSize"), 4);
}

}  // namespace
