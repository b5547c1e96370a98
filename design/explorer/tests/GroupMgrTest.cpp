// The design explorer's objects and groups on a real structure: what loading builds, the stored
// group data (today's layout and the one of earlier versions), the default groups, the trash and
// its names, renames refused, and the repair of damaged group data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseHooks.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/VExplorerCollection.h"
#include "platform/fundus/VValueBag.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"

using namespace nexa;

namespace {

constexpr OsType kGroupType = MakeOsType('#', 'G', 'R', 'P');

const char* kGroupMgrStructure = R"(<base name="Groups" uuid="5A1E0C0DE0000000000000000000D1A5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
  <table name="City"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kForm = R"({"name": "%s", "pages": [{"objects": [
  {"class": "text", "name": "t", "rect": [10, 10, 30, 100], "text": "x"}]}]})";

std::string Form(const char* name) {
  std::string text(kForm);
  text.replace(text.find("%s"), 2, name);
  return text;
}

std::vector<uBYTE> Native(std::initializer_list<sLONG> words, uWORD mark = 251) {
  std::vector<uBYTE> out(4);
  std::memcpy(out.data(), &mark, 2);
  for (sLONG w : words) {
    const auto* p = reinterpret_cast<const uBYTE*>(&w);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

std::vector<std::pair<sLONG, sLONG>> gAlerts;
std::vector<VString> gQuestions;
sWORD gAnswer = 1;

class Groups : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGroupMgrStructure, {{"forms/Start.json", Form("Start")},
                                     {"tables/Person/forms/List.json", Form("List")},
                                     {"tables/Person/forms/Entry.json", Form("Entry")},
                                     {"tables/Person/forms/Extra.json", Form("Extra")},
                                     {"methods/Hello.txt", "ALERT(\"Hello\")"},
                                     {"methods/Bye.txt", "ALERT(\"Bye\")"}});
    gAlerts.clear();
    gQuestions.clear();
    gAnswer = 1;
    GetDatabaseHooks().showIndexedAlert = [](void*, sLONG list, sLONG item) { gAlerts.emplace_back(list, item); };
    SetYesNoForAllResponder([](const VString& message) {
      gQuestions.push_back(message);
      return gAnswer;
    });
  }
  void TearDown() override {
    SetYesNoForAllResponder(nullptr);
    GetDatabaseHooks().showIndexedAlert = nullptr;
    CloseSession();
  }
  VRefPtr<GroupMgr> Load(bool createDefaults) {
    return VRefPtr<GroupMgr>::Adopt(NewGroupMgr(db->Database(), createDefaults));
  }
  CPseudoResContainer* Container() { return db->Database()->GetPseudoResourceManager()->GetMainContainer(); }
  std::vector<uBYTE> Stored(sLONG id) {
    std::vector<uBYTE> data;
    Container()->GetResourceData(kGroupType, id, data, nullptr);
    return data;
  }
  void Store(sLONG id, const char* name, const std::vector<uBYTE>& data) {
    ASSERT_EQ(Container()->WriteResourceData(data.data(), sLONG(data.size()), kGroupType, id, nullptr, nullptr, false), 0);
    Container()->SetResourceName(kGroupType, id, VString(name));
  }
  sLONG MethodID(const char* name) { return db->Database()->GetMethodList()->FindIdByName(VString(name)); }
  VString MethodName(sLONG id) {
    VString name;
    db->Database()->GetMethodList()->GetMethodNameById(id, name);
    return name;
  }
  VFormList* PersonForms() { return GetDatabaseTableProxy(db->Database(), 1)->GetFormList(); }
  sLONG PersonForm(const char* name) { return PersonForms()->GetEntryValueByName(VString(name)); }
};

