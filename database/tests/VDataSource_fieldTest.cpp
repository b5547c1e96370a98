#include "database/VDataSource_field.h"

#include "database/tests/RecordTestSupport.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"

namespace records_test {
namespace {

class FieldSourceTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    person = Table(1);
  }

  struct Source {
    VDataSource_field* source;
    explicit Source(VDataSource_field* s) : source(s) {}
    ~Source() { source->Release(); }
    VDataSource_field* operator->() const { return source; }
  };
  Source On(sLONG field) { return Source(new VDataSource_field(person, sWORD(field), kDataSourceConvert)); }

  VDBTableContext_dbqz_Table* person = nullptr;
};

TEST_F(FieldSourceTest, ValueTypesComeFromTheStructure) {
  struct Case {
    sLONG field;
    uint8_t type;
    sLONG length;
  };
  const Case cases[] = {
      {kName, VT_FIXED_STRING, 20}, {kAge, VT_LONGINT, 0}, {kScore, VT_REAL, 0}, {kData, VT_BLOB, 0},
      {kCode, VT_LONG8, 0},         {kBorn, VT_DATE, 0},   {kFlag, VT_BOOLEAN, 0}, {kNotes, VT_TEXT, 0},
      {kSmall, VT_INTEGER, 0},      {99, VT_UNDEFINED, 0},
  };
  for (const Case& c : cases) {
    sLONG length = -1;
    EXPECT_EQ(On(c.field)->GetValueType(&length), c.type) << c.field;
    EXPECT_EQ(length, c.length) << c.field;
  }
}

TEST_F(FieldSourceTest, ReadsAndWritesTheRecordLoadedAtEachAccess) {
  std::vector<sLONG> people = AddPeople(2);
  Source age = On(kAge);
  // No record: the empty value of the field, and a write that changes nothing.
  sLONG value = -1;
  EXPECT_EQ(age->GetLong(&value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(age->SetLong(5), 0);
  EXPECT_EQ(age->GetLong(&value), 0);
  EXPECT_EQ(value, 0);

  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  EXPECT_EQ(age->GetLong(&value), 0);
  EXPECT_EQ(value, 20);
  nexa::uLONG stamp = age->GetStamp();
  // Another kind is converted into the field's.
  EXPECT_EQ(age->SetReal(30.4), 0);
  EXPECT_EQ(age->GetLong(&value), 0);
  EXPECT_EQ(value, 30);
  EXPECT_NE(age->GetStamp(), stamp);
  ASSERT_TRUE(person->GotoRecordNumber(people[1], 0));
  EXPECT_EQ(age->GetLong(&value), 0);
  EXPECT_EQ(value, 21);

  VString name;
  EXPECT_EQ(On(kName)->GetString(name), 0);
  EXPECT_EQ(name.ToUTF8(), "p1");
  EXPECT_EQ(On(kName)->SetString(VString("Zoe")), 0);
  EXPECT_EQ(On(kName)->GetString(name), 0);
  EXPECT_EQ(name.ToUTF8(), "Zoe");
  sLONG length = 0;
  EXPECT_EQ(On(kName)->GetTextLength(&length, true), 0);
  EXPECT_EQ(length, 3);
}

TEST_F(FieldSourceTest, AValueReadIsBorrowedAndMayBeHandedBack) {
  ASSERT_TRUE(person->CreateRecord(0));
  Source notes = On(kNotes);
  ASSERT_EQ(notes->SetString(VString("first")), 0);
  ValueCell borrowed;
  ASSERT_EQ(notes->GetValue(&borrowed), 0);
  // Handing the borrowed cell back with take over: the record frees it, the source forgets it.
  EXPECT_EQ(notes->SetValue(&borrowed, kDataSourceTake | kDataSourceConvert), 0);
  VString text;
  EXPECT_EQ(notes->GetString(text), 0);
  EXPECT_EQ(text.ToUTF8(), "first");
  // A clone reads the same field.
  VDataSource* clone = notes->Clone();
  EXPECT_EQ(clone->GetString(text), 0);
  EXPECT_EQ(text.ToUTF8(), "first");
  clone->Release();
}

TEST_F(FieldSourceTest, BlobOperationsGoToTheRecord) {
  ASSERT_TRUE(person->CreateRecord(0));
  Source data = On(kData);
  EXPECT_EQ(data->SetBlobData("abc", 3), 0);
  sLONG size = 0;
  EXPECT_EQ(data->GetBlobSize(&size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(data->SetBlobSize(5, true, 'z'), 0);
  Handle copy = nullptr;
  ASSERT_EQ(data->GetBlobHandleCopy(&copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(*copy, 5), "abczz");
  // The handle is taken over.
  EXPECT_EQ(data->SetBlobHandle(copy), 0);
  EXPECT_EQ(data->SetBlobHandle(nullptr), 0);
  EXPECT_EQ(data->GetBlobSize(&size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data->SetBlobData("x", -1), kErrOutOfMemory);
  // Not a BLOB field.
  EXPECT_EQ(On(kAge)->SetBlobData("x", 1), kErrWrongKind);
}

TEST_F(FieldSourceTest, ItsReferenceNamesTheTableAndField) {
  VariableReference reference;
  ASSERT_TRUE(On(kScore)->GetReference(&reference));
  EXPECT_EQ(reference.isVariable, 0);
  EXPECT_EQ(reference.u.field.table, 1);
  EXPECT_EQ(reference.u.field.field, kScore);
  EXPECT_FALSE(IsNilVariableReference(&reference));
}

}  // namespace
}  // namespace records_test
