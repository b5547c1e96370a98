#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "security/VSecurityManager.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

// --- the stored form, written from the bag stream layout -------------------------------------
// Tag 'VBAG' and version 1; then per bag: attribute count, each as name (32-bit length and
// UTF-16 units) and value (16-bit kind, null byte, body); element-name count, each name, a bag
// count and the bags' contents. All little-endian, the writer's order here.
struct Fixture {
  std::vector<uBYTE> bytes;
  Fixture& Long(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uBYTE(v >> (8 * i)));
    return *this;
  }
  Fixture& Word(uint16_t v) {
    bytes.push_back(uBYTE(v));
    bytes.push_back(uBYTE(v >> 8));
    return *this;
  }
  Fixture& Text(const std::u16string& s) {
    Long(uint32_t(s.size()));
    for (char16_t c : s) Word(uint16_t(c));
    return *this;
  }
  Fixture& LongAttribute(const std::u16string& name, int32_t v) {
    Text(name).Word(4).Byte(0);
    return Long(uint32_t(v));
  }
  Fixture& TextAttribute(const std::u16string& name, const std::u16string& v) {
    Text(name).Word(10).Byte(0);
    return Text(v);
  }
  Fixture& Byte(uBYTE b) {
    bytes.push_back(b);
    return *this;
  }
};

std::vector<uBYTE> StoredPart(CPseudoResContainer& storage, sLONG part) {
  std::vector<uBYTE> data;
  storage.GetResource(kResType_SecurityPart, part, data);
  return data;
}

struct Structure {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  VRefPtr<CPseudoResContainer> storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  VRefPtr<VSecurityManager> Open() {
    auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
    security->AttachPasswordStore(dir.File("s.qzpasswords"));
    security->LoadAll();
    return security;
  }
  // Closes the structure file and opens it again, so that what follows reads what was written.
  void Reopen() {
    storage = nullptr;
    base->Close();
    base = storex_test::OpenBase(dir.File("s.QZB"));
    storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  }
  ~Structure() { base->Close(); }
};

// A user made, saved, the structure closed and opened again: its password holds, and part 1 is
// stored exactly as the bag layout gives it.
TEST(SecurityParts, AUserOfPart1IsStoredAndKeepsItsPassword) {
  Structure s;
  {
    VRefPtr<VSecurityManager> security = s.Open();
    const sLONG id = security->CreateUser(true, VString("Ada"));
    ASSERT_EQ(id, -11);
    security->GetProvider(1)->Users().FindByID(id)->SetPassword(VString("abc"));
    security->MarkPartModifiedForID(id);
    EXPECT_TRUE(security->SaveModifiedParts());
  }
  Fixture expected;
  expected.Long(0x56424147).Word(1);
  expected.Long(0);  // part 1 has no "version"
  expected.Long(1).Text(u"user").Long(1);
  expected.Long(3).LongAttribute(u"id", -11).TextAttribute(u"name", u"Ada");
  expected.TextAttribute(u"password", u"AyWyvFvG7PusdRgYSY7OPw==").Long(0);
  s.Reopen();
  EXPECT_EQ(StoredPart(*s.storage, 1), expected.bytes);

  VRefPtr<VSecurityManager> again = s.Open();
  sLONG status = -1;
  EXPECT_EQ(again->FindUserByNameAndPassword(VString("ada"), VString("abc"), &status), -11);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(again->FindUserByNameAndPassword(VString("Ada"), VString("abd"), &status), 0);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(again->FindUserByNameAndPassword(VString("Bob"), VString("abc"), &status), 0);
  EXPECT_EQ(status, 1);
  // Nothing changed: opening again writes nothing.
  EXPECT_EQ(StoredPart(*s.storage, 1), expected.bytes);
}

