#include "language/interpreter/VQzConstantsManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/values/ValueCell.h"
#include "platform/fundus/VBoolean.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

// The data of a 'QzK#' resource: a count, then length-prefixed strings.
std::vector<uint8_t> Resource(std::initializer_list<const char*> strings) {
  std::vector<uint8_t> out = {uint8_t(strings.size()), 0};
  for (const char* s : strings) {
    out.push_back(uint8_t(std::strlen(s)));
    out.insert(out.end(), s, s + std::strlen(s));
  }
  return out;
}

VXLIFFGroup Group(std::initializer_list<std::pair<const char*, const char*>> attributes,
                  std::initializer_list<std::pair<const char*, const char*>> units) {
  VXLIFFGroup group;
  for (const auto& [k, v] : attributes) group.attributes[k] = VString(v);
  for (const auto& [target, value] : units) {
    VXLIFFGroup::Unit unit;
    unit.target = VString(target);
    if (value) unit.attributes["kx:value"] = VString(value);
    group.units.push_back(unit);
  }
  return group;
}

const VValueSingle* Value(const VQzConstantList* list, const char* name) {
  return list->FindConstantValueByName(VString(name));
}

class Constants : public ::testing::Test {
 protected:
  void TearDown() override { DeleteConstantsManager(); }
};

}  // namespace

TEST_F(Constants, ResourceStringsAndTheirTypes) {
  VQzConstantList* list = new VQzConstantList;
  const auto data = Resource({"kTab:9", "kPi:3,14:R", "kName:Hello:S", "kBad:12:X",
                              "no colon", "kLast:7"});
  list->LoadConstantResource(3, VString("Test group"), data.data(), data.size());

  const VValueSingle* tab = Value(list, "kTab");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->GetValueKind(), VK_LONG);
  EXPECT_EQ(tab->GetLong(), 9);
  const VValueSingle* pi = Value(list, "kPi");
  ASSERT_TRUE(pi);
  EXPECT_EQ(pi->GetValueKind(), VK_REAL);
  EXPECT_DOUBLE_EQ(pi->GetReal(), 3.14);
  const VValueSingle* name = Value(list, "kName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->GetValueKind(), VK_STRING);
  VString text;
  name->GetString(text);
  EXPECT_EQ(text.ToUTF8(), "Hello");
  EXPECT_EQ(Value(list, "kBad"), nullptr);  // X is no type letter: no constant
  // Numbers follow the strings' places, the one without a colon included.
  const VQzConstant* last = list->FindConstantById(3, 6);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->fName.ToUTF8(), "kLast");
  EXPECT_EQ(list->FindConstantById(3, 5), nullptr);
  EXPECT_EQ(list->FindConstantById(3, 1)->fIdentifier, 3 * 65536 + 1);
  std::vector<VString> groups;
  list->CollectGroupNames(groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].ToUTF8(), "Test group");
  list->Release();
}

TEST_F(Constants, XliffValues) {
  VQzConstantList* list = new VQzConstantList;
  list->LoadConstantGroup(Group({{"kx:groupID", "4"}},
                                {{"Types", nullptr},  // names the group
                                 {"cTwelve", "12:L"},
                                 {"cPlain", "12"},
                                 {"cHalf", "0.5"},
                                 {"cYes", "true"},
                                 {"cWord", "abc"},
                                 {"cTwoAfter", "x:yz"},
                                 {"cNoLetter", "a:b:c"},
                                 {"", "1:L"},  // takes number 8, defines nothing
                                 {"cNine", "9:L"}}),
                          nullptr);
  struct Case {
    const char* name;
    ValueKind kind;
    const char* text;
  } cases[] = {{"cTwelve", VK_LONG, "12"},   {"cPlain", VK_LONG, "12"},
               {"cHalf", VK_REAL, "0.5"},    {"cYes", VK_BOOLEAN, ""},
               {"cWord", VK_STRING, "abc"},  {"cTwoAfter", VK_STRING, "x:yz"}};
  for (const Case& c : cases) {
    const VValueSingle* v = Value(list, c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->GetValueKind(), c.kind) << c.name;
    if (c.kind == VK_STRING) {
      VString text;
      v->GetString(text);
      EXPECT_EQ(text.ToUTF8(), c.text);
    }
  }
  EXPECT_TRUE(Value(list, "cYes")->GetBoolean());
  EXPECT_EQ(Value(list, "cNoLetter"), nullptr);
  ASSERT_TRUE(list->FindConstantById(4, 9));
  EXPECT_EQ(list->FindConstantById(4, 9)->fName.ToUTF8(), "cNine");
  std::vector<VString> groups;
  list->CollectGroupNames(groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].ToUTF8(), "Types");
  list->Release();
}

