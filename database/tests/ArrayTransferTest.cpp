// Transfers between arrays and the records of the selection.
#include <gtest/gtest.h>

#include "database/TableProxyHelpers.h"
#include "database/VArrayTransferSettings.h"
#include "database/tests/RecordTestSupport.h"
#include "language/values/ArrayCells.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/VDataSource_value.h"

namespace records_test {
namespace {

class ArrayTransferTest : public RecordFixture {};

// An array variable of the language: its cell and a data source on it.
struct ArrayVariable {
  ValueCell cell{};
  VDataSource_value* source;
  ArrayVariable(uint8_t type, sLONG count) {
    NewArrayCell(&cell, type, 0, count);
    source = new VDataSource_value(&cell, true, kDataSourceConvert);
  }
  ~ArrayVariable() {
    source->Release();
    ClearValueCell(&cell);
  }
  VDataSource_array Read() { return VDataSource_array(source); }
};

TEST_F(ArrayTransferTest, SelectionToArraysCopiesFieldsAndRecordNumbers) {
  std::vector<sLONG> people = AddPeople(3);  // ages 20.., codes 100..
  Table(1)->SelectAllRecords(0);
  ArrayVariable ages(VT_ARRAY_LONGINT, 0);
  ArrayVariable numbers(VT_ARRAY_LONGINT, 0);
  ArrayVariable codes(VT_ARRAY_REAL, 0);
  VSelectionToArraySettings settings;
  ASSERT_EQ(settings.AddPair(ages.source, GetTableProxy(1), kAge), 0);
  ASSERT_EQ(settings.AddPair(numbers.source, GetTableProxy(1), 0), 0);
  ASSERT_EQ(settings.AddPair(codes.source, GetTableProxy(1), kCode), 0);
  EXPECT_EQ(settings.AddPair(nullptr, GetTableProxy(1), kAge), 52);
  ASSERT_TRUE(settings.Run(base.Get(), 1, -1));
  VDataSource_array readAges = ages.Read(), readNumbers = numbers.Read(), readCodes = codes.Read();
  ASSERT_EQ(readAges.GetCount(), 2);
  for (sLONG i = 1; i <= 2; ++i) {
    sLONG age = 0, number = 0;
    double code = 0;
    readAges.GetLongElement(i, &age);
    readNumbers.GetLongElement(i, &number);
    readCodes.GetRealElement(i, &code);
    EXPECT_EQ(age, 20 + i);
    EXPECT_EQ(number, people[size_t(i)]);
    EXPECT_DOUBLE_EQ(code, 100 + i) << "a 64-bit integer arrives as a real";
  }
}

TEST_F(ArrayTransferTest, ArraysToSelectionUpdatesThenCreates) {
  std::vector<sLONG> people = AddPeople(2);
  Table(1)->SelectAllRecords(0);
  ArrayVariable ages(VT_ARRAY_LONGINT, 3);
  ArrayVariable codes(VT_ARRAY_LONGINT, 3);
  for (sLONG i = 1; i <= 3; ++i) {
    ages.Read().SetLongElement(i, 60 + i);
    codes.Read().SetLongElement(i, 500 + i);
  }
  ArrayVariable names(VT_ARRAY_UNITEXT, 3);
  VArrayToSelectionSettings settings;
  EXPECT_EQ(settings.AddPair(names.source, GetTableProxy(1), kAge), 73) << "text array for a longint";
  ASSERT_EQ(settings.AddPair(ages.source, GetTableProxy(1), kAge), 0);
  ASSERT_EQ(settings.AddPair(codes.source, GetTableProxy(1), kCode), 0);
  ASSERT_TRUE(settings.Run(language, base.Get(), 1, 0));
  ASSERT_EQ(Table(1)->GetSelectionCount(), 3);
  EXPECT_EQ(Table(1)->GetSelectedRecordNumber(0), people[0]);
  for (sLONG i = 0; i < 3; ++i) {
    ASSERT_TRUE(Table(1)->GotoSelectedRecord(i, kLoad_ReadOnly));
    Cell age;
    Table(1)->GetCurrentRecord()->GetFieldValue(kAge, 0, age.get());
    EXPECT_EQ(age.get()->u.longint, 61 + i);
  }

  ArrayVariable shorter(VT_ARRAY_LONGINT, 1);
  VArrayToSelectionSettings mismatch;
  ASSERT_EQ(mismatch.AddPair(ages.source, GetTableProxy(1), kAge), 0);
  ASSERT_EQ(mismatch.AddPair(shorter.source, GetTableProxy(1), kSmall), 0);
  sWORD error = 0;
  EXPECT_FALSE(mismatch.Run(language, base.Get(), 1, 0, &error));
  EXPECT_EQ(error, 74);
  EXPECT_EQ(Table(1)->GetSelectionCount(), 3);
}

}  // namespace
}  // namespace records_test