TEST(SecurityParts, ANewStructureHasItsBuiltInUsersAndDefaultSchema) {
  Structure s;
  VRefPtr<VSecurityManager> security = s.Open();
  Fixture part0;
  part0.Long(0x56424147).Word(1).Long(1).LongAttribute(u"version", 2);
  part0.Long(1).Text(u"user").Long(2);
  part0.Long(2).LongAttribute(u"id", 1).TextAttribute(u"name", u"Designer").Long(0);
  part0.Long(2).LongAttribute(u"id", 2).TextAttribute(u"name", u"Administrator").Long(0);
  EXPECT_EQ(StoredPart(*s.storage, 0), part0.bytes);
  Fixture part3;
  part3.Long(0x56424147).Word(1).Long(0).Long(1).Text(u"schema_granter").Long(1);
  part3.Long(2).LongAttribute(u"id", 1).TextAttribute(u"name", u"DEFAULT_SCHEMA").Long(0);
  EXPECT_EQ(StoredPart(*s.storage, 3), part3.bytes);
  EXPECT_TRUE(security->SchemaGranterExistsByName(VString("DEFAULT_SCHEMA")));
}

TEST(SecurityParts, TheBuiltInNameTakenInPart1GetsACounter) {
  Structure s;
  {
    VValueBag part1;
    VValueBag* user = part1.AddElement(VString("user"));
    user->SetLong(VString("id"), -11);
    user->SetString(VString("name"), VString("Designer"));
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    ASSERT_EQ(part1.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    ASSERT_EQ(s.storage->WriteResource(kResType_SecurityPart, 1, stream.GetDataPtr(), stream.GetDataSize()), 0);
  }
  VRefPtr<VSecurityManager> security = s.Open();
  VString name;
  ASSERT_TRUE(security->GetUserName(1, name));
  EXPECT_EQ(name.ToUTF8(), "Designer_1");
}

// --- indexes ------------------------------------------------------------------------------------

VRefPtr<VItemsIndex<VUser>> IndexWith(sLONG start, std::initializer_list<sLONG> ids) {
  auto index = VRefPtr<VItemsIndex<VUser>>::Adopt(new VItemsIndex<VUser>(start));
  for (sLONG id : ids) {
    VString name("u");
    name.AppendLong(id);
    auto user = VRefPtr<VUser>::Adopt(new VUser(id, name));
    index->AddAndAppend(user.Get());
  }
  return index;
}

TEST(ItemsIndex, NewIdsFillTheGapsInTheIndexDirection) {
  struct Case {
    sLONG start;
    std::initializer_list<sLONG> ids;
    std::vector<sLONG> handedOut;
  } cases[] = {
      {1, {1, 2, 5}, {3, 4, 6}},
      {-11, {-11, -14}, {-12, -13, -15}},
      {15001, {}, {15001}},
  };
  for (const Case& c : cases) {
    auto index = IndexWith(c.start, c.ids);
    index->RebuildFreeIDs();
    std::vector<sLONG> got;
    for (size_t i = 0; i < c.handedOut.size(); ++i) {
      VString name("new");
      name.AppendLong(sLONG(i));
      const VUser* user = index->CreateItem(name);
      got.push_back(user ? user->GetID() : 0);
    }
    EXPECT_EQ(got, c.handedOut) << c.start;
  }
  // The only item removed: the start id again.
  auto index = IndexWith(1, {1});
  index->Remove(1);
  index->RebuildFreeIDs();
  EXPECT_EQ(index->GetNextFreeID(), 1);
}

TEST(ItemsIndex, AUsedNameOrIdDropsItsHolder) {
  auto index = IndexWith(1, {1, 2});
  ASSERT_EQ(index->GetBagArray().GetCount(), 2);
  // The name of item 2 under id 3: item 2 goes, its id becomes free.
  auto named = VRefPtr<VUser>::Adopt(new VUser(3, VString("U2")));
  EXPECT_TRUE(index->Add(named.Get()));
  EXPECT_FALSE(index->Exists(2));
  EXPECT_EQ(index->GetFreeIDs().count(2), 1u);
  // Add alone replaces item 1 without putting the new bag in the array.
  auto replacing = VRefPtr<VUser>::Adopt(new VUser(1, VString("other")));
  EXPECT_TRUE(index->Add(replacing.Get()));
  EXPECT_EQ(index->GetBagArray().GetCount(), 0);
  // Wrong sign, empty name: refused.
  auto negative = VRefPtr<VUser>::Adopt(new VUser(-12, VString("neg")));
  auto unnamed = VRefPtr<VUser>::Adopt(new VUser(4, VString()));
  EXPECT_FALSE(index->Add(negative.Get()));
  EXPECT_FALSE(index->Add(unnamed.Get()));
}

// --- items --------------------------------------------------------------------------------------

TEST(SecurityItems, MembersAndPasswords) {
  auto group = VRefPtr<VGroup>::Adopt(new VGroup(15001, VString("g")));
  EXPECT_TRUE(group->AddMember(3));
  EXPECT_FALSE(group->AddMember(3));
  group->GetBag()->AddElement(VString("member"))->SetLong(VString("id"), 3);  // a duplicate, as older parts hold
  EXPECT_TRUE(group->RemoveMember(3));
  EXPECT_TRUE(group->HasMember(3));
  EXPECT_TRUE(group->RemoveMember(3));
  EXPECT_FALSE(group->HasMember(3));

  auto user = VRefPtr<VUser>::Adopt(new VUser(3, VString("u")));
  VString empty;
  EXPECT_TRUE(user->CheckPassword(nullptr));
  EXPECT_TRUE(user->CheckPassword(&empty));
  user->SetPassword(VString());
  VString stored;
  EXPECT_TRUE(user->GetBag()->GetString(VString("password"), stored));
  EXPECT_TRUE(stored.IsEmpty());
  user->SetPassword(VString("pw"));
  VString right("pw"), wrong("pW");
  EXPECT_TRUE(user->CheckPassword(&right));
  EXPECT_FALSE(user->CheckPassword(&wrong));
  EXPECT_FALSE(user->CheckPassword(nullptr));
  // A copy changes apart from its source.
  auto copy = VRefPtr<VUser>::Adopt(new VUser(*user));
  copy->SetName(VString("changed"));
  EXPECT_EQ(user->GetName().ToUTF8(), "u");
  // The last use as a date, at midnight UTC.
  const sWORD date[3] = {29, 2, 2024};
  EXPECT_TRUE(user->SetLastUseDate(date));
  EXPECT_FALSE(user->SetLastUseDate(date));
  sWORD back[3];
  user->GetLastUseDate(back);
  EXPECT_EQ((std::vector<sWORD>{back[0], back[1], back[2]}), (std::vector<sWORD>{29, 2, 2024}));
  auto granter = VRefPtr<VSchemaGranter>::Adopt(new VSchemaGranter(1, VString("s")));
  EXPECT_EQ(granter->GetSchemaGroup(2), 1);
}

// --- operations ---------------------------------------------------------------------------------

TEST(SecurityOperations, NamesAreUniqueAcrossPartsAndRenamesReplace) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  security->CreateEmptyAll();
  const sLONG ada = security->CreateUser(false, VString("Ada"));
  EXPECT_EQ(ada, 3);
  EXPECT_EQ(security->CreateUser(true, VString("ada")), 0);  // the name of a user of the other part
  EXPECT_NE(security->CreateGroup(false, VString("Ada")), 0);  // groups are another name space
  const sLONG bob = security->CreateUser(true, VString("Bob"));
  EXPECT_EQ(bob, -11);

  VSecurityManager::UserProperties p;
  p.name = VString("Bob");  // another user's name
  EXPECT_FALSE(security->SetUserProperties(ada, p));
  VString name;
  ASSERT_TRUE(security->GetUserName(ada, name));
  EXPECT_EQ(name.ToUTF8(), "Ada");

  const sLONG staff = security->GetGroupIDByName(VString("Ada"));
  const std::vector<sLONG> groups{staff, 99999};
  p.name = VString("Adele");
  p.groups = &groups;
  const VString password("pw");
  p.password = &password;
  ASSERT_TRUE(security->SetUserProperties(ada, p));
  EXPECT_EQ(security->GetUserIDByName(VString("Adele")), ada);
  EXPECT_EQ(security->GetUserIDByName(VString("Ada")), 0);
  EXPECT_EQ(security->GetProvider(0)->Users().GetBagArray().GetCount(), 3);  // the old bag left
  EXPECT_TRUE(security->IsUserInGroup(staff, ada));

  VSecurityManager::UserProperties read;
  std::vector<sLONG> memberships;
  ASSERT_TRUE(security->GetUserProperties(ada, read, nullptr, &memberships));
  EXPECT_EQ(read.password, nullptr);
  EXPECT_EQ(memberships, std::vector<sLONG>{staff});

  // A member list that names a missing user drops it.
  const std::vector<sLONG> members{bob, 4242};
  ASSERT_TRUE(security->SetGroupProperties(staff, VString("Ada"), 1, &members));
  std::set<sLONG> ids;
  EXPECT_EQ(security->GetGroupMemberIDs(staff, ids), 1);
  EXPECT_EQ(ids.count(bob), 1u);

  security->DeleteUserOrGroup(bob);
  EXPECT_FALSE(security->ItemExists(bob));
  EXPECT_EQ(security->GetGroupMemberIDs(staff, ids), 0);
}

