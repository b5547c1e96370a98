// The stream form of server message boxes, byte for byte, and the client's box-number observer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzLoginProof.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {
std::string Written(VServerMessageBox& box, bool swap) {
  VPtrStream stream;
  stream.SetNeedSwap(swap);
  stream.OpenWriting();
  EXPECT_EQ(box.WriteToStream(&stream), VE_OK);
  stream.CloseWriting();
  return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}
}  // namespace

TEST(ServerMessageBox, EmptyMessagesInBothByteOrders) {
  VServerMessageBox box(0x01020304);
  box.AddMessage(VServerMessage());
  box.AddMessage(VServerMessage());
  VServerMessageBox swapped(0x01020304);
  swapped.AddMessage(VServerMessage());
  swapped.AddMessage(VServerMessage());
  EXPECT_EQ(Written(box, false), std::string("\x04\x03\x02\x01\x02\x00\x00\x00..", 10));
  EXPECT_EQ(Written(swapped, true), std::string("\x01\x02\x03\x04\x00\x00\x00\x02..", 10));
  // Written boxes move on to the next number, empty.
  EXPECT_EQ(box.GetNumber(), 0x01020305u);
  EXPECT_EQ(box.GetCount(), 0);
  EXPECT_EQ(Written(box, false), std::string("\x05\x03\x02\x01\x00\x00\x00\x00", 8));
}

TEST(ServerMessageBox, ABagMessageIsTagBThenTheBagsOwnStreamForm) {
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString("server_message"));
  bag->SetString(VString("message"), VString("Closing at six"));
  VPtrStream bagStream;
  bagStream.OpenWriting();
  bag->WriteToStream(&bagStream);
  bagStream.CloseWriting();
  std::string bagBytes(static_cast<const char*>(bagStream.GetDataPtr()), bagStream.GetDataSize());

  VServerMessageBox box(3);
  box.AddMessage(VServerMessage(bag.Get()));
  box.AddMessage(VServerMessage());
  std::string bytes = Written(box, false);
  EXPECT_EQ(bytes, std::string("\x03\x00\x00\x00\x02\x00\x00\x00" "b", 9) + bagBytes + ".");

  VConstPtrStream in(bytes.data(), VSize(bytes.size()));
  in.OpenReading();
  VRefPtr<VServerMessageBox> read = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&in));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetNumber(), 3u);
  ASSERT_EQ(read->GetCount(), 2);
  ASSERT_TRUE(read->GetMessage(0).GetBag());
  VString message;
  read->GetMessage(0).GetBag()->GetString(VString("message"), message);
  EXPECT_EQ(message.ToUTF8(), "Closing at six");
  EXPECT_TRUE(read->GetMessage(1).IsEmpty());
}

TEST(ServerMessageBox, BadBoxesAreReadNoFurtherThanTheirBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool box;
    sLONG count;
  } cases[] = {
      {"truncated header", std::string("\x01\x00\x00", 3), false, 0},
      {"count above the bytes", std::string("\x01\x00\x00\x00\xFF\xFF\xFF\x7F..", 10), false, 0},
      {"negative count", std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8), false, 0},
      // An unknown tag stops the reading; the messages after it stay empty.
      {"unknown tag", std::string("\x01\x00\x00\x00\x03\x00\x00\x00.r.", 11), true, 3},
  };
  for (const Case& c : cases) {
    VConstPtrStream in(c.bytes.data(), VSize(c.bytes.size()));
    in.OpenReading();
    VRefPtr<VServerMessageBox> box = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&in));
    EXPECT_EQ(bool(box), c.box) << c.name;
    if (box) {
      EXPECT_EQ(box->GetCount(), c.count) << c.name;
    }
  }
}

TEST(ServerMessageBoxObserver, WaitsEndWhenTheirBoxArrives) {
  auto observer = VRefPtr<VServerMessageBoxObserver>::Adopt(new VServerMessageBoxObserver());
  observer->SetLastReceived(5);
  EXPECT_TRUE(observer->WaitForBox(5, 0));
  EXPECT_FALSE(observer->WaitForBox(6, 10));
  bool seven = false, eight = false;
  std::thread a([&] { seven = observer->WaitForBox(7, 60000); });
  std::thread b([&] { eight = observer->WaitForBox(8, 60000); });
  // Both waiters are registered (or will find the number already reached).
  observer->SetLastReceived(8);
  a.join();
  b.join();
  EXPECT_TRUE(seven);
  EXPECT_TRUE(eight);
}