TEST_F(Groups, LoadingMakesAnObjectOfEveryDesignObjectAndSavesATrash) {
  auto groups = Load(false);
  EXPECT_EQ(groups->CountObjects(kExplorerTable), 2u);
  EXPECT_EQ(groups->CountObjects(kExplorerForm), 4u);
  EXPECT_EQ(groups->CountObjects(kExplorerMethod), size_t(db->Database()->GetMethodList()->CountMethods()));
  EXPECT_EQ(groups->CountObjects(kExplorerGroup), 0u);
  ObjectQz* hello = groups->FindMethodObject(MethodID("Hello"));
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->GetNameText().ToUTF8(), "Hello");
  ObjectQzForm* list = groups->FindFormObject(PersonForm("List"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetNameText().ToUTF8(), "[Person]List");
  VString reference;
  list->GetCodeReference(reference);
  EXPECT_EQ(reference.ToUTF8(), "[Person];\"List\"");
  EXPECT_EQ(groups->FindObjectByName(kExplorerForm, VString("[Person]List")), list);
  EXPECT_EQ(groups->FindObjectByName(kExplorerTable, VString("city")), groups->FindTableObject(2));
  ASSERT_NE(groups->GetTrash(), nullptr);
  EXPECT_EQ(groups->GetTrash()->GetNameText().ToUTF8(), "Trash");
  EXPECT_EQ(Stored(0), Native({-1}));
}

TEST_F(Groups, ANewStructureGetsFourGroupsOnceAndThreeHoldEverything) {
  auto groups = Load(true);
  ASSERT_EQ(groups->CountObjects(kExplorerGroup), 4u);
  ObjectQzGroup* top = groups->FindGroupByName(VString("Project"));
  ObjectQzGroup* tables = groups->FindGroupByName(VString("Tables"));
  ObjectQzGroup* forms = groups->FindGroupByName(VString("Forms"));
  ObjectQzGroup* methods = groups->FindGroupByName(VString("Methods"));
  ASSERT_TRUE(top && tables && forms && methods);
  EXPECT_EQ(top->GetParent(), nullptr);
  for (ObjectQzGroup* inner : {tables, forms, methods}) EXPECT_EQ(inner->GetParent(), top);
  EXPECT_EQ(top->CountMembersOfKind(kExplorerTable), 2u);
  EXPECT_EQ(forms->CountMembersOfKind(kExplorerForm), 4u);
  EXPECT_EQ(methods->CountMembersOfKind(kExplorerMethod), groups->CountObjects(kExplorerMethod));
  // Subgroups stored by ascending id.
  std::vector<sLONG> inner = {tables->GetID(), forms->GetID(), methods->GetID()};
  std::sort(inner.begin(), inner.end());
  EXPECT_EQ(Stored(top->GetID()), Native({23, inner[0], 23, inner[1], 23, inner[2], -1}));
  EXPECT_EQ(Stored(tables->GetID()), Native({1, 1, 1, 2, -1}));
  const sLONG formsID = forms->GetID();
  // Opened again, asked for the defaults too: the stored groups and nothing more.
  groups = nullptr;
  auto again = Load(true);
  ASSERT_EQ(again->CountObjects(kExplorerGroup), 4u);
  ObjectQzGroup* reread = again->FindGroupObject(formsID);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->GetNameText().ToUTF8(), "Forms");
  EXPECT_EQ(reread->CountMembersOfKind(kExplorerForm), 4u);
  EXPECT_EQ(reread->GetParent(), again->FindGroupByName(VString("Project")));
}

TEST_F(Groups, StoredDataIsAcceptedOnlyWithItsMarkAndEndsAtAnUnstoredKind) {
  struct Case {
    const char* what;
    std::vector<uBYTE> data;
    bool accepted;
    std::vector<GroupEntry> entries;
  };
  std::vector<uBYTE> sixBytes = Native({-1});
  sixBytes.resize(6);
  const std::vector<Case> cases = {
      {"empty group", Native({-1}), true, {}},
      {"six bytes", sixBytes, false, {}},
      {"another mark", Native({1, 1, -1}, 252), false, {}},
      {"not a multiple of four", [] { auto d = Native({1, 1, -1}); d.push_back(0); return d; }(), false, {}},
      {"kind 31 ends it", Native({1, 2, 31, 5, 2, 7, -1}), true, {{1, 2}}},
      {"no end mark", Native({24, 3, 2, 9}), true, {{24, 3}, {2, 9}}},
  };
  for (const Case& c : cases) {
    std::vector<GroupEntry> entries;
    EXPECT_EQ(ReadGroupEntries(c.data, entries), c.accepted) << c.what;
    EXPECT_EQ(entries, c.entries) << c.what;
  }
  EXPECT_EQ(WriteGroupEntries({{1, 2}, {24, 5}}), Native({1, 2, 24, 5, -1}));
}