TEST(SecurityOperations, NestedGroupsEndWithoutLooping) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  security->CreateEmptyAll();
  const sLONG user = security->CreateUser(false, VString("u"));
  const sLONG a = security->CreateGroup(false, VString("a"));
  const sLONG b = security->CreateGroup(false, VString("b"));
  const sLONG c = security->CreateGroup(false, VString("c"));
  security->RetainGroup(a)->AddMember(b);
  security->RetainGroup(b)->AddMember(a);
  security->RetainGroup(b)->AddMember(b);
  EXPECT_FALSE(security->IsUserInGroup(a, user));
  security->RetainGroup(b)->AddMember(c);
  security->RetainGroup(c)->AddMember(user);
  EXPECT_TRUE(security->IsUserInGroup(a, user));
  EXPECT_TRUE(security->IsUserInGroup(0, user));
  EXPECT_FALSE(security->IsUserInGroup(user, user));  // a user id is no group
}

TEST(SecurityGranters, AccessAndSchemaRules) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  security->CreateEmptyAll();
  // Without a password for user 1, everything is open.
  EXPECT_TRUE(security->CheckSchemaAccess(5, {}, {}, {42}));
  security->SetUserPassword(1, VString("root"), VString("r"));
  const sLONG user = security->CreateUser(false, VString("u"));
  const sLONG group = security->CreateGroup(false, VString("g"));
  security->RetainGroup(group)->AddMember(user);

  EXPECT_EQ(security->GetAccessGranterGroup(3000, nullptr), 0);
  const VString web("WEB"), other("Other");
  VString name;
  EXPECT_EQ(security->GetOrCreateAccessGranter(3000, &web, true)->GetName().ToUTF8(), "WEB");
  EXPECT_EQ(security->GetOrCreateAccessGranter(3000, &other, true)->GetName().ToUTF8(), "WEB");
  security->SetAccessGranterGroup(3000, group, nullptr);
  EXPECT_TRUE(security->CanUseAccessGranter(3000, user, nullptr));
  EXPECT_FALSE(security->CanUseAccessGranter(3000, 2, nullptr));
  security->SetAccessGranterGroup(3000, 31000, nullptr);  // no such group: nobody
  EXPECT_EQ(security->GetAccessGranterGroup(3000, nullptr), 1);
  EXPECT_FALSE(security->CanUseAccessGranter(3000, user, nullptr));

  EXPECT_FALSE(security->CheckSchemaAccess(1, {42}, {}, {}));  // no such schema, even for user 1
  ASSERT_EQ(security->SetSchemaGranterGroup(1, 1, 0), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(2, 1, 0), 0);
  EXPECT_EQ(security->SetSchemaGranterGroup(2, 9, 0), VSecurityManager::kNoGranter);
  EXPECT_TRUE(security->CheckSchemaAccess(user, {1}, {1}, {}));
  EXPECT_FALSE(security->CheckSchemaAccess(user, {}, {}, {1}));
  ASSERT_EQ(security->SetSchemaGranterGroup(3, 1, group), 0);
  EXPECT_TRUE(security->CheckSchemaAccess(user, {}, {}, {1}));
  EXPECT_EQ(security->AddSchemaGranter(0, VString("zero")), VSecurityManager::kRefused);
}

