#include "database/VDBRecord.h"

#include <cstring>

#include "database/tests/RecordTestSupport.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VLong.h"

namespace records_test {
namespace {

class RecordTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    person = Table(1);
    ASSERT_TRUE(person->CreateRecord(0));
    record = person->GetCurrentRecord();
  }

  static void Text(ValueCell* cell, const char* utf8) { StringToTextCell(VString(utf8), cell); }
  static std::string TextOf(const ValueCell* cell) {
    VString s;
    TextCellToString(cell, s);
    return s.ToUTF8();
  }

  VDBTableContext_dbqz_Table* person = nullptr;
  VDBRecord* record = nullptr;
};

TEST_F(RecordTest, FieldsOutsideTheTableAnswerNoSuchFieldOnBothKinds) {
  ASSERT_EQ(engine->RetainTable(1)->DeleteField(kSmall, nullptr), VE_OK);
  database->SyncTableProxies(true);
  nexa::VRefPtr<VDBRecord> null = person->GetNullRecord();
  for (VDBRecord* r : {record, null.Get()}) {
    for (sLONG field : {0, -1, 12, 65536 + kAge, sLONG(kSmall)}) {
      SCOPED_TRACE(std::to_string(field) + (r == record ? " loaded" : " null"));
      Cell cell;
      EXPECT_EQ(r->GetFieldValue(field, 0, cell.get()), kRecErr_NoSuchField);
      EXPECT_EQ(cell.c.type, VT_UNDEFINED);
      Cell value;
      Text(value.get(), "x");
      EXPECT_EQ(r->SetFieldValue(field, value.get(), 0), kRecErr_NoSuchField);
      VValue* v = nullptr;
      bool owned = false;
      EXPECT_EQ(r->GetFieldVValue(field, 0, &v, &owned), kRecErr_NoSuchField);
      EXPECT_EQ(v, nullptr);
      nexa::VLong given(3);
      EXPECT_EQ(r->SetFieldVValue(field, &given, 0), kRecErr_NoSuchField);
      VString text("keep");
      EXPECT_EQ(r->GetFieldText(field, 0, text), kRecErr_NoSuchField);
      EXPECT_TRUE(text.IsEmpty());
      EXPECT_EQ(r->SetFieldText(field, VString("y")), kRecErr_NoSuchField);
      Cell character;
      EXPECT_EQ(r->GetFieldCharacter(field, 1, character.get(), true), kRecErr_NoSuchField);
      EXPECT_EQ(r->SetFieldCharacter(field, 1, value.get(), true), kRecErr_NoSuchField);
      sLONG length = 9;
      EXPECT_EQ(r->GetFieldTextLength(field, &length, true), kRecErr_NoSuchField);
      EXPECT_EQ(length, 0);
      EXPECT_EQ(r->GetFieldBlobSize(field, &length), kRecErr_NoSuchField);
      EXPECT_EQ(r->SetFieldBlobSize(field, 3, false, 0), kRecErr_NoSuchField);
      EXPECT_EQ(r->SetFieldBlobData(field, "ab", 2), kRecErr_NoSuchField);
      EXPECT_FALSE(r->IsFieldEmpty(field));
    }
  }
}

TEST_F(RecordTest, TheNullRecordReadsEmptyValuesAndRefusesChanges) {
  nexa::VRefPtr<VDBRecord> null = person->GetNullRecord();
  struct Read {
    sLONG field;
    uint8_t type;
  };
  for (const Read& r : {Read{kName, VT_UNITEXT}, Read{kSmall, VT_LONGINT}, Read{kAge, VT_LONGINT},
                        Read{kData, VT_BLOB}, Read{kBorn, VT_DATE}}) {
    Cell cell;
    EXPECT_EQ(null->GetFieldValue(r.field, 0, cell.get()), 0);
    EXPECT_EQ(cell.c.type, r.type) << r.field;
  }
  Cell value;
  Text(value.get(), "x");
  EXPECT_EQ(null->SetFieldValue(kName, value.get(), kFieldSet_Consume), 0);
  EXPECT_EQ(value.c.type, VT_UNDEFINED);  // consumed
  EXPECT_EQ(null->SetFieldCharacter(kName, 1, value.get(), true), kRecErr_Refused);
  EXPECT_EQ(null->SetFieldBlobSize(kData, 3, false, 0), kRecErr_Refused);
  EXPECT_EQ(null->SetFieldBlobData(kData, "ab", 2), kRecErr_Refused);
  Cell character;
  EXPECT_EQ(null->GetFieldCharacter(kName, 1, character.get(), true), kRecErr_OutOfRange);
  EXPECT_EQ(null->GetFieldCharacter(kAge, 1, character.get(), true), kRecErr_WrongKind);
  sLONG length = 5;
  EXPECT_EQ(null->GetFieldTextLength(kNotes, &length, true), 0);
  EXPECT_EQ(null->GetFieldTextLength(kAge, &length, true), kRecErr_WrongKind);
  EXPECT_EQ(null->GetFieldBlobSize(kData, &length), 0);
  EXPECT_EQ(length, 0);
}