TEST_F(Groups, GroupsOfEarlierVersionsOpenWithTheirMembersAndAreRewritten) {
  const sLONG hello = MethodID("Hello");
  const sLONG list = PersonForm("List");
  auto big = [](std::vector<uBYTE>& out, sLONG v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uBYTE(uLONG(v) >> shift));
  };
  // A count, then kind / table / id: method, form, table, and the inner group.
  std::vector<uBYTE> outer;
  big(outer, 4);
  for (sLONG v : {4, 0, hello, 2, 1, list, 1, 2, 2, 5, 0, 9}) big(outer, v);
  std::vector<uBYTE> inner;
  big(inner, 0);
  Store(3, "Old", outer);
  Store(9, "Inner", inner);
  auto groups = Load(true);
  ASSERT_EQ(groups->CountObjects(kExplorerGroup), 2u);  // no default groups beside them
  ObjectQzGroup* old = groups->FindGroupByName(VString("Old"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(groups->FindMethodObject(hello)->GetParent(), old);
  EXPECT_EQ(groups->FindFormObject(list)->GetParent(), old);
  EXPECT_EQ(groups->FindTableObject(2)->GetParent(), old);
  EXPECT_EQ(groups->FindGroupObject(9)->GetParent(), old);
  EXPECT_EQ(Stored(3), Native({1, 2, 24, list, 2, hello, 23, 9, -1}));
  EXPECT_EQ(Stored(9), Native({-1}));
}

TEST_F(Groups, TheTrashNamesWhatItHoldsAndGivesTheNamesBack) {
  auto groups = Load(false);
  ObjectQzTrash* trash = groups->GetTrash();
  // A method already named like the trashed Hello.
  ASSERT_TRUE(db->Database()->GetMethodList()->RenameMethod(MethodID("Bye"), VString("(Hello)")));
  ObjectQz* hello = groups->FindMethodObject(MethodID("Hello"));
  const sLONG id = hello->GetID();
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(hello, trash, false, false, false));
  EXPECT_EQ(MethodName(id).ToUTF8(), "(Hello_1)");
  EXPECT_TRUE(hello->IsTrashed());
  EXPECT_EQ(hello->GetParent(), trash);
  ObjectQzGroup* group = groups->CreateGroup(VString("Work"), false);
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(hello, group, false, false, false));
  EXPECT_EQ(MethodName(id).ToUTF8(), "Hello_1");
  EXPECT_FALSE(hello->IsTrashed());
  EXPECT_TRUE(gQuestions.empty());
}

TEST_F(Groups, ARestoreOntoATakenNameAsksAndARefusalChangesNothing) {
  auto groups = Load(false);
  ObjectQz* hello = groups->FindMethodObject(MethodID("Hello"));
  const sLONG id = hello->GetID();
  ASSERT_TRUE(groups->MoveObjectToGroup(hello, groups->GetTrash(), false));
  ASSERT_TRUE(db->Database()->GetMethodList()->RenameMethod(MethodID("Bye"), VString("Hello")));
  ObjectQzGroup* group = groups->CreateGroup(VString("Work"), false);
  gAnswer = 3;
  EXPECT_FALSE(groups->MoveObjectToGroup(hello, group, false));
  EXPECT_EQ(MethodName(id).ToUTF8(), "(Hello)");
  EXPECT_EQ(hello->GetParent(), groups->GetTrash());
  ASSERT_EQ(gQuestions.size(), 1u);
  EXPECT_NE(gQuestions[0].ToUTF8().find("Hello"), std::string::npos);
}