TEST_F(Constants, UserGroupsAndSeveralLists) {
  VQzConstantList* first = new VQzConstantList;
  first->LoadConstantGroup(Group({{"kx:groupName", "missing key"}},
                                 {{"Shared", "1:L"}, {"Shared", "2:L"}, {"Own", "3:L"}}),
                           nullptr);
  EXPECT_EQ(Value(first, "Shared")->GetLong(), 1);  // the second of the same name is ignored
  std::vector<VString> groups;
  first->CollectGroupNames(groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].ToUTF8(), "!! resname 'missing key' not found !!");

  VQzConstantList* second = new VQzConstantList;
  second->LoadConstantGroup(Group({}, {{"Shared", "5:L"}}), nullptr);
  EXPECT_EQ(Value(second, "Shared")->GetLong(), 5);

  VQzConstantsManager* manager = VQzConstantsManager::Get();
  manager->AddConstantList(first);
  manager->AddConstantList(second);
  manager->AddConstantList(first);  // once only
  EXPECT_EQ(manager->FindConstantValueByName(VString("Shared"))->GetLong(), 1);
  manager->RemoveConstantList(first);
  EXPECT_EQ(manager->FindConstantValueByName(VString("Shared"))->GetLong(), 5);
  first->Release();
  second->Release();
}

TEST_F(Constants, NamesOfConstantsByNumber) {
  VQzConstantList* list = new VQzConstantList;
  list->LoadConstantGroup(Group({{"kx:groupID", "3"}}, {{"Pi", "3,14:R"}, {"Tau", "6.28:R"}}),
                          nullptr);
  VQzConstantsManager* manager = VQzConstantsManager::Get();
  manager->AddConstantList(list);
  VString name;
  EXPECT_TRUE(manager->GetConstantNameById(3, 2, name));
  EXPECT_EQ(name.ToUTF8(), "Tau");
  EXPECT_FALSE(manager->GetConstantNameById(3, 7, name));
  EXPECT_EQ(name.View(), u"\u2018k3;7\u2018");

  uint8_t designation[kConstantDesignationSize];
  ASSERT_TRUE(manager->DesignationForName(VString("pi"), designation));
  EXPECT_EQ(std::vector<uint8_t>(designation, designation + 6),
            (std::vector<uint8_t>{5, 2, 3, 0, 1, 0}));
  EXPECT_TRUE(manager->GetConstantName(designation, name));
  EXPECT_EQ(name.ToUTF8(), "Pi");
  const uint8_t byName[] = {3, 'T', 'a', 'u'};
  EXPECT_TRUE(manager->GetConstantName(byName, name));
  const uint8_t unknown[] = {4, 'N', 'o', 'n', 'e'};
  EXPECT_FALSE(manager->GetConstantName(unknown, name));
  EXPECT_EQ(name.ToUTF8(), "None");

  // Values come as cells.
  ValueCell cell;
  manager->GetConstantValue(designation, &cell);
  EXPECT_EQ(cell.type, VT_REAL);
  EXPECT_DOUBLE_EQ(cell.u.real, 3.14);
  manager->GetConstantValueByName(byName, &cell);
  EXPECT_EQ(cell.type, VT_REAL);
  manager->GetConstantValue(unknown, &cell);
  EXPECT_EQ(cell.type, VT_UNDEFINED);
  uint8_t pstring[8];
  EXPECT_TRUE(manager->GetConstantNamePString(designation, pstring, sizeof pstring));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pstring + 1), pstring[0]), "Pi");
  list->Release();
}

TEST_F(Constants, RepeatedGroupIsDroppedWhole) {
  VQzConstantList* list = new VQzConstantList;
  list->LoadConstantGroup(Group({{"kx:groupID", "6"}}, {{"First", "1:L"}}), nullptr);
  list->LoadConstantGroup(Group({{"kx:groupID", "6"}}, {{"Other", "1:L"}, {"Again", "2:L"}}),
                          nullptr);
  // The second group's first constant repeats an identifier; the group itself repeats the
  // first group's: nothing of it stays, and nothing refers to its freed constants.
  EXPECT_EQ(Value(list, "Other"), nullptr);
  EXPECT_EQ(Value(list, "Again"), nullptr);
  EXPECT_EQ(list->FindConstantById(6, 2), nullptr);
  ASSERT_TRUE(Value(list, "First"));
  size_t count = 0;
  list->ForEachConstant([&](const VQzConstant&) { return ++count, true; });
  EXPECT_EQ(count, 1u);
  list->Release();
}

TEST_F(Constants, ShippedGroups) {
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadDefaultLocalizationFolders(QZ_SOURCE_DIR "/app/Resources"), VE_OK);
  VQzConstantList* list = CreateConstantList(localizer);
  ASSERT_TRUE(list);
  EXPECT_EQ(Value(list, "Is longint")->GetLong(), 9);
  EXPECT_EQ(Value(list, "On load")->GetLong(), 1);
  EXPECT_NEAR(Value(list, "Pi")->GetReal(), 3.14159265358979, 1e-12);
  VQzConstantsManager* manager = VQzConstantsManager::Get();
  manager->AddConstantList(list);
  VString name;
  EXPECT_TRUE(manager->FindConstantNameByValue(2, 27, name));
  EXPECT_EQ(name.ToUTF8(), "On timer");
  EXPECT_TRUE(manager->GetConstantNameById(48, 1, name));
  std::vector<VString> names;
  manager->CollectNamesBeginningWith(VString("On "), names, false);
  EXPECT_GE(names.size(), 3u);
  list->Release();
  localizer->Release();
  EXPECT_EQ(CreateConstantList(nullptr), nullptr);
}
