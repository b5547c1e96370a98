#include <gtest/gtest.h>

#include "app/base/taskuser.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "security/VSecurityManager.h"
#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

TEST(VSecurityManager, EmptyStructureGetsItsPartsAndBuiltInUsers) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  for (sLONG part = 0; part < 4; ++part) {
    std::vector<uBYTE> data;
    ASSERT_EQ(storage->GetResource(kResType_SecurityPart, part, data), 0) << part;
    // A stored part is a bag in the stream form: the tag 'VBAG', little-endian.
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ((std::vector<uBYTE>(data.begin(), data.begin() + 4)), (std::vector<uBYTE>{'G', 'A', 'B', 'V'})) << part;
  }
  VString name;
  EXPECT_TRUE(security->GetUserName(1, name));
  EXPECT_EQ(name.ToUTF8(), "Designer");
  EXPECT_TRUE(security->GetUserName(2, name));
  EXPECT_EQ(name.ToUTF8(), "Administrator");
  EXPECT_TRUE(security->IsPasswordSystemOff());
  EXPECT_EQ(security->FindUserID(1, VString()), 1);
  EXPECT_EQ(security->FindUserID(1, VString("administrator")), 2);
  EXPECT_TRUE(security->SetProcessUser(1));
  EXPECT_FALSE(security->SetProcessUser(99));

  // Read again, nothing changes and nothing is written.
  sLONG8 stamp = storage->GetResourceStamp(kResType_SecurityPart, 0);
  auto again = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(again->LoadAll(), 0);
  EXPECT_EQ(storage->GetResourceStamp(kResType_SecurityPart, 0), stamp);
  base->Close();
}

TEST(VSecurityManager, ReadOnlyStructureKeepsItsPartsInMemory) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  EXPECT_EQ(security->FindUserID(1, VString()), 1);
  EXPECT_EQ(storage->CountResources(), 0);
  base->Close();
}

TEST(VSecurityManager, AProcessWithItsOwnUserRunsAsIt) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  ASSERT_TRUE(security->CreateEmptyAll());
  ASSERT_TRUE(security->SetProcessUser(1));  // the designer opened the database
  taskuser web(true, VString("Web process"), -3, 0);
  taskuser other(true, VString("Other"), 1, 0);
  taskuser* const before = GetCurrentTaskUser();
  struct Case {
    taskuser* running;
    sLONG own;  // -1: no user of its own
    sLONG expected;
    bool groupAccess;
  } cases[] = {
      {nullptr, -1, 1, true},  // the main task: the database's user
      {&other, -1, 1, true},   // a process without its own user
      {&web, 0, 0, false},     // a web process as nobody: not the designer
      {&web, 3, 3, false},
      {&web, 2, 2, true},      // the administrator belongs to every group
  };
  for (const Case& c : cases) {
    if (c.running && c.own >= 0) c.running->SetProcessUserID(c.own);
    SetCurrentTaskUser(c.running);
    EXPECT_EQ(security->GetCurrentUserID(), c.expected) << c.own;
    EXPECT_EQ(security->CheckUserAccess(15001), c.groupAccess) << c.own;
    EXPECT_TRUE(security->CheckUserAccess(0)) << "everybody";
  }
  SetCurrentTaskUser(before);
}

}  // namespace