TEST_F(Groups, TrashingATableTakesAllItsFormsAndItsInputFormStaysOtherwise) {
  auto groups = Load(false);
  VFormList* forms = PersonForms();
  const sLONG entry = PersonForm("Entry"), list = PersonForm("List"), extra = PersonForm("Extra");
  ASSERT_TRUE(forms->SetSelectedForms(&list, &entry));  // output, input
  ObjectQzForm* input = groups->FindFormObject(entry);
  EXPECT_FALSE(input->CanBeTrashed());
  EXPECT_FALSE(groups->MoveObjectToGroup(input, groups->GetTrash(), false));
  EXPECT_FALSE(input->IsTrashed());
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindFormObject(extra), groups->GetTrash(), false));
  EXPECT_EQ(forms->GetEntryValueByName(VString("(Extra)")), extra);
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindTableObject(1), groups->GetTrash(), false));
  for (const sLONG key : {entry, list, extra}) {
    EXPECT_TRUE(groups->FindFormObject(key)->IsTrashed()) << key;
    EXPECT_EQ(groups->FindFormObject(key)->GetParent(), groups->GetTrash()) << key;
  }
  VString name;
  GetTableName(GetDatabaseTableProxy(db->Database(), 1), name);
  EXPECT_EQ(name.ToUTF8(), "(Person)");
  EXPECT_TRUE(GetDatabaseTableProxy(db->Database(), 1)->IsTrashed());
  VString code;
  groups->FindFormObject(list)->GetCodeReference(code);
  EXPECT_TRUE(code.IsEmpty());
  EXPECT_EQ(groups->FindFormObject(list)->GetIconID(), kExplorerIconFormTrashed);
  std::vector<sLONG> trashedForms;
  groups->CollectGroupMemberIds(0, kExplorerForm, true, trashedForms);
  std::sort(trashedForms.begin(), trashedForms.end());
  std::vector<sLONG> expected = {entry, list, extra};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(trashedForms, expected);
}

TEST_F(Groups, AGroupRenamedToATakenNameIsRefusedWithItsAlert) {
  auto groups = Load(false);
  ObjectQzGroup* a = groups->CreateGroup(VString("A"), false);
  ObjectQzGroup* b = groups->CreateGroup(VString("B"), false);
  EXPECT_FALSE(groups->RenameObject(b, VString("a"), true, nullptr));
  EXPECT_EQ(gAlerts, (std::vector<std::pair<sLONG, sLONG>>{{447, 1}}));
  EXPECT_EQ(b->GetNameText().ToUTF8(), "B");
  VString stored;
  Container()->GetResourceName(kGroupType, b->GetID(), stored);
  EXPECT_EQ(stored.ToUTF8(), "B");
  EXPECT_TRUE(groups->RenameObject(b, VString("C"), true, nullptr));
  Container()->GetResourceName(kGroupType, b->GetID(), stored);
  EXPECT_EQ(stored.ToUTF8(), "C");
  // A new group never takes a name in use.
  EXPECT_EQ(groups->CreateGroup(VString("A"), false)->GetNameText().ToUTF8(), "A_1");
  EXPECT_NE(a->GetID(), b->GetID());
}

TEST_F(Groups, MovesIntoItselfOrItsOwnSubgroupAreRefused) {
  auto groups = Load(false);
  ObjectQzGroup* outer = groups->CreateGroup(VString("Outer"), false);
  ObjectQzGroup* inner = groups->CreateGroup(VString("Inner"), false);
  ASSERT_TRUE(groups->MoveObjectToGroup(inner, outer, false));
  EXPECT_FALSE(outer->CanMoveInto(inner));
  EXPECT_FALSE(outer->CanMoveInto(outer));
  EXPECT_FALSE(inner->CanMoveInto(outer));  // already there
  ObjectQz* hello = groups->FindMethodObject(MethodID("Hello"));
  ASSERT_TRUE(groups->MoveObjectToGroup(hello, inner, false));
  EXPECT_EQ(outer->FindMember(hello->GetID(), kExplorerMethod, false), hello);
  EXPECT_EQ(outer->FindMember(hello->GetID(), kExplorerMethod, true), nullptr);
  // A group that still holds a member stays.
  EXPECT_TRUE(groups->DeleteObject(inner));
  EXPECT_NE(groups->FindGroupObject(inner->GetID()), nullptr);
}

// The group popup of the dialogs: no group first, subgroups indented below their group, the
// kind's target group selected (no group when the kind has none).
TEST_F(Groups, TheGroupPopupListsGroupsWithTheirSubgroupsIndented) {
  auto groups = Load(false);
  ObjectQzGroup* outer = groups->CreateGroup(VString("Outer"), false);
  ObjectQzGroup* inner = groups->CreateGroup(VString("Inner"), false);
  ObjectQzGroup* last = groups->CreateGroup(VString("Last"), false);
  ASSERT_TRUE(groups->MoveObjectToGroup(inner, outer, false));
  std::vector<VString> texts;
  std::vector<ObjectQzGroup*> shown;
  sLONG selected = -1;
  groups->FillGroupPopup(texts, selected, kExplorerMethod, shown);
  std::vector<std::string> names;
  for (const VString& text : texts) names.push_back(text.ToUTF8());
  EXPECT_EQ(names, (std::vector<std::string>{"No group", "Outer", "   Inner", "Last"}));
  EXPECT_EQ(shown, (std::vector<ObjectQzGroup*>{nullptr, outer, inner, last}));
  EXPECT_EQ(selected, 1);
  groups->SetTargetGroup(inner, kExplorerMethod);
  groups->FillGroupPopup(texts, selected, kExplorerMethod, shown);
  EXPECT_EQ(selected, 3);
}