// --- verification -------------------------------------------------------------------------------

struct RecordedReport : ISecurityReport {
  std::vector<std::string> lines;
  void WriteProblem(sLONG index, const VString& name, const VString& name2) override {
    lines.push_back("problem " + std::to_string(index) + " " + name.ToUTF8() + " " + name2.ToUTF8());
  }
  void WriteRepair(sLONG index, const VString& name, const VString& name2) override {
    lines.push_back("repair " + std::to_string(index) + " " + name.ToUTF8() + " " + name2.ToUTF8());
  }
};

TEST(SecurityVerification, AMissingMemberIsReportedAndRemoved) {
  Structure s;
  sLONG group = 0;
  {
    VRefPtr<VSecurityManager> security = s.Open();
    group = security->CreateGroup(false, VString("staff"));
    security->RetainGroup(group)->AddMember(77);     // never made
    security->RetainGroup(group)->AddMember(group);  // itself
    security->RetainGroup(group)->AddMember(2);
    security->MarkPartModifiedForID(group);
    security->SaveModifiedParts();
  }
  VRefPtr<VSecurityManager> security = s.Open();
  const std::vector<uBYTE> before = StoredPart(*s.storage, 0);
  RecordedReport check;
  EXPECT_EQ(security->VerifyUsersAndGroups(false, &check), 1);
  EXPECT_EQ(check.lines, (std::vector<std::string>{"problem 6 77 15001", "problem 6 15001 15001"}));
  security->SaveModifiedParts();
  EXPECT_EQ(StoredPart(*s.storage, 0), before);  // checking changes nothing

  RecordedReport repair;
  EXPECT_EQ(security->VerifyUsersAndGroups(true, &repair), 1);
  EXPECT_EQ(repair.lines, (std::vector<std::string>{"repair 10 77 15001", "repair 10 15001 15001"}));
  security->SaveModifiedParts();
  VRefPtr<VSecurityManager> reopened = s.Open();
  std::set<sLONG> members;
  EXPECT_EQ(reopened->GetGroupMemberIDs(group, members), 1);
  RecordedReport clean;
  EXPECT_EQ(reopened->VerifyUsersAndGroups(false, &clean), 0);
  EXPECT_TRUE(clean.lines.empty());
}