namespace {

using namespace nexa;

TEST(PasswordDigests, AreTheStoredForm) {
  struct Case {
    const char* password;
    const char* digest;
  } cases[] = {
      {"", ""},
      {"abc", "AyWyvFvG7PusdRgYSY7OPw=="},  // not the MD5 of the UTF-8 bytes and a zero byte
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", "l4vRFPdcWQ+PDeiHcsERwQ=="},  // a surrogate pair counts as two units
  };
  for (const Case& c : cases)
    EXPECT_EQ(VSecurityManager::ComputePasswordDigest(VString(c.password)).ToUTF8(), c.digest) << c.password;
}

TEST(PasswordDigests, ComparedAsBase64OrAsTheHexadecimalForm) {
  struct Case {
    const char* candidate;
    const char* stored;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"", "AyWyvFvG7PusdRgYSY7OPw==", false},
      {"AyWyvFvG7PusdRgYSY7OPw==", "", false},
      {"AyWyvFvG7PusdRgYSY7OPw==", "AyWyvFvG7PusdRgYSY7OPw==", true},
      {"aYWyvFvG7PusdRgYSY7OPw==", "AyWyvFvG7PusdRgYSY7OPw==", false},
      {"flex(&h0325b2bc5bc6ecfbac751818498ece3f)", "AyWyvFvG7PusdRgYSY7OPw==", true},
      {"flex(&h0325B2BC5BC6ECFBAC751818498ECE3F)", "AyWyvFvG7PusdRgYSY7OPw==", false},  // upper case
      {"flex(&h0325b2bc5bc6ecfbac751818498ece3f]", "AyWyvFvG7PusdRgYSY7OPw==", false},
      {"flex(&h0325b2bc5bc6ecfbac751818498ece3", "AyWyvFvG7PusdRgYSY7OPw==", false},
      {"flex(&h0325b2bc5bc6ecfbac751818498ece3g)", "AyWyvFvG7PusdRgYSY7OPw==", false},
      {"flex(&h0325b2bc5bc6ecfbac751818498ece3f)", "flex(&h0325b2bc5bc6ecfbac751818498ece3f)", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VSecurityManager::ComparePasswordDigests(VString(c.candidate), VString(c.stored)), c.equal)
        << c.candidate << " / " << c.stored;
}

// An older structure kept a user's password in the clear: it is checked through its digest, and
// setting a password keeps only the digest.
// A password an older structure kept in the clear is stored as its digest as soon as it is read.
TEST(PasswordDigests, AClearPasswordIsStoredAsItsDigestWhenRead) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  {
    VValueBag part;
    part.SetLong(VString("version"), 2);
    auto user = VRefPtr<VValueBag>::Adopt(new VValueBag);
    user->SetLong(VString("id"), 3);
    user->SetString(VString("name"), VString("old"));
    user->SetString(VString("clear_password"), VString("secret"));
    part.AddElement(VString("user"), user.Get());
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    ASSERT_EQ(part.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    ASSERT_EQ(storage->WriteResource(kResType_SecurityPart, 0, stream.GetDataPtr(), stream.GetDataSize()), 0);
  }
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  {
    std::vector<uBYTE> data;
    ASSERT_EQ(storage->GetResource(kResType_SecurityPart, 0, data), 0);
    const std::string bytes(data.begin(), data.end());
    auto utf16 = [](const VString& text) {
      std::u16string_view view = text.View();
      return std::string(reinterpret_cast<const char*>(view.data()), view.size() * 2);
    };
    EXPECT_EQ(bytes.find(utf16(VString("clear_password"))), std::string::npos);
    EXPECT_EQ(bytes.find(utf16(VString("secret"))), std::string::npos);
    EXPECT_NE(bytes.find(utf16(VSecurityManager::ComputePasswordDigest(VString("secret")))), std::string::npos);
  }
  sLONG status = -1;
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("old"), VString("secret"), &status), 3);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("old"), VString("Secret"), &status), 0);
  EXPECT_EQ(status, 2);
  ASSERT_TRUE(security->SetUserPassword(3, VString("new one"), VString("realm")));
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("old"), VString("secret"), &status), 0);
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("old"), VString("new one"), &status), 3);
  const VValueBag* users = security->GetPart(0);
  ASSERT_NE(users, nullptr);
  for (VIndex i = 1; i <= users->GetElementsCount(VString("user")); ++i) {
    VString clear;
    EXPECT_FALSE(users->GetElement(VString("user"), i)->GetString(VString("clear_password"), clear));
  }
}

// A wrong password costs one derivation whether the name is a user's or nobody's, so that the time
// of a refusal does not list the users.
TEST(PasswordDigests, ARefusalCostsTheSameForAnUnknownName) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  ASSERT_NE(security->AddUser(VString("ada"), VString("secret"), VString("realm")), 0);
  auto derivations = [&](const char* name) {
    const sLONG8 before = CountScramDerivations();
    sLONG status = -1;
    EXPECT_EQ(security->FindUserByNameAndPassword(VString(name), VString("guess"), &status), 0) << name;
    return CountScramDerivations() - before;
  };
  const sLONG8 known = derivations("ada");
  EXPECT_GE(known, 1);
  EXPECT_EQ(derivations("nobody"), known);
}

}  // namespace