TEST_F(Groups, RepairDropsTheEntriesOfMissingObjectsOnly) {
  const sLONG hello = MethodID("Hello");
  std::vector<GroupEntry> dropped;
  std::vector<uBYTE> sound = Native({1, 1, 2, hello, 23, 4, -1});
  const std::vector<uBYTE> before = sound;
  EXPECT_FALSE(GroupMgr::RepairGroupResource(db->Database(), dropped, sound, 7));
  EXPECT_EQ(sound, before);
  EXPECT_TRUE(dropped.empty());
  std::vector<uBYTE> damaged = Native({1, 9, 2, hello, 23, 7, 24, 12345, 77, 1, 1, 2, -1});
  EXPECT_TRUE(GroupMgr::RepairGroupResource(db->Database(), dropped, damaged, 7));
  EXPECT_EQ(damaged, Native({2, hello, -1}));
  EXPECT_EQ(dropped, (std::vector<GroupEntry>{{1, 9}, {23, 7}, {24, 12345}, {77, 1}}));
}

TEST(ExplorerNames, TrashedNamesLabelsAndReferences) {
  EXPECT_EQ(FormatTrashedName(VString("N"), 0).ToUTF8(), "(N)");
  EXPECT_EQ(FormatTrashedName(VString("N"), 2).ToUTF8(), "(N_2)");
  EXPECT_EQ(SingularForm(VString("Table(s)")).ToUTF8(), "Table");
  EXPECT_EQ(PluralForm(VString("Table(s)")).ToUTF8(), "Tables");
  EXPECT_EQ(ReplaceCarets(VString("A ^ named ^ ^"), VString("x^"), VString("y")).ToUTF8(), "A x^ named y ^");
  VString table, form;
  SplitFormReference(VString("[T]F"), table, form);
  EXPECT_EQ(table.ToUTF8() + "|" + form.ToUTF8(), "T|F");
  SplitFormReference(VString("F]"), table, form);
  EXPECT_EQ(table.ToUTF8() + "|" + form.ToUTF8(), "|");
  SplitFormReference(VString("Plain"), table, form);
  EXPECT_EQ(table.ToUTF8() + "|" + form.ToUTF8(), "|Plain");
  EXPECT_TRUE(IsTrashedName(VString("(a)")));
  EXPECT_FALSE(IsTrashedName(VString("(a")));
}

}  // namespace