TEST(LoginProof, ProvesThePasswordWithoutCarryingIt) {
  std::string nonce = MakeLoginNonce();
  EXPECT_EQ(nonce.size(), 48u);
  EXPECT_NE(nonce, MakeLoginNonce());
  const VPasswordVerifier verifier = VPasswordVerifier::Make("pencil", 4096);
  const QzLoginSecret secret("pencil");
  const VScramKeys keys = secret.KeysFor(verifier.GetSalt(), verifier.GetIterations());
  std::string proof = MakeLoginProof(keys, nonce, 7, "Ada");
  EXPECT_EQ(proof.find("pencil"), std::string::npos);
  EXPECT_TRUE(CheckLoginProof(proof, verifier, nonce, "Ada"));
  EXPECT_FALSE(CheckLoginProof(proof, VPasswordVerifier::Make("other", 4096), nonce, "Ada"));
  EXPECT_FALSE(CheckLoginProof(proof, verifier, MakeLoginNonce(), "Ada"));
  EXPECT_FALSE(CheckLoginProof(proof, verifier, nonce, "Bruno"));
  EXPECT_FALSE(CheckLoginProof(proof, verifier, "", "Ada"));
  // What the server keeps proves nothing: a proof keyed by the verifier's own keys is refused.
  const VScramKeys kept{verifier.GetStoredKey(), verifier.GetStoredKey(), verifier.GetServerKey()};
  EXPECT_FALSE(CheckLoginProof(MakeLoginProof(kept, nonce, 8, "Ada"), verifier, nonce, "Ada"));
  // The keys of one salt are derived once, then kept.
  EXPECT_EQ(secret.KeysFor(verifier.GetSalt(), verifier.GetIterations()).clientKey, keys.clientKey);
  EXPECT_TRUE(secret.KeysFor(verifier.GetSalt(), 100).clientKey.empty());  // a count too low to take
  uLONG counter = 0;
  EXPECT_TRUE(ParseLoginProof(proof, counter));
  EXPECT_EQ(counter, 7u);
  for (const char* bad : {"", "scram-sha-256:", "scram-sha-256::00", "scram-sha-256:99999999999:00", "plain password",
                          "scram-sha-256:7:short", "hmac-sha256:7:0000000000000000000000000000000000000000000000000000000000000000"})
    EXPECT_FALSE(ParseLoginProof(bad, counter)) << bad;
}

namespace {

std::string WrittenNotice(const VStructInfo& info, bool swap) {
  VPtrStream stream;
  stream.SetNeedSwap(swap);
  stream.OpenWriting();
  EXPECT_EQ(info.WriteToStream(&stream), VE_OK);
  stream.CloseWriting();
  return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

VStructInfo ReadNotice(const std::string& bytes, bool swap, VError* outError = nullptr) {
  VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
  stream.SetNeedSwap(swap);
  stream.OpenReading();
  VStructInfo info;
  VError error = info.ReadFromStream(&stream);
  if (outError) *outError = error;
  return info;
}

std::vector<sLONG> Values(const VStructInfo& info) {
  return {info.action, info.id, info.group_id, info.table_id, info.parameter};
}

int gSent = 0;
VError CountSend(const VStructInfo&) {
  ++gSent;
  return VE_OK;
}

}  // namespace

TEST(StructureNotices, FiveValuesThroughABagAndFromAPeerOfTheOtherByteOrder) {
  VStructInfo trigger(0x40000, 0x01020304, 12);
  EXPECT_EQ(Values(trigger), (std::vector<sLONG>{0x40000, 0x01020304, 0, 12, 0}));
  trigger.group_id = -7;
  trigger.parameter = 3;
  VValueBag bag;
  trigger.WriteToBag(bag);
  VString kind;
  EXPECT_TRUE(bag.GetString(VString("kind"), kind));
  EXPECT_EQ(kind.ToUTF8(), "info_struct");
  VStructInfo back;
  back.ReadFromBag(bag);
  EXPECT_EQ(Values(back), Values(trigger));
  // A missing attribute leaves the field as it was.
  bag.RemoveAttribute(VString("parameter"));
  VStructInfo partial(1, 2, 3);
  partial.parameter = 99;
  partial.ReadFromBag(bag);
  EXPECT_EQ(partial.parameter, 99);
  EXPECT_EQ(partial.id, 0x01020304);

  const std::string here = WrittenNotice(trigger, false), there = WrittenNotice(trigger, true);
  ASSERT_EQ(here.size(), 20u);
  EXPECT_EQ(here.substr(4, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(there.substr(4, 4), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(Values(ReadNotice(here, false)), Values(trigger));
  EXPECT_EQ(Values(ReadNotice(there, true)), Values(trigger));
  VError error = VE_OK;
  ReadNotice(here.substr(0, 18), false, &error);
  EXPECT_NE(error, VE_OK) << "a cut notice is an error";
}

TEST(StructureNotices, OnlyAClientOfAServerSendsThem) {
  gSent = 0;
  VStructInfo change(0x40000, 5, 0);
  EXPECT_EQ(change.Send(), VE_OK);
  EXPECT_EQ(gSent, 0) << "no sender: a standalone database";
  SetStructInfoSender(&CountSend);
  EXPECT_EQ(change.Send(), VE_OK);
  SetStructInfoSender(nullptr);
  EXPECT_EQ(gSent, 1);
}
