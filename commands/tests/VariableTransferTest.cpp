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
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "runtime/LegacyHandles.h"

namespace fs = std::filesystem;

namespace {

std::string B(const char* bytes, size_t size) { return std::string(bytes, size); }
#define BYTES(literal) B(literal, sizeof(literal) - 1)

std::string ReadSent(const fs::path& path) {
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
  EXPECT_EQ(ReadSent(file), kDocument);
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
  EXPECT_EQ(ReadSent(file), BYTES("\x02\x00\x0A" "\x3F\xFF\xC0\x00\x00\x00\x00\x00\x00\x00"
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

// The kinds the first tests leave out: time and picture, and an array, which documents keep as a
// header alone and channels do not send.
TEST_F(VariableTransferTest, TimesPicturesAndArraysFollowTheLayout) {
  // A small PNG as the user's picture; its stored form is the toolbox's picture blob.
  nexa::VRefPtr<nexa::VGraphicContext> gc =
      nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(3, 2));
  gc->SetFillColor(nexa::VColor(0, 128, 255));
  gc->FillRect(nexa::VRect(0, 0, 3, 2));
  gc->Flush();
  nexa::VRefPtr<nexa::VPictureData> bitmap =
      nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  std::vector<nexa::uBYTE> png;
  nexa::VPictureCodecFactoryRef factory;
  ASSERT_EQ(factory->Encode(nexa::VPicture(bitmap.Get()), nexa::VString(nexa::sCodec_png), png), nexa::VE_OK);
  nexa::VPicture picture;
  picture.FromData(png.data(), png.size());
  std::vector<uint8_t> blobBytes;
  ASSERT_EQ(picture.SaveToBlob(blobBytes), nexa::VE_OK);
  // Pasted, as a user would.
  nexa::VScrap::SetPublicScrap(nullptr);
  nexa::VScrap::GetPublicScrap()->Clear();
  nexa::VScrap::GetPublicScrap()->PutPicture(blobBytes);
  ASSERT_EQ(db.Run("Declare time(vH)\rvH:=?01:02:03?\r"
                   "Longint array(aL;2)\rDeclare picture(vP)\rGet picture from clipboard(vP)\rvPS:=Picture size(vP)"),
            0)
      << db.ParseErrors();
  ASSERT_GT(db.Number("vPS"), 0);
  nexa::VScrap::GetPublicScrap()->Clear();
  const std::string blob(blobBytes.begin(), blobBytes.end());
  auto be32 = [](size_t n) {
    return std::string{char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)};
  };

  // The document: time (3723 s), the array as its header alone (type 16), the picture's blob, the
  // end.
  fs::path file = folder / "kinds.var";
  ASSERT_EQ(db.Run("Send variables(" + Quoted(file) + ";vH;aL;vP)\rvOK:=OK"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string document = BYTES("\x0B\x00" "\x00\x00\x0E\x8B") + BYTES("\x10\x00") + BYTES("\x0A\x00") +
                               be32(blob.size()) + blob + BYTES("\x05\x00");
  EXPECT_EQ(ReadSent(file), document);
  ASSERT_EQ(db.Run("Declare time(vH2)\rLongint array(aL2;1)\rDeclare picture(vP2)\r"
                   "Receive variables(" + Quoted(file) + ";vH2;aL2;vP2)\rvOK:=OK\r"
                   "vSame:=String(vH2=vH)+String(Picture size(vP2)=vPS)+String(Size of array(aL2))"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vSame"), "TrueTrue1");

  // The channel: time (type 8), nothing for the array, the picture (6, 32-bit length).
  fs::path channel = folder / "kinds.bin";
  ASSERT_EQ(db.Run("Set channel(12;" + Quoted(channel) + ")\rSend variable(vH;aL;vP)\rvSent:=OK\rSet channel(11)"), 0);
  EXPECT_EQ(db.Number("vSent"), 1);
  EXPECT_EQ(ReadSent(channel), BYTES("\x08\x00\x04" "\x00\x00\x0E\x8B") + BYTES("\x06") + be32(blob.size()) + blob);
  ASSERT_EQ(db.Run("Declare time(vH3)\rDeclare picture(vP3)\rSet channel(10;" + Quoted(channel) +
                   ")\rReceive variable(vH3;vP3)\rvOK:=OK\rSet channel(11)\r"
                   "vSame:=String(vH3=vH)+String(Picture size(vP3)=vPS)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vSame"), "TrueTrue");
}

// Strings of a declared length and integers, which this program's language declares as texts and
// longints: their cells still follow the layout both ways.
TEST(VariableTransfer, StringsAndIntegersFollowTheLayout) {
  ValueCell string {};
  string.type = VT_FIXED_STRING;
  string.u.fixedString.declaredLength = 10;
  string.u.fixedString.string[0] = 2;
  string.u.fixedString.string[1] = 'H';
  string.u.fixedString.string[2] = 'i';
  ValueCell integer {};
  integer.type = VT_INTEGER;
  integer.u.integer = 7;
  std::string document;
  EncodeDocumentValue(&string, &document);
  EncodeDocumentValue(&integer, &document);
  EncodeDocumentEnd(&document);
  EXPECT_EQ(document, BYTES("\x18\x00" "\x00\x0A" "\x02" "Hi\0\0\0\0\0\0\0\0" "\x08\x00" "\x05\x00"));
  size_t offset = 0;
  TransferValue value;
  ASSERT_TRUE(DecodeDocumentValue(document, &offset, &value));
  EXPECT_EQ(value.type, VT_FIXED_STRING);
  EXPECT_EQ(value.text.ToUTF8(), "Hi");
  EXPECT_EQ(value.declaredLength, 10);
  ASSERT_TRUE(DecodeDocumentValue(document, &offset, &value));
  EXPECT_EQ(value.type, VT_INTEGER);
  ASSERT_TRUE(DecodeDocumentValue(document, &offset, &value));
  EXPECT_EQ(value.type, VT_UNDEFINED);
  EXPECT_EQ(offset, document.size());

  uint8_t type = 0;
  bool longLength = true;
  std::string payload;
  ASSERT_TRUE(EncodeChannelRecord(&string, &type, &longLength, &payload));
  EXPECT_EQ(type, 9);
  EXPECT_FALSE(longLength);
  EXPECT_EQ(payload, BYTES("\x00\x0A" "\x02" "Hi"));  // the n characters only, unlike the document
  TransferValue received;
  ASSERT_TRUE(DecodeChannelPayload(type, payload, &received));
  EXPECT_EQ(received.type, VT_FIXED_STRING);
  EXPECT_EQ(received.text.ToUTF8(), "Hi");
  EXPECT_FALSE(EncodeChannelRecord(&integer, &type, &longLength, &payload));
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
  EXPECT_EQ(ReadSent(file), "\xc3\xa9t\xc3\xa9;\xe9t\xe9;raw");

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
  EXPECT_EQ(ReadSent(other), "side");
  // The process's own channel was not opened by it.
  EXPECT_EQ(db.Run("Send bytes(\"lost\")"), kChannelErrNotOpen);
}

}  // namespace