TEST(SecurityVerification, RangesBuiltInUsersAndSharedNames) {
  auto part0 = VRefPtr<VSecurityProvider>::Adopt(new VSecurityProvider_Qz(nullptr, 0, nullptr));
  auto part1 = VRefPtr<VSecurityProvider>::Adopt(new VSecurityProvider_Qz(nullptr, 1, nullptr));
  auto add = [](VSecurityProvider& p, sLONG id, const char* name, bool group) {
    if (group) {
      auto item = VRefPtr<VGroup>::Adopt(new VGroup(id, VString(name)));
      p.Groups().AddAndAppend(item.Get());
    } else {
      auto item = VRefPtr<VUser>::Adopt(new VUser(id, VString(name)));
      p.Users().AddAndAppend(item.Get());
    }
  };
  add(*part0, 1, "Designer", false);
  add(*part0, 20000, "far", false);
  add(*part1, -5, "near", false);
  add(*part1, -20000, "deep", false);
  add(*part1, -12, "Designer", false);
  RecordedReport check;
  EXPECT_EQ(VSecurityManager::VerifyParts(part0.Get(), part1.Get(), false, &check), 1);
  EXPECT_EQ(check.lines,
            (std::vector<std::string>{"problem 2 Administrator ", "problem 11 -5 near>-11", "problem 11 -20000 deep<-15000",
                                      "problem 13 20000 far>15000", "problem 4 -12 1"}));
  RecordedReport repair;
  EXPECT_EQ(VSecurityManager::VerifyParts(part0.Get(), part1.Get(), true, &repair), 1);
  EXPECT_EQ(repair.lines,
            (std::vector<std::string>{"repair 7 Administrator ", "repair 11 -5 near>-11", "repair 11 -20000 deep<-15000",
                                      "repair 13 20000 far>15000", "repair 8 -12 1"}));
  EXPECT_EQ(VSecurityManager::VerifyParts(part1.Get(), nullptr, false, nullptr), -1);
}

