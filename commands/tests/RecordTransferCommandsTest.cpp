// Records sent to and received from a document over the process's communication channel.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/CommunicationChannel.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VLong.h"
#include "runtime/tests/PseudoTerminal.h"

namespace {

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::VString;

const char* kTransferPeople = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="People" uuid="5A1E0C0DE0000000000000000000C079">
  <table name="Customer">
    <field name="name" type="10" limiting_length="40"/>
    <field name="age" type="4"/>
  </table>
</base>)";

template <size_t N>
std::string B(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The record block of a customer "Ada", 36, written from the layout (this machine's order),
// after its length as a 32-bit big-endian number.
const std::string kAdaDocument = B("\x00\x00\x00\x1C"
                                   "\x02\x00"
                                   "\x01\x00" "\x0A\x00" "\x00" "\x03\x00\x00\x00" "A\x00" "d\x00" "a\x00"
                                   "\x02\x00" "\x04\x00" "\x00" "\x24\x00\x00\x00"
                                   "\x00\x00");

class RecordTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "fixtures are little-endian";
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    folder = fs::path(db.Database()->GetStructureFilePath()).parent_path();
    ASSERT_EQ(db.Run("Set channel(11)"), 0);  // the main task's channel outlives a test
  }

  VDBRecord* NewCustomer(const char* name, sLONG age) {
    VDBTableContext* table = db.Table(1);
    EXPECT_TRUE(table->CreateRecord(0));
    VDBRecord* record = table->GetCurrentRecord();
    EXPECT_EQ(record->SetFieldText(1, VString(name)), 0);
    nexa::VLong value(age);
    EXPECT_EQ(record->SetFieldVValue(2, &value, 0), 0);
    return record;
  }

  std::string Name() {
    VString name;
    db.Table(1)->GetCurrentRecord()->GetFieldText(1, 0, name);
    return name.ToUTF8();
  }
  sLONG Age() {
    nexa::VValue* value = nullptr;
    bool owned = false;
    db.Table(1)->GetCurrentRecord()->GetFieldVValue(2, 0, &value, &owned);
    return value ? static_cast<nexa::VValueSingle*>(value)->GetLong() : -1;
  }

  std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  DatabaseCommandRunner db{kTransferPeople};
  fs::path folder;
};

TEST_F(RecordTransferTest, ARecordSentToADocumentIsItsLengthAndItsBlock) {
  NewCustomer("Ada", 36);
  // A relative name is taken in the database's folder and gets the text extension.
  ASSERT_EQ(db.Run("Set channel(12;\"sent\")\rvOpened:=OK\rvDoc:=Document\r"
                   "Send record([Customer])\rvSent:=OK\rSet channel(11)"),
            0);
  EXPECT_EQ(db.Number("vOpened"), 1);
  EXPECT_EQ(db.Number("vSent"), 1);
  EXPECT_EQ(fs::path(db.Text("vDoc")), folder / "sent.txt");
  EXPECT_EQ(ReadFile(folder / "sent.txt"), kAdaDocument);
}

TEST_F(RecordTransferTest, RecordsComeBackFromTheDocumentInTheOrderTheyWereSent) {
  fs::path file = folder / "two.dat";
  NewCustomer("Ada", 36);
  ASSERT_EQ(db.Run("Set channel(12;" + Quoted(file) + ")\rSend record([Customer])"), 0);
  NewCustomer("Bob", 7);
  ASSERT_EQ(db.Run("Send record([Customer])\rSet channel(11)"), 0);
  EXPECT_EQ(ReadFile(file).substr(0, kAdaDocument.size()), kAdaDocument);  // no extension added

  NewCustomer("Old", 1);
  VDBRecord* before = db.Table(1)->GetCurrentRecord();
  nexa::VRefPtr<VDBRecord> held(before);
  ASSERT_EQ(db.Run("Set channel(10;" + Quoted(file) + ")\rReceive record([Customer])\rvFirst:=OK"), 0);
  EXPECT_EQ(db.Number("vFirst"), 1);
  EXPECT_NE(db.Table(1)->GetCurrentRecord(), before);
  EXPECT_TRUE(db.Table(1)->GetCurrentRecord()->IsNew());
  EXPECT_EQ(Name(), "Ada");
  EXPECT_EQ(Age(), 36);
  ASSERT_EQ(db.Run("Receive record([Customer])\rvSecond:=OK\rReceive record([Customer])\rvThird:=OK"), 0);
  EXPECT_EQ(db.Number("vSecond"), 1);
  EXPECT_EQ(db.Number("vThird"), 0);  // the document has ended
  // The received record can be saved like any new one.
  ASSERT_EQ(db.Run("Set channel(11)\rSet channel(10;" + Quoted(file) + ")\rReceive record([Customer])\r"
                   "Set channel(11)"),
            0);
  EXPECT_TRUE(db.Table(1)->SaveCurrentRecord(0));
  EXPECT_EQ(db.Table(1)->CountRecordsInTable(), 1);
}