namespace {

TEST_F(Groups, FoldersOfEarlierVersionsBecomeGroupsOnce) {
  const sLONG hello = MethodID("Hello");
  const sLONG start = db->Database()->GetProjectFormList()->GetEntryValueByName(VString("Start"));
  const std::string xml = "<folders><folder name=\"Billing\" trashed=\"0\"><method id=\"" + std::to_string(hello) +
                          "\"/><form key=\"" + std::to_string(start) +
                          "\"/></folder><folder name=\"Old\" trashed=\"1\"/></folders>";
  CPseudoResManager* resources = db->Database()->GetPseudoResourceManager();
  const OsType folders = MakeOsType('E', 'X', 'F', 'O');
  ASSERT_EQ(resources->WriteResource(folders, 1, xml.data(), xml.size()), 0);
  auto groups = Load(true);
  ObjectQzGroup* billing = groups->FindGroupByName(VString("Billing"));
  ASSERT_NE(billing, nullptr);
  EXPECT_EQ(groups->FindMethodObject(hello)->GetParent(), billing);
  EXPECT_EQ(groups->FindFormObject(start)->GetParent(), billing);
  ObjectQzGroup* old = groups->FindGroupByName(VString("(Old)"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetParent(), groups->GetTrash());
  EXPECT_EQ(groups->CountObjects(kExplorerGroup), 2u);  // no default groups beside them
  std::vector<uBYTE> left;
  EXPECT_FALSE(resources->GetResource(folders, 1, left));
  groups = nullptr;
  EXPECT_EQ(Load(true)->CountObjects(kExplorerGroup), 2u);
}

TEST_F(Groups, ACollectionHoldsWhileItsObjectsStayAsTheyWere) {
  auto groups = Load(false);
  ObjectQzGroup* work = groups->CreateGroup(VString("Work"), false);
  ObjectQz* hello = groups->FindMethodObject(MethodID("Hello"));
  ObjectQz* bye = groups->FindMethodObject(MethodID("Bye"));
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(hello, work, false, false, false));
  VExplorerCollection copied(groups.Get());
  copied.AddMethod(hello->GetID());
  copied.AddForm(PersonForm("List"));
  copied.AddDatabaseMethod(3);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  copied.WriteToBag(*bag);
  VExplorerCollection pasted(groups.Get());
  pasted.ReadFromBag(*bag);
  ASSERT_EQ(pasted, copied);
  EXPECT_EQ(pasted[1].table_no, 1);
  EXPECT_TRUE(pasted.IsStillValid(work));
  // Defaults are left out and read back as defaults.
  VExplorerCollection plain(groups.Get());
  plain.push_back(ExplorerItemInfo());
  auto empty = VRefPtr<VValueBag>::Adopt(new VValueBag);
  plain.WriteToBag(*empty);
  ASSERT_EQ(empty->GetElementsCount(VString("item_info")), 1);
  EXPECT_EQ(empty->GetElement(VString("item_info"), 1)->GetAttributesCount(), 0);
  VExplorerCollection back(groups.Get());
  back.ReadFromBag(*empty);
  EXPECT_EQ(back, plain);
  EXPECT_TRUE(back.IsStillValid(nullptr));
  // Renamed since: no longer what was copied.
  ASSERT_TRUE(db->Database()->GetMethodList()->RenameMethod(hello->GetID(), VString("Greet")));
  EXPECT_FALSE(pasted.IsStillValid(nullptr));
  // Put in the trash by another client: the stored trash lists it while it is live here.
  VExplorerCollection other(groups.Get());
  other.AddMethod(bye->GetID());
  EXPECT_TRUE(other.IsStillValid(nullptr));
  Store(0, "Trash", Native({2, bye->GetID(), -1}));
  EXPECT_FALSE(other.IsStillValid(nullptr));
}

}  // namespace

namespace {

TEST_F(Groups, MethodsAndFormsMadeOrDeletedSinceAreFollowed) {
  auto groups = Load(false);
  ObjectQzGroup* work = groups->CreateGroup(VString("Work"), false);
  const sLONG bye = MethodID("Bye");
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(groups->FindMethodObject(bye), work, false, false, false));
  EXPECT_FALSE(groups->SyncWithDatabase());
  ASSERT_TRUE(db->Define("Later", "$0:=1"));
  ASSERT_TRUE(db->Database()->LockAndDeleteMethod(bye));
  EXPECT_TRUE(groups->SyncWithDatabase());
  EXPECT_NE(groups->FindMethodObject(MethodID("Later")), nullptr);
  EXPECT_EQ(groups->FindMethodObject(bye), nullptr);
  EXPECT_EQ(work->CountMembers(), 0u);
  EXPECT_EQ(Stored(work->GetID()), Native({-1}));
  EXPECT_FALSE(groups->SyncWithDatabase());
}

// Another designer's open comment, or their change of the list, keeps the method where it is.
TEST_F(Groups, AMethodIsDeletedOnlyUnderTheLocksOfItsListAndItsComment) {
  auto groups = Load(false);
  const sLONG bye = MethodID("Bye");
  VQzUserLockManager* locks = GetUserLockManager(db->Database());
  for (bool comment : {true, false}) {
    VQzUserLock* held = comment ? locks->LockMethodComment(bye, VString("Bye"), 0, nullptr, nullptr)
                                : locks->LockProjectMethodList(0, 0, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(groups->DeleteObject(groups->FindMethodObject(bye)));
    EXPECT_EQ(MethodID("Bye"), bye);
    EXPECT_NE(db->Database()->LoadMethodTokens(bye, nullptr), nullptr);
    held->Release();
  }
  EXPECT_EQ(static_cast<VQzUserLockManager_local*>(locks)->CountLocks(), 0u);
  ASSERT_TRUE(groups->DeleteObject(groups->FindMethodObject(bye)));
  EXPECT_EQ(MethodID("Bye"), 0);
  EXPECT_EQ(static_cast<VQzUserLockManager_local*>(locks)->CountLocks(), 0u);
}

}  // namespace