// --- export and import ----------------------------------------------------------------------------

TEST(SecurityParts, ExportedUsersImportIntoAnotherStructure) {
  Structure from, to;
  std::vector<uBYTE> block;
  {
    VRefPtr<VSecurityManager> security = from.Open();
    const sLONG id = security->CreateUser(true, VString("Ada"));
    security->SetUserPassword(id, VString("pw"), VString());
    security->CreateGroup(true, VString("staff"));
    block = security->ExportUsers(true);
    ASSERT_GT(block.size(), 4u);
    EXPECT_EQ((std::vector<uBYTE>(block.begin(), block.begin() + 4)), (std::vector<uBYTE>{0x47, 0x41, 0x42, 0x56}));
  }
  VRefPtr<VSecurityManager> security = to.Open();
  EXPECT_FALSE(security->ImportUsers(block.data(), 4));
  const std::vector<uBYTE> junk{1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(security->ImportUsers(junk.data(), junk.size()));
  ASSERT_TRUE(security->ImportUsers(block.data(), block.size()));
  VRefPtr<VSecurityManager> reopened = to.Open();
  sLONG status = -1;
  EXPECT_EQ(reopened->FindUserByNameAndPassword(VString("Ada"), VString("pw"), &status), -11);
  EXPECT_EQ(reopened->GetGroupIDByName(VString("staff")), -15001);
}

}  // namespace

#include "platform/fundus/VSystem.h"
#include "security/VLoginThrottle.h"

namespace {

TEST(LoginThrottle, TheThirdFailureWithinTenSecondsWaits) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installed(&clock);
  VLoginThrottle throttle;
  auto fail = [&](nexa::uLONG after) {
    clock.AdvanceTicks(after);
    return throttle.RecordFailure(nexa::VSystem::GetCurrentTicks());
  };
  EXPECT_FALSE(fail(0));
  EXPECT_FALSE(fail(100));
  EXPECT_TRUE(fail(500));  // 600 ticks after the first: still within
  EXPECT_FALSE(fail(0));   // a fourth starts a new series
  EXPECT_FALSE(fail(300));
  EXPECT_FALSE(fail(301));  // 601 ticks after the first of the series
}

}  // namespace

namespace {

TEST(SecurityTokens, EveryLoginChecksThePasswordAgain) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  security->CreateEmptyAll();
  const sLONG user = security->AddUser(VString("u"), VString("pw"), VString());
  const sLONG group = security->CreateGroup(false, VString("g"));
  sLONG status = -1;
  VRefPtr<VSecurityToken> token = security->RetainTokenByName(VString("U"), VString("pw"), false, &status);
  ASSERT_TRUE(token);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(security->RetainToken(user, VString("bad"), false));  // although one is cached
  // What a login keeps stands for the password; the digest older structures kept no longer does.
  EXPECT_EQ(security->RetainToken(user, security->MakeRememberedLogin(user, VString("pw")), true), token);
  EXPECT_FALSE(security->RetainToken(user, VSecurityManager::ComputePasswordDigest(VString("pw")), true));
  EXPECT_FALSE(security->RetainTokenByName(VString("nobody"), VString(), false, &status));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(token->HasAccess(0));
  EXPECT_FALSE(token->HasAccess(group));
  security->RetainGroup(group)->AddMember(user);
  EXPECT_TRUE(token->HasAccess(group));
  VRefPtr<VSecurityToken> first = security->RetainTokenWithoutPassword(1);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->HasAccess(group));
  VString name;
  EXPECT_TRUE(token->GetUserName(name));
  EXPECT_EQ(name.ToUTF8(), "u");
  // A token outliving its manager answers no more.
  security = nullptr;
  EXPECT_FALSE(token->GetUserName(name));
  EXPECT_FALSE(token->CheckPassword(true, VString(), false));
}

}  // namespace

#include "security/VSecurityLegacy.h"