TEST_F(RecordTest, ValuesTravelThroughCellsAndTheEngine) {
  struct Case {
    sLONG field;
    void (*fill)(ValueCell*);
    uint8_t readType;
    void (*check)(const ValueCell*);
  };
  const Case cases[] = {
      {kName, [](ValueCell* c) { StringToTextCell(VString("Zoë"), c); }, VT_UNITEXT,
       [](const ValueCell* c) { EXPECT_EQ(TextOf(c), "Zoë"); }},
      {kAge, [](ValueCell* c) { c->type = VT_LONGINT, c->u.longint = 42; }, VT_LONGINT,
       [](const ValueCell* c) { EXPECT_EQ(c->u.longint, 42); }},
      {kScore, [](ValueCell* c) { c->type = VT_REAL, c->u.real = 2.5; }, VT_REAL,
       [](const ValueCell* c) { EXPECT_EQ(c->u.real, 2.5); }},
      {kFlag, [](ValueCell* c) { c->type = VT_BOOLEAN, c->u.boolean = 1; }, VT_BOOLEAN,
       [](const ValueCell* c) { EXPECT_EQ(c->u.boolean, 1); }},
      // A real into a 16-bit field is converted; 16-bit values read back as longints.
      {kSmall, [](ValueCell* c) { c->type = VT_REAL, c->u.real = 7.25; }, VT_LONGINT,
       [](const ValueCell* c) { EXPECT_EQ(c->u.longint, 7); }},
      {kCode, [](ValueCell* c) { c->type = VT_LONG8, c->u.long8 = 1LL << 40; }, VT_LONG8,
       [](const ValueCell* c) { EXPECT_EQ(c->u.long8, 1LL << 40); }},
      {kBorn, [](ValueCell* c) { c->type = VT_DATE, c->u.date = DateRecord{29, 2, 2024}; }, VT_DATE,
       [](const ValueCell* c) {
         EXPECT_EQ(c->u.date.day, 29);
         EXPECT_EQ(c->u.date.month, 2);
         EXPECT_EQ(c->u.date.year, 2024);
       }},
      {kNotes, [](ValueCell* c) { StringToTextCell(VString(std::string(400, 'n')), c); }, VT_UNITEXT,
       [](const ValueCell* c) { EXPECT_EQ(TextOf(c), std::string(400, 'n')); }},
  };
  for (const Case& c : cases) {
    Cell cell;
    c.fill(cell.get());
    EXPECT_EQ(record->SetFieldValue(c.field, cell.get(), 0), 0) << c.field;
    EXPECT_TRUE(record->IsFieldTouched(c.field));
  }
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  sLONG number = person->GetLoadedRecordNumber();

  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  VDBTableContext* reader = Table(1, other.Get());
  ASSERT_TRUE(reader->GotoRecordNumber(number, kLoad_ReadOnly));
  for (const Case& c : cases) {
    Cell cell;
    EXPECT_EQ(reader->GetCurrentRecord()->GetFieldValue(c.field, 0, cell.get()), 0);
    EXPECT_EQ(cell.c.type, c.readType) << c.field;
    c.check(cell.get());
  }
}

TEST_F(RecordTest, AFieldGivenAValueItCannotTakeIsStillTouched) {
  Cell blob;
  blob.c.type = VT_BLOB;
  blob.c.u.blob = BlobPayload{0, nullptr};
  EXPECT_EQ(record->SetFieldValue(kBorn, blob.get(), 0), kRecErr_WrongKind);
  EXPECT_TRUE(record->IsFieldTouched(kBorn));
  Cell date;
  EXPECT_EQ(record->GetFieldValue(kBorn, 0, date.get()), 0);
  EXPECT_TRUE(IsEmptyDate(date.c.u.date));
}

