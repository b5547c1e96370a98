#include "database/RecordBlock.h"

#include <bit>
#include <cstring>
#include <string>

#include "database/tests/RecordTestSupport.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VWord.h"

namespace records_test {
namespace {

// The bytes of a literal, its zeros included.
template <size_t N>
std::string B(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string Bytes(Handle h) { return std::string(*h, size_t(GetHandleSizeOrZero(h))); }

Handle HandleOf(const std::string& bytes) {
  Handle h = NewHandleChecked(sLONG8(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Disposes a block when the test ends.
struct Block {
  Handle h = nullptr;
  ~Block() { DisposeHandleIfAny(h); }
};

// Blocks below are written by hand from the layout, in the little-endian order of this machine
// (or in the other order where a test says so).
class RecordBlockTest : public RecordFixture {
 protected:
  void SetUp() override {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "fixtures are little-endian";
    RecordFixture::SetUp();
  }

  // The table's current record after a new one was made.
  VDBRecord* NewRecord(VDBTableContext* table) {
    EXPECT_TRUE(table->CreateRecord(0));
    return table->GetCurrentRecord();
  }

  std::string Text(VDBRecord* record, sLONG field) {
    VString text;
    record->GetFieldText(field, 0, text);
    return text.ToUTF8();
  }

  const VValue* Value(VDBRecord* record, sLONG field) {
    VValue* value = nullptr;
    bool owned = false;
    EXPECT_EQ(record->GetFieldVValue(field, 0, &value, &owned), 0);
    EXPECT_FALSE(owned);
    return value;
  }

  // New records hold empty values; a field is null only once it is set so.
  void MakeNull(VDBRecord* record, std::initializer_list<sLONG> fields) {
    for (sLONG field : fields) {
      VValue* null = Value(record, field)->Clone();
      null->SetNull(true);
      ASSERT_EQ(record->SetFieldVValue(field, null, kFieldSet_Consume), 0) << field;
      ASSERT_TRUE(Value(record, field)->IsNull()) << field;
    }
  }

  sLONG Read(VDBTableContext* table, const std::string& bytes, bool create, uint8_t* fieldType) {
    Block block{HandleOf(bytes)};
    return RecordFromHandle(table, block.h, sLONG(bytes.size()), create, fieldType);
  }
};

// Team: id 7, title "Ab".
const std::string kTeamBlock = B("\x02\x00"
                             "\x01\x00" "\x04\x00" "\x00" "\x07\x00\x00\x00"
                             "\x02\x00" "\x0A\x00" "\x00" "\x02\x00\x00\x00" "A\x00" "b\x00"
                             "\x00\x00");

TEST_F(RecordBlockTest, ARecordIsWrittenFieldByFieldInTheBlockForm) {
  VDBTableContext* person = Table(1);
  VDBRecord* record = NewRecord(person);
  ASSERT_EQ(record->SetFieldText(kName, VString("Ab")), 0);
  nexa::VReal score(2.5);
  ASSERT_EQ(record->SetFieldVValue(kScore, &score, 0), 0);
  nexa::VBoolean flag(true);
  ASSERT_EQ(record->SetFieldVValue(kFlag, &flag, 0), 0);
  nexa::VWord small(-2);
  ASSERT_EQ(record->SetFieldVValue(kSmall, &small, 0), 0);
  MakeNull(record, {kAge, kData, kCode, kBorn, kNotes, kTeam});

  Block block;
  ASSERT_EQ(RecordToHandle(person, &block.h), 0);
  ASSERT_NE(block.h, nullptr);
  // Null fields are left out, and so is the subtable field, which has no value form.
  const std::string expected = B("\x02\x00"
                             "\x01\x00" "\x0A\x00" "\x00" "\x02\x00\x00\x00" "A\x00" "b\x00"
                             // 2.5 as a big-endian 80-bit extended real
                             "\x03\x00" "\x06\x00" "\x00" "\x40\x00\xA0\x00\x00\x00\x00\x00\x00\x00"
                             "\x08\x00" "\x01\x00" "\x00" "\x01"
                             "\x0A\x00" "\x03\x00" "\x00" "\xFE\xFF"
                             "\x00\x00");
  EXPECT_EQ(Bytes(block.h), expected);

  VDBTableContext* team = Table(4);
  VDBRecord* teamRecord = NewRecord(team);
  nexa::VLong id(7);
  ASSERT_EQ(teamRecord->SetFieldVValue(kTeamId, &id, 0), 0);
  ASSERT_EQ(teamRecord->SetFieldText(kTitle, VString("Ab")), 0);
  Block teamBlock;
  ASSERT_EQ(RecordToHandle(team, &teamBlock.h), 0);
  EXPECT_EQ(Bytes(teamBlock.h), kTeamBlock);
}

TEST_F(RecordBlockTest, ARecordOfNullsIsTheVersionAndTheEnd) {
  VDBTableContext* team = Table(4);
  MakeNull(NewRecord(team), {kTeamId, kTitle});
  Block block;
  ASSERT_EQ(RecordToHandle(team, &block.h), 0);
  EXPECT_EQ(Bytes(block.h), B("\x02\x00\x00\x00"));
}

TEST_F(RecordBlockTest, WithoutACurrentRecordThereIsNoBlock) {
  Block block;
  block.h = reinterpret_cast<Handle>(1);  // overwritten first
  EXPECT_EQ(RecordToHandle(Table(4), &block.h), kRecordBlock_CannotWrite);
  EXPECT_EQ(block.h, nullptr);
  EXPECT_EQ(RecordToHandle(nullptr, &block.h), kRecordBlock_CannotWrite);
}

TEST_F(RecordBlockTest, ARecordComesBackAsANewCurrentRecordWithEveryValue) {
  VDBTableContext* person = Table(1);
  VDBRecord* record = NewRecord(person);
  ASSERT_EQ(record->SetFieldText(kName, VString("Zoé")), 0);
  nexa::VLong age(41);
  nexa::VReal score(-0.125);
  nexa::VBlobWithPtr data("\x00\x01\xFF", 3);
  nexa::VLong8 code(sLONG8(1) << 40);
  nexa::VTime born;
  born.FromLocalTime(1999, 12, 31);
  nexa::VBoolean flag(false);
  nexa::VWord small(300);
  for (auto [field, value] : std::initializer_list<std::pair<sLONG, VValue*>>{
           {kAge, &age}, {kScore, &score}, {kData, &data}, {kCode, &code}, {kBorn, &born}, {kFlag, &flag},
           {kSmall, &small}})
    ASSERT_EQ(record->SetFieldVValue(field, value, 0), 0) << field;
  ASSERT_EQ(record->SetFieldText(kNotes, VString(std::string(300, 'n').c_str())), 0);
  Block block;
  ASSERT_EQ(RecordToHandle(person, &block.h), 0);

  nexa::VRefPtr<VDBRecord> sent(record);
  uint8_t fieldType = 0;
  ASSERT_EQ(RecordFromHandle(person, block.h, sLONG(GetHandleSizeOrZero(block.h)), true, &fieldType), 0);
  EXPECT_EQ(fieldType, kRecordBlock_NoFieldType);
  VDBRecord* received = person->GetCurrentRecord();
  ASSERT_NE(received, sent.Get());
  EXPECT_TRUE(received->IsNew());
  EXPECT_EQ(Text(received, kName), "Zoé");
  EXPECT_EQ(Text(received, kNotes), std::string(300, 'n'));
  for (sLONG field : {kAge, kScore, kData, kCode, kBorn, kFlag, kSmall, kTeam}) {
    const VValue* got = Value(received, field);
    const VValue* want = Value(sent.Get(), field);
    ASSERT_TRUE(got && want);
    EXPECT_FALSE(got->IsNull()) << field;
    EXPECT_TRUE(static_cast<const nexa::VValueSingle*>(got)->EqualToSameKind(want)) << field;
  }
  // The received record is a record of the table like any other: it can be saved.
  EXPECT_TRUE(person->SaveCurrentRecord(0));
  EXPECT_EQ(person->CountRecordsInTable(), 1);
}

TEST_F(RecordBlockTest, ABlockOfTheOtherByteOrderIsReadWithSwapping) {
  const std::string swapped = B("\x00\x02"
                            "\x00\x01" "\x00\x04" "\x00" "\x00\x00\x00\x07"
                            "\x00\x02" "\x00\x0A" "\x00" "\x00\x00\x00\x02" "\x00" "A" "\x00" "b"
                            "\x00\x00");
  VDBTableContext* team = Table(4);
  uint8_t fieldType = 0;
  ASSERT_EQ(Read(team, swapped, true, &fieldType), 0);
  VDBRecord* record = team->GetCurrentRecord();
  EXPECT_EQ(static_cast<const nexa::VValueSingle*>(Value(record, kTeamId))->GetLong(), 7);
  EXPECT_EQ(Text(record, kTitle), "Ab");
}

TEST_F(RecordBlockTest, AFieldTheTableNoLongerHasIsSkipped) {
  // Field 9 of Team does not exist; field 2 after it is still read.
  const std::string block = B("\x02\x00"
                          "\x09\x00" "\x04\x00" "\x00" "\x05\x00\x00\x00"
                          "\x02\x00" "\x0A\x00" "\x00" "\x01\x00\x00\x00" "Z\x00"
                          "\x00\x00");
  VDBTableContext* team = Table(4);
  uint8_t fieldType = 0;
  ASSERT_EQ(Read(team, block, true, &fieldType), 0);
  VDBRecord* record = team->GetCurrentRecord();
  EXPECT_EQ(record->GetRecordNumber(), nexa::CDBQzRecord::kNewRecordNumber);
  EXPECT_EQ(Text(record, kTitle), "Z");
  EXPECT_EQ(static_cast<const nexa::VValueSingle*>(Value(record, kTeamId))->GetLong(), 0);
}

TEST_F(RecordBlockTest, ABlockOfALaterVersionFillsNothingButTheRecordBecomesCurrent) {
  VDBTableContext* team = Table(4);
  VDBRecord* before = NewRecord(team);
  ASSERT_EQ(before->SetFieldText(kTitle, VString("kept")), 0);
  nexa::VRefPtr<VDBRecord> held(before);
  uint8_t fieldType = 0;
  const std::string later = B("\x03\x00" "\x02\x00" "\x0A\x00" "\x00" "\x01\x00\x00\x00" "Z\x00" "\x00\x00");
  // Into the current record: unchanged, still current.
  ASSERT_EQ(Read(team, later, false, &fieldType), 0);
  EXPECT_EQ(team->GetCurrentRecord(), before);
  EXPECT_EQ(Text(before, kTitle), "kept");
  // Into a new record: an empty record becomes current.
  ASSERT_EQ(Read(team, later, true, &fieldType), 0);
  EXPECT_NE(team->GetCurrentRecord(), before);
  EXPECT_EQ(Text(team->GetCurrentRecord(), kTitle), "");
}

TEST_F(RecordBlockTest, AValueTheFieldRefusesStopsTheReadingAndNamesTheFieldType) {
  VDBTableContext* team = Table(4);
  VDBRecord* before = NewRecord(team);
  nexa::VRefPtr<VDBRecord> held(before);
  // A BLOB for the longint field id.
  const std::string refused = B("\x02\x00"
                            "\x01\x00" "\x0B\x00" "\x00" "\x02\x00\x00\x00" "\x01\x02"
                            "\x02\x00" "\x0A\x00" "\x00" "\x01\x00\x00\x00" "Z\x00"
                            "\x00\x00");
  uint8_t fieldType = 0;
  EXPECT_EQ(Read(team, refused, true, &fieldType), kRecErr_WrongKind);
  EXPECT_EQ(fieldType, kQzType_Longint);
  EXPECT_EQ(team->GetCurrentRecord(), before);  // not made current
}

TEST_F(RecordBlockTest, BlocksThatCannotBeReadAnswerMinusFour) {
  VDBTableContext* team = Table(4);
  VDBRecord* before = NewRecord(team);
  nexa::VRefPtr<VDBRecord> held(before);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut inside a value", kTeamBlock.substr(0, 9)},
      {"no end word", kTeamBlock.substr(0, kTeamBlock.size() - 2)},
      {"unknown value kind", B("\x02\x00\x01\x00\x63\x00\x00\x00\x00")},
      {"legacy format", B("\x01\x00\x00\x00")},
      {"legacy format, other order", B("\x00\x01\x00\x00")},
      {"shorter than a version", B("\x02")},
  };
  for (const Case& c : cases) {
    uint8_t fieldType = 0;
    EXPECT_EQ(Read(team, c.bytes, true, &fieldType), kRecordBlock_CannotRead) << c.what;
    EXPECT_EQ(team->GetCurrentRecord(), before) << c.what;
  }
  uint8_t fieldType = 0;
  EXPECT_EQ(RecordFromHandle(team, nullptr, 0, true, &fieldType), kRecordBlock_CannotRead);
  // Without the create flag a context without a loaded record has no engine record to fill.
  team->UnloadRecord(false);
  EXPECT_EQ(Read(team, kTeamBlock, false, &fieldType), kRecordBlock_CannotRead);
}

}  // namespace
}  // namespace records_test