namespace {

// A block of the previous layout as it was stored: big-endian, the passwords scrambled with one
// key and the whole block with the other.
struct LegacyBlock {
  std::vector<uBYTE> bytes;
  void Word(uint16_t v) {
    bytes.push_back(uBYTE(v >> 8));
    bytes.push_back(uBYTE(v));
  }
  void Long(uint32_t v) {
    Word(uint16_t(v >> 16));
    Word(uint16_t(v));
  }
  void Pascal(const std::string& text, size_t capacity, const uBYTE* key = nullptr) {
    std::vector<uBYTE> field(capacity, 0);
    field[0] = uBYTE(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    if (key) ApplyLegacyKey(key, field.data(), field.size());
    bytes.insert(bytes.end(), field.begin(), field.end());
  }
  void User(int32_t mark, const std::string& name, const std::string& password, uint16_t uses) {
    Long(uint32_t(mark));
    Pascal(name, 32);
    Pascal(password, 16, LegacyPasswordKey());
    Pascal("Start", 32);
    bytes.insert(bytes.end(), 16, 0);
    Word(uses);
    Word(14), Word(7), Word(2001);
    Long(0);
  }
};

TEST(SecurityLegacy, UsersAndGroupsOfThePreviousLayoutAreImported) {
  LegacyBlock block;
  block.Word(0xA0A0), block.Word(4), block.Word(1);
  block.User(0, "Ann", "old", 5);
  block.User(-4444, "Gone", "", 0);  // deleted: its position is spent
  block.User(0, "Ann", "twin", 0);
  block.User(0, "", "", 0);
  block.Word(2);
  block.Pascal("Crew", 32);
  block.Word(2), block.Word(1), block.Word(1), block.Word(3);
  ApplyLegacyKey(LegacyBlockKey(), block.bytes.data(), block.bytes.size());

  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  security->CreateEmptyAll();
  ASSERT_TRUE(security->ImportUsers(block.bytes.data(), block.bytes.size()));
  std::vector<VSecurityID> users;
  security->ListUsersOfPart(1, users);
  std::vector<std::string> listed;
  for (const auto& u : users) listed.push_back(std::to_string(u.id) + " " + u.name.ToUTF8());
  EXPECT_EQ(listed, (std::vector<std::string>{"-11 Ann", "-13 Ann#1", "-14 #4"}));
  sLONG status = -1;
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("Ann"), VString("old"), &status), -11);
  VSecurityManager::UserProperties p;
  ASSERT_TRUE(security->GetUserProperties(-11, p, nullptr, nullptr));
  EXPECT_EQ(p.startupMethod.ToUTF8(), "Start");
  EXPECT_EQ(p.useCount, 5);
  EXPECT_EQ((std::vector<sWORD>{p.lastUse[0], p.lastUse[1], p.lastUse[2]}), (std::vector<sWORD>{14, 7, 2001}));
  std::set<sLONG> members;
  EXPECT_EQ(security->GetGroupMemberIDs(-15001, members), 2);
  EXPECT_EQ(security->GetGroupOwner(-15001), 1);

  // A group record that claims more members than the block holds: the swap reports it.
  std::vector<uBYTE> cut(block.bytes.begin(), block.bytes.end() - 2);
  EXPECT_FALSE(SwapLegacyBlock(true, cut.data(), cut.size(), true));
}

TEST(SecurityLegacy, GroupNumbersOfThePreviousFormat) {
  struct Case {
    sLONG id, converted;
    bool changed;
  } cases[] = {{3, 15003, true}, {5, -15002, true}, {-2, -15002, true}, {0, 0, false}, {15001, 15001, false}};
  for (const Case& c : cases) {
    sLONG id = c.id;
    EXPECT_EQ(ConvertLegacyGroupID(id, 4), c.changed) << c.id;
    EXPECT_EQ(id, c.converted) << c.id;
  }
}

}  // namespace

