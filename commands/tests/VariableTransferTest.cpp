// Variables over a channel and in variable documents: their bytes against the layout, round trips,
// and damaged documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/CommunicationChannel.h"
#include "commands/VariableTransfer.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "runtime/LegacyHandles.h"

namespace fs = std::filesystem;

namespace {

std::string B(const char* bytes, size_t size) { return std::string(bytes, size); }
#define BYTES(literal) B(literal, sizeof(literal) - 1)

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// 1.5, "Ab", 18/12/2026, True, 16909060, BLOB "xyz", the end.
const std::string kDocument = BYTES("\x01\x00" "\x3F\xFF\xC0\x00\x00\x00\x00\x00\x00\x00"
                                    "\x21\x00" "\x00\x00\x00\x02" "\x00\x41\x00\x62"
                                    "\x04\x00" "\x00\x12\x00\x0C\x07\xEA"
                                    "\x06\x00" "\x01\x00"
                                    "\x09\x00" "\x01\x02\x03\x04"
                                    "\x1E\x00" "\x00\x00\x00\x03" "xyz"
                                    "\x05\x00");

class VariableTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    folder = fs::path(db.Database()->GetStructureFilePath()).parent_path();
    ASSERT_EQ(db.Run("Set channel(11)"), 0);  // the main task's channel outlives a test
  }
  void TearDown() override { db.Run("Set channel(11)"); }

  const std::string kValues =
      "Declare real($r)\rDeclare text($t)\rDeclare date($d)\rDeclare boolean($b)\rDeclare longint($l)\r"
      "Declare BLOB($x)\r"
      "$r:=1.5\r$t:=\"Ab\"\r$d:=Add to date(!00/00/00!;2026;12;18)\r$b:=True\r$l:=16909060\r"
      "Text to BLOB(\"xyz\";$x;3)\r";
  const std::string kReadBack =
      "vSame:=String($r2=1.5)+String($t2=\"Ab\")+String($d2=$d)+String($b2)+String($l2=16909060)+"
      "String(BLOB size($x2)=3)\r";
  const std::string kDeclareCopies =
      "Declare real($r2)\rDeclare text($t2)\rDeclare date($d2)\rDeclare boolean($b2)\rDeclare longint($l2)\r"
      "Declare BLOB($x2)\r";

  DatabaseCommandRunner db {R"(<base name="V"><table name="T"><field name="f" type="10"/></table></base>)"};
  fs::path folder;
};