TEST_F(RecordTest, CharactersAndBytesByPosition) {
  ASSERT_EQ(record->SetFieldText(kName, VString("Ann")), 0);
  struct Case {
    sLONG position;
    sLONG code;
    const char* character;
  };
  for (const Case& c : {Case{0, kRecErr_OutOfRange, ""}, Case{1, 0, "A"}, Case{3, 0, "n"}, Case{4, kRecErr_OutOfRange, ""}}) {
    Cell cell;
    EXPECT_EQ(record->GetFieldCharacter(kName, c.position, cell.get(), true), c.code) << c.position;
    EXPECT_EQ(cell.c.type, VT_UNITEXT);
    EXPECT_EQ(TextOf(cell.get()), c.character);
  }
  Cell z;
  StringToTextCell(VString("o"), z.get());
  EXPECT_EQ(record->SetFieldCharacter(kName, 1, z.get(), true), 0);
  VString name;
  record->GetFieldText(kName, 0, name);
  EXPECT_EQ(name.ToUTF8(), "onn");

  const uBYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(record->SetFieldBlobData(kData, bytes, 3), 0);
  for (const Case& c : {Case{3, 0, nullptr}, Case{4, kRecErr_OutOfRange, nullptr}}) {
    Cell cell;
    EXPECT_EQ(record->GetFieldCharacter(kData, c.position, cell.get(), false), c.code);
    EXPECT_EQ(cell.c.type, VT_LONGINT);
    EXPECT_EQ(cell.c.u.longint, c.code == 0 ? 3 : 0);
  }
  Cell yes;
  yes.c.type = VT_BOOLEAN;
  yes.c.u.boolean = 1;
  EXPECT_EQ(record->SetFieldCharacter(kData, 1, yes.get(), false), kRecErr_WrongKind);
  Cell big;
  big.c.type = VT_LONGINT;
  big.c.u.longint = 0x1FF;
  EXPECT_EQ(record->SetFieldCharacter(kData, 2, big.get(), false), 0);  // the low byte

  ASSERT_EQ(record->SetFieldBlobSize(kData, 5, true, 0xFF), 0);
  ASSERT_EQ(record->SetFieldBlobSize(kData, 4, true, 0x11), 0);  // shrinking fills nothing
  Cell stored;
  ASSERT_EQ(record->GetFieldValue(kData, 0, stored.get()), 0);
  ASSERT_EQ(stored.c.u.blob.size, 4u);
  const uBYTE expected[] = {1, 0xFF, 3, 0xFF};
  EXPECT_EQ(std::memcmp(*stored.c.u.blob.block, expected, 4), 0);
}

TEST_F(RecordTest, EmptinessFollowsTheValueKind) {
  Cell zero;
  zero.c.type = VT_LONGINT;
  zero.c.u.longint = 0;
  record->SetFieldValue(kCode, zero.get(), 0);
  record->SetFieldValue(kAge, zero.get(), 0);
  Cell no;
  no.c.type = VT_BOOLEAN;
  no.c.u.boolean = 0;
  record->SetFieldValue(kFlag, no.get(), 0);
  struct Case {
    sLONG field;
    bool empty;
  };
  for (const Case& c : {Case{kFlag, false}, Case{kCode, false}, Case{kAge, true}, Case{kName, true},
                        Case{kBorn, true}, Case{kData, true}, Case{kScore, true}})
    EXPECT_EQ(record->IsFieldEmpty(c.field), c.empty) << c.field;
  record->SetFieldText(kName, VString("x"));
  EXPECT_FALSE(record->IsFieldEmpty(kName));
}

TEST_F(RecordTest, FieldStampsChangeWithTheFieldAndWithTheRecord) {
  sLONG first = person->GetFieldChangeStamp(kAge);
  Cell age;
  age.c.type = VT_LONGINT;
  age.c.u.longint = 3;
  record->SetFieldValue(kAge, age.get(), 0);
  sLONG second = person->GetFieldChangeStamp(kAge);
  EXPECT_NE(second, first);
  EXPECT_EQ(person->GetFieldChangeStamp(kName), first ^ 0);  // another field did not move
  person->UnloadRecord(false);
  person->CreateRecord(0);
  EXPECT_NE(person->GetFieldChangeStamp(kName), first);  // another record is current
}

}  // namespace
}  // namespace records_test