namespace {

// A part whose bytes cannot be read is left as it is stored; the others are read and kept.
TEST(SecurityParts, AnUnreadablePartIsNotWrittenOver) {
  Structure s;
  {
    VRefPtr<VSecurityManager> security = s.Open();
    security->CreateUser(true, VString("Kept"));
    security->SaveModifiedParts();
  }
  const std::vector<uBYTE> damaged{'G', 'A', 'B', 'V', 1, 0, 0x7F};
  ASSERT_EQ(s.storage->WriteResource(kResType_SecurityPart, 0, damaged.data(), damaged.size()), 0);
  VRefPtr<VSecurityManager> security = s.Open();
  EXPECT_EQ(security->GetUserIDByName(VString("Kept")), -11);
  EXPECT_EQ(security->GetUserIDByName(VString("Designer")), 1);  // in memory
  security->CreateUser(false, VString("New"));
  security->SaveModifiedParts();
  EXPECT_EQ(StoredPart(*s.storage, 0), damaged);
}

}  // namespace

namespace {

std::vector<uBYTE> MachineLong(int32_t v) {
  std::vector<uBYTE> out(4);
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uBYTE(uint32_t(v) >> (8 * i));
  return out;
}

// A structure of the previous format: its users block becomes part 1, its access granters and the
// parameter resource's groups take the new group numbers, and the old resources go.
TEST(SecurityLegacy, AStructureOfThePreviousFormatIsConverted) {
  Structure s;
  LegacyBlock block;
  block.Word(0xA0A0), block.Word(1), block.Word(1);
  block.User(0, "Ann", "old", 5);
  block.Word(1);
  block.Pascal("Crew", 32);
  block.Word(1), block.Word(1), block.Word(1);
  ApplyLegacyKey(LegacyBlockKey(), block.bytes.data(), block.bytes.size());
  ASSERT_TRUE(SwapLegacyBlock(true, block.bytes.data(), block.bytes.size(), true));
  const OsType grac = MakeOsType('g', 'r', 'a', 'c');
  EXPECT_TRUE(ConvertLegacyResource(s.storage.Get(), kResType_SecurityPart, 1, block.bytes.data(), block.bytes.size(), false));
  EXPECT_FALSE(ConvertLegacyResource(s.storage.Get(), kResType_SecurityPart, 2, block.bytes.data(), block.bytes.size(), false));
  EXPECT_FALSE(ConvertLegacyResource(s.storage.Get(), kResType_SecurityPart, 0, nullptr, 0, false));
  for (const auto& [id, group] : {std::pair{3000, -1}, std::pair{3005, 7}}) {
    const std::vector<uBYTE> value = MachineLong(group);
    ASSERT_EQ(s.storage->WriteResource(grac, id, value.data(), value.size()), 0);
    EXPECT_TRUE(ConvertLegacyResource(s.storage.Get(), grac, id, value.data(), value.size(), false));
  }
  std::vector<uBYTE> parameters(60, 0);
  const std::vector<uBYTE> design = MachineLong(1);
  std::copy(design.begin(), design.end(), parameters.begin() + 48);
  ASSERT_EQ(s.storage->WriteResource(kResType_Parameters, 0, parameters.data(), parameters.size()), 0);

  ASSERT_TRUE(ConvertLegacyAccessGranters(s.storage.Get()));
  VRefPtr<VSecurityManager> security = s.Open();
  sLONG status = -1;
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("Ann"), VString("old"), &status), -11);
  EXPECT_EQ(security->GetGroupIDByName(VString("Crew")), -15001);
  const VString web("WEB");
  EXPECT_EQ(security->GetAccessGranterGroup(3000, &web), -15001);
  // Part 0 has no groups: a positive number counts from the far end of part 1, to no group here.
  EXPECT_EQ(security->GetAccessGranterGroup(3005, nullptr), 1);
  EXPECT_FALSE(s.storage->HasResource(grac, 3000));
  EXPECT_FALSE(s.storage->HasResource(grac, 3005));
  std::vector<uBYTE> converted;
  ASSERT_EQ(s.storage->GetResource(kResType_Parameters, 0, converted), 0);
  EXPECT_EQ(std::vector<uBYTE>(converted.begin() + 48, converted.begin() + 52), MachineLong(-15002));

  struct Case {
    sLONG id, group;
  } cases[] = {{-1, -15001}, {1, 0}, {0, 0}, {15001, 0}};
  for (const Case& c : cases) EXPECT_EQ(ConvertLegacyMethodGroupID(*security, c.id), c.group) << c.id;
}

}  // namespace