TEST_F(VariableTransferTest, ADocumentHoldsEachValueByItsTypeAndEndsWithTheMarker) {
  fs::path file = folder / "values.var";
  ASSERT_EQ(db.Run(kValues + "Send variables(" + Quoted(file) + ";$r;$t;$d;$b;$l;$x)\rvOK:=OK"), 0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(ReadFile(file), kDocument);
  EXPECT_FALSE(fs::exists(folder / "values.var.saving"));

  ASSERT_EQ(db.Run(kValues + kDeclareCopies + "Receive variables(" + Quoted(file) + ";$r2;$t2;$d2;$b2;$l2;$x2)\r" +
                   "vOK:=OK\r" + kReadBack),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vSame"), "TrueTrueTrueTrueTrueTrue");
}

TEST_F(VariableTransferTest, FewerValuesThanVariablesLeaveTheRestAlone) {
  fs::path file = folder / "two.var";
  ASSERT_EQ(db.Run("Send variables(" + Quoted(file) + ";\"one\";2)"), 0);
  ASSERT_EQ(db.Run("Declare text($a)\rDeclare real($b)\rDeclare text($c)\r$c:=\"kept\"\r"
                   "Receive variables(" + Quoted(file) + ";$a;$b;$c)\rvAll:=$a+String($b)+$c\rvOK:=OK"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Text("vAll"), "one2kept");
  EXPECT_EQ(db.Number("vOK"), 1);
}

TEST_F(VariableTransferTest, ADamagedDocumentIsAReadErrorNotAnOverrun) {
  fs::path file = folder / "cut.var";
  const std::string damaged[] = {
      kDocument.substr(0, 5),                       // inside the real
      BYTES("\x1E\x00" "\x7F\xFF\xFF\xFF" "abc"),   // a BLOB longer than the bytes
      BYTES("\x21\x00" "\xFF\xFF\xFF\xFF" "\x00"),  // a text of 4 billion characters
      BYTES("\x18\x00" "\x01\x00" "\x05"),          // a string declared 256 long
  };
  for (const std::string& bytes : damaged) {
    WriteFile(file, bytes);
    EXPECT_NE(db.Run("Declare text($t)\rReceive variables(" + Quoted(file) + ";$t)"), 0);
    EXPECT_EQ(db.Run("vOK:=OK"), 0);
    EXPECT_EQ(db.Number("vOK"), 0);
  }
}

TEST_F(VariableTransferTest, VariablesComeBackOverADocumentChannelInOrder) {
  fs::path file = folder / "channel.bin";
  ASSERT_EQ(db.Run(kValues + "Set channel(12;" + Quoted(file) + ")\rSend variable($r;$t;$d;$b;$l;$x)\r"
                   "vSent:=OK\rSet channel(11)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vSent"), 1);
  // Real, Unicode text, date, boolean, longint, BLOB.
  EXPECT_EQ(ReadFile(file), BYTES("\x02\x00\x0A" "\x3F\xFF\xC0\x00\x00\x00\x00\x00\x00\x00"
                                  "\x11\x00\x00\x00\x02" "Ab"
                                  "\x03\x00\x06" "\x00\x12\x00\x0C\x07\xEA"
                                  "\x05\x00\x01" "\x01"
                                  "\x07\x00\x04" "\x01\x02\x03\x04"
                                  "\x10\x00\x00\x00\x03" "xyz"));
  ASSERT_EQ(db.Run(kValues + kDeclareCopies + "Set channel(10;" + Quoted(file) + ")\r"
                   "Receive variable($r2;$t2;$d2;$b2;$l2;$x2)\rvOK:=OK\rSet channel(11)\r" + kReadBack),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vSame"), "TrueTrueTrueTrueTrueTrue");
}

TEST(VariableTransfer, ALegacyTextOver32000BytesTravelsAsUnicode) {
  for (size_t size : {size_t(0), size_t(32000), size_t(32001)}) {
    ValueCell cell {};
    cell.type = VT_TEXT;
    cell.u.text.length = nexa::sWORD(size > 32000 ? -1 : nexa::sLONG(size));
    cell.u.text.block = size ? NewHandleFilled(nexa::sLONG8(size), 'a') : nullptr;
    uint8_t type = 0;
    bool longLength = false;
    std::string payload;
    ASSERT_TRUE(EncodeChannelRecord(&cell, &type, &longLength, &payload));
    EXPECT_EQ(type, size > 32000 ? 17 : 4) << size;
    EXPECT_EQ(longLength, size > 32000) << size;
    EXPECT_EQ(payload.size(), size);
    ClearValueCell(&cell);
  }
}

TEST(VariableTransfer, UnknownChannelTypesCarryNoRecord) {
  for (int type : {0, 1, 10, 15, 18, 255}) EXPECT_FALSE(IsChannelRecordType(uint8_t(type))) << type;
  for (int type : {2, 3, 4, 5, 6, 7, 8, 9, 16, 17}) EXPECT_TRUE(IsChannelRecordType(uint8_t(type))) << type;
  TransferValue value;
  EXPECT_FALSE(DecodeChannelPayload(2, "short", &value));
  EXPECT_TRUE(DecodeChannelPayload(6, "", &value));
  EXPECT_EQ(value.type, VT_PICTURE);
  EXPECT_TRUE(value.bytes.empty());
}

}  // namespace

namespace {

TEST_F(VariableTransferTest, BytesGoOutInTheChosenCharacterSetAndStopAtTheTerminator) {
  fs::path file = folder / "bytes.bin";
  ASSERT_EQ(db.Run("Set channel(12;" + Quoted(file) + ")\rSend bytes(\"été;\")\rvOne:=OK\r"
                   "Use character set map(\"ISO-8859-1\";0)\rSend bytes(\"été;\")\r"
                   "Use character set map(*;0)\rDeclare BLOB($b)\rText to BLOB(\"raw\";$b;3)\rSend bytes($b)\r"
                   "Send bytes(\"\")\rvEmpty:=OK\rSet channel(11)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOne"), 1);
  EXPECT_EQ(db.Number("vEmpty"), 0);
  EXPECT_EQ(ReadFile(file), "\xc3\xa9t\xc3\xa9;\xe9t\xe9;raw");

  ASSERT_EQ(db.Run("Declare text($a;$b;$c)\rSet channel(10;" + Quoted(file) + ")\r"
                   "Receive bytes($a;\";\")\rvA:=$a\rvOKA:=OK\r"
                   "Use character set map(\"ISO-8859-1\";1)\rReceive bytes($b;\";\")\rvB:=$b\r"
                   "Receive bytes($c;\";\")\rvC:=$c\rvOKC:=OK\rSet channel(11)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Text("vA"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(db.Number("vOKA"), 1);
  EXPECT_EQ(db.Text("vB"), "\xc3\xa9t\xc3\xa9");
  // The document ends before the terminator: what came is kept, OK is 0.
  EXPECT_EQ(db.Text("vC"), "raw");
  EXPECT_EQ(db.Number("vOKC"), 0);

  ASSERT_EQ(db.Run("Declare BLOB($x)\rSet channel(10;" + Quoted(file) + ")\rReceive bytes($x;3)\r"
                   "vSize:=BLOB size($x)\rReceive bytes($x;1000000)\rvRest:=BLOB size($x)\rSet channel(11)"),
            0);
  EXPECT_EQ(db.Number("vSize"), 3);
  EXPECT_EQ(db.Number("vRest"), 10);
  EXPECT_EQ(db.Run("Use character set map(\"no-such-set\";1)"), -10512);
}

TEST_F(VariableTransferTest, BytesGoToAnotherDocumentForOneCallOrNowhereWithoutChannel) {
  fs::path other = folder / "other.txt";
  EXPECT_EQ(db.Run("Send bytes(\"lost\")"), kChannelErrNotOpen);
  ASSERT_EQ(db.Run("$ref:=Create document(" + Quoted(other) + ")\rSend bytes($ref;\"side\")\rvOK:=OK\r"
                   "Close document($ref)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(ReadFile(other), "side");
  // The process's own channel was not opened by it.
  EXPECT_EQ(db.Run("Send bytes(\"lost\")"), kChannelErrNotOpen);
}

}  // namespace