#include "lists/VTree.h"

namespace {

TEST_F(Groups, ATableFormsItemMarksItsInputAndOutputUse) {
  auto groups = Load(false);
  const sLONG entry = PersonForm("Entry"), list = PersonForm("List"), extra = PersonForm("Extra");
  auto tree = VRefPtr<VTree>::Adopt(new VTree(db->Database()));
  auto mark = [&](sLONG key) {
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(groups->FindFormObject(key)->NewTreeItem(tree.Get()));
    VString text;
    item->GetTextProperty(VString("Qz_additional_text"), text);
    return text.ToUTF8();
  };
  ASSERT_TRUE(PersonForms()->SetSelectedForms(&entry, &entry));
  EXPECT_EQ(mark(entry), "B");  // both: the first letter of "Both input and output form"
  ASSERT_TRUE(PersonForms()->SetSelectedForms(&list, &entry));
  EXPECT_EQ(mark(entry), "I");
  EXPECT_EQ(mark(list), "O");
  EXPECT_EQ(mark(extra), "");
  // The project form has none; the object's item carries the object and its id.
  const sLONG start = db->Database()->GetProjectFormList()->GetEntryValueByName(VString("Start"));
  EXPECT_EQ(mark(start), "");
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(groups->FindFormObject(start)->NewTreeItem(tree.Get()));
  EXPECT_EQ(item->GetUserData(), groups->FindFormObject(start));
  EXPECT_EQ(item->GetLongProperty(VString("X")), start);
}

TEST_F(Groups, TrashingSignalsTheEditorsAndAStandaloneDatabaseSendsNoNotice) {
  auto groups = Load(false);
  std::vector<sLONG> forms, methods;
  groups->GetFormSignal().Connect([&](VDBQzTableProxy*, sLONG key) { forms.push_back(key); });
  groups->GetMethodSignal().Connect([&](sLONG id) { methods.push_back(id); });
  const sLONG extra = PersonForm("Extra"), hello = MethodID("Hello");
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindFormObject(extra), groups->GetTrash(), false));
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindMethodObject(hello), groups->GetTrash(), false));
  EXPECT_EQ(forms, std::vector<sLONG>{extra});
  EXPECT_EQ(methods, std::vector<sLONG>{hello});
  EXPECT_FALSE(groups->IsClientOfServer());
}

}  // namespace

#include "database/StructureProperties.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"

namespace {

TEST_F(Groups, ATableAnotherDesignerHoldsIsNeitherTrashedNorRenamed) {
  auto groups = Load(false);
  VDBQzTableProxy* person = GetDatabaseTableProxy(db->Database(), 1);
  VRefPtr<CDBQzContext> other = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> holder = other->RetainBaseContext(db->Database()->GetEngineDatabase());
  ASSERT_NE(LockTableStructure(holder.Get(), person, 0, 0, nullptr), 0);
  ObjectQz* table = groups->FindTableObject(1);
  EXPECT_FALSE(groups->MoveObjectToGroup(table, groups->GetTrash(), false));
  EXPECT_FALSE(groups->RenameObject(table, VString("People"), true, nullptr));
  VString name;
  GetTableName(person, name);
  EXPECT_EQ(name.ToUTF8(), "Person");
  EXPECT_FALSE(table->IsTrashed());
  EXPECT_EQ(table->GetParent(), nullptr);
  EXPECT_FALSE(groups->FindFormObject(PersonForm("List"))->IsTrashed());
  EXPECT_EQ(groups->GetTrash()->CountMembers(), 0u);
  if (VRefPtr<CDBQzTable> engine = person->RetainEngineTable()) holder->UnlockTableStructure(*engine);
  EXPECT_TRUE(groups->RenameObject(table, VString("People"), true, nullptr));
}

}  // namespace