TEST_F(RecordTransferTest, ADocumentThatEndsEarlyLeavesANewRecordAndOKZero) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"fewer bytes than announced", B("\x00\x00\x00\x64") + kAdaDocument.substr(4)},
      {"an empty document", ""},
      {"a cut length", B("\x00\x00")},
      {"a block too small for a record", B("\x00\x00\x00\x02\x02\x00")},
      {"a length no document can hold", B("\x7F\xFF\xFF\xFF") + kAdaDocument.substr(4)},
  };
  fs::path file = folder / "short.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.bytes);
    NewCustomer("Kept", 5);
    EXPECT_EQ(db.Run("Set channel(10;" + Quoted(file) + ")\rReceive record([Customer])\rvOK:=OK\rSet channel(11)"),
              0);
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_TRUE(db.Table(1)->GetCurrentRecord()->IsPristineNewRecord());
    EXPECT_EQ(Name(), "");
  }
}

TEST_F(RecordTransferTest, ADocumentDialogLeftWithoutAChoiceClosesTheChannel) {
  NewCustomer("Ada", 36);
  ASSERT_EQ(db.Run("Set channel(12;" + Quoted(folder / "first") + ")\rSet channel(12;\"\")\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Run("Send record([Customer])"), -28);  // the first document is no longer the channel
  EXPECT_EQ(ReadFile(folder / "first.txt"), "");
}

TEST_F(RecordTransferTest, AValueTheTableRefusesIsATypeErrorOfItsField) {
  // A BLOB for the longint field age.
  fs::path file = folder / "refused.dat";
  WriteFile(file, B("\x00\x00\x00\x0D"
                    "\x02\x00" "\x02\x00" "\x0B\x00" "\x00" "\x02\x00\x00\x00" "\x01\x02" "\x00\x00"));
  NewCustomer("Kept", 5);
  EXPECT_EQ(db.Run("Set channel(10;" + Quoted(file) + ")\rReceive record([Customer])\rvOK:=OK\rSet channel(11)"), 7);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_TRUE(db.Table(1)->GetCurrentRecord()->IsPristineNewRecord());
}

TEST_F(RecordTransferTest, CommandErrors) {
  struct Case {
    const char* what;
    bool withRecord;
    const char* method;
    double error;
  } cases[] = {
      {"no record to send", false, "Set channel(12;\"none\")\rSend record([Customer])\rvOK:=OK", 42},
      {"sending without a channel", true, "Send record([Customer])\rvOK:=OK", -28},
      {"receiving without a channel", true, "Receive record([Customer])\rvOK:=OK", -28},
      {"an unknown channel operation", false, "Set channel(99;\"x\")\rvOK:=OK", 29},
      {"a document that cannot be opened", false, "Set channel(10;\"/nonexistent/qz/x\")\rvOK:=OK", -43},
      {"a serial port that cannot be opened", false, "Set channel(105;4094)\rvOK:=OK", 2},
      {"a serial operation without its settings", false, "Set channel(105)\rvOK:=OK", 0},
  };
  setenv("QZ_COM5", "/nonexistent/qz-serial-port", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(db.Run("Set channel(11)"), 0);
    db.Table(1)->UnloadRecord(false);
    if (c.withRecord) NewCustomer("Ada", 36);
    db.SetNumber("vOK", 9);
    EXPECT_EQ(db.Run(c.method), c.error);
    EXPECT_EQ(db.Number("vOK"), 0);
  }
}

// Two characters per byte, high half first, each 0x40 plus the half.
std::string NibbleTextOf(const std::string& bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    text += char(0x40 | (b >> 4));
    text += char(0x40 | (b & 0x0F));
  }
  return text;
}

TEST_F(RecordTransferTest, OnASerialPortTheLengthAndTheBlockTravelAsNibbleText) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.terminalPath.empty());
  setenv("QZ_COM12", pty.terminalPath.c_str(), 1);
  // The terminal side as port 12, without handshake, 115200 bauds, 8 data bits.
  ASSERT_EQ(db.Run("Set channel(112;4094)\rvOpened:=OK"), 0);
  ASSERT_EQ(db.Number("vOpened"), 1);
  GetProcessChannel().timeout = 5 * 60;  // a lost byte fails the test instead of hanging it

  NewCustomer("Ada", 36);
  ASSERT_EQ(db.Run("Send record([Customer])\rvSent:=OK"), 0);
  EXPECT_EQ(db.Number("vSent"), 1);
  const std::string block = kAdaDocument.substr(4);
  const std::string expected = NibbleTextOf(B("\x00\x00\x00\x38")) + NibbleTextOf(block);
  EXPECT_EQ(pty.ReadExactly(expected.size()), expected);

  NewCustomer("Old", 1);
  ASSERT_EQ(::write(pty.master, expected.data(), expected.size()), ssize_t(expected.size()));
  ASSERT_EQ(db.Run("Receive record([Customer])\rvGot:=OK\rSet channel(11)"), 0);
  EXPECT_EQ(db.Number("vGot"), 1);
  EXPECT_EQ(Name(), "Ada");
  EXPECT_EQ(Age(), 36);
}

TEST_F(RecordTransferTest, ASerialSenderThatAnnouncesMoreThanItSendsCostsOnlyWhatCame) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.terminalPath.empty());
  setenv("QZ_COM12", pty.terminalPath.c_str(), 1);
  ASSERT_EQ(db.Run("Set channel(112;4094)\rvOpened:=OK"), 0);
  ASSERT_EQ(db.Number("vOpened"), 1);
  GetProcessChannel().timeout = 12;  // nothing more comes: the wait ends at the timeout
  NewCustomer("Kept", 5);
  // Two gigabytes announced, ten bytes sent.
  const std::string lying = NibbleTextOf(B("\x7F\xFF\xFF\xF0")) + NibbleTextOf(B("\x01\x02\x03\x04\x05"));
  ASSERT_EQ(::write(pty.master, lying.data(), lying.size()), ssize_t(lying.size()));
  EXPECT_EQ(db.Run("Receive record([Customer])"), kChannelErrTimeout);
  EXPECT_EQ(db.Run("vGot:=OK\rSet channel(11)"), 0);
  EXPECT_EQ(db.Number("vGot"), 0);
  EXPECT_TRUE(db.Table(1)->GetCurrentRecord()->IsPristineNewRecord());
}

TEST(NibbleText, EachByteBecomesTwoCharactersAndBack) {
  const std::string bytes = B("\x00\x1C\x7F\x80\xFF");
  Handle text = NibbleEncode(bytes.data(), sLONG(bytes.size()));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(*text, size_t(GetHandleSizeOrZero(text))), "@@ALGOH@OO");
  Handle back = NibbleDecode(*text, sLONG(GetHandleSizeOrZero(text)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(*back, size_t(GetHandleSizeOrZero(back))), bytes);
  // An odd last character has no pair: it is dropped.
  Handle odd = NibbleDecode("ALG", 3);
  EXPECT_EQ(std::string(*odd, size_t(GetHandleSizeOrZero(odd))), "\x1C");
  DisposeHandleChecked(text);
  DisposeHandleChecked(back);
  DisposeHandleChecked(odd);
}

}  // namespace
