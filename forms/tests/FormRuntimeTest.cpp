// The loaded form definition, the walk over its objects, the form lists and the small services.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <unistd.h>
#include <vector>

#include "database/VDatabaseStartupParameters.h"
#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "forms/DesignNamingServices.h"
#include "forms/FormRuntimeServices.h"
#include "forms/VFOLinkManager.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"

using namespace nexa;

namespace {

VObjectRecord* Named(const char* name) {
  auto* r = NewShapeRecord(kRecordRect);
  r->name = VString(name);
  return r;
}

// A definition of three pages: objects on page 0 and page 2, page 1 empty.
VFormRecord* ThreePages() {
  VFormRecord* form = NewFormRecord();
  form->pages.resize(3);
  AppendRecordToPage(*form, 0, Named("z1"));
  AppendRecordToPage(*form, 0, Named("z2"));
  AppendRecordToPage(*form, 2, Named("b1"));
  AppendRecordToPage(*form, 2, Named("b2"));
  return form;
}

// A layout of pages 0 to 3 with the objects given by page.
std::vector<uBYTE> PageLayout(std::initializer_list<std::pair<int, const char*>> objects) {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();
  for (int i = 0; i < 2; ++i) document->AddPage();
  document->AddPage();
  for (auto [page, name] : objects) {
    document->GoToPage(page);
    auto* o = new OvalObject(document);
    o->name = VString(name);
    document->AppendObject(o);
  }
  std::vector<uBYTE> bytes;
  document->Save(bytes, false);
  document->Release();
  return bytes;
}

// Objects on page 0 and page 2, page 1 empty.
std::vector<uBYTE> ThreePageLayout() { return PageLayout({{0, "z1"}, {0, "z2"}, {2, "b1"}, {2, "b2"}}); }

std::vector<std::string> Walk(const VFormContext& context, const char* filter = nullptr) {
  VString pattern(filter ? filter : "");
  std::vector<std::string> names;
  for (VFormObjectIterator it(&context, filter ? &pattern : nullptr); it.GetCurrent(); it.Next())
    names.push_back(it.GetCurrent()->name.ToUTF8());
  return names;
}

}  // namespace

TEST(FormRecords, NewFormRecordDefaults) {
  VFormRecord* form = NewFormRecord();
  EXPECT_EQ(form->kind, kRecordForm);
  EXPECT_EQ(form->eventMask, 0x1EBD3FFFu);
  EXPECT_EQ(form->maxWidth, 32767);
  EXPECT_EQ(form->maxHeight, 32767);
  EXPECT_EQ(form->widthProperty, -1);
  EXPECT_EQ(form->heightProperty, -1);
  EXPECT_TRUE(form->sizeAnchorName.IsEmpty());
  EXPECT_TRUE(form->inheritedName.IsEmpty());
  EXPECT_EQ(form->GetLastPageIndex(), 0);
  DisposeFormDefinition(form, true);
}

TEST(FormRecords, PageZeroGoesInFrontOfTheCurrentPageAndEveryRecordIsDisposedOnce) {
  VFormRecord* form = ThreePages();
  VObjectRecord* list = GetPageObjects(form, 2);
  std::vector<std::string> names;
  for (VObjectRecord* r = list; r; r = r->next) names.push_back(r->name.ToUTF8());
  EXPECT_EQ(names, std::vector<std::string>({"z1", "z2", "b1", "b2"}));
  EXPECT_EQ(GetPageObjects(form, 1)->next->next, nullptr) << "page 1 is empty: page 0 alone";
  // Page 0 is left linked to page 2: with the unchaining, each record goes once (the sanitizer
  // would see a second deletion).
  GetPageObjects(form, 2);
  DisposeFormDefinition(form, true);
  EXPECT_EQ(form, nullptr);
}

TEST(FormRecords, AGroupDisposesItsMembers) {
  VObjectGroupRecord* group = NewObjectGroupRecord();
  group->members = Named("m1");
  group->members->next = NewObjectGroupRecord();
  static_cast<VObjectGroupRecord*>(group->members->next)->members = Named("m2");
  DisposeObjectRecord(group);
}

TEST(FormObjectIterator, EveryPageOnceWhateverPageIsCurrent) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
  EXPECT_EQ(context.GetFormDefinition()->GetLastPageIndex(), 3);
  EXPECT_EQ(Walk(context), std::vector<std::string>({"z1", "z2", "b1", "b2"}));
  context.SetPage(2);
  EXPECT_EQ(context.GetCurrentObjects()->next->next->name.ToUTF8(), "b1");
  EXPECT_EQ(Walk(context), std::vector<std::string>({"z1", "z2", "b1", "b2"}));
  EXPECT_EQ(Walk(context, "b@"), std::vector<std::string>({"b1", "b2"}));
  EXPECT_EQ(context.FindObjectRecordByName(VString("B2"))->name.ToUTF8(), "b2");
}

TEST(FormContext, LoadedFromLayoutBytesOfNoFormList) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  EXPECT_FALSE(context.LoadFormFromLayout(std::vector<uBYTE>{'M', 'R', 'O', 'F', 0, 0, 0, 0}));
  EXPECT_FALSE(context.IsLoaded());
  EXPECT_EQ(context.FindObjectRecordByName(VString("x")), nullptr);
  EXPECT_EQ(context.BroadcastEvent(1), 0);
}

namespace {

// What the factory was asked for, in order: the object name and its page.
std::vector<std::pair<std::string, sLONG>> gBuilt;
bool gMeasureOnly = false;

// Stands for a form object: the record owns it and deletes it with itself.
class BuiltObject : public VObject {};

VObject* RecordingFactory(VFormContext&, VObjectRecord& record, sLONG page, bool measureOnly) {
  gBuilt.emplace_back(record.name.ToUTF8(), page);
  gMeasureOnly = measureOnly;
  return new BuiltObject;
}

std::vector<std::string> CurrentList(const VFormContext& context) {
  std::vector<std::string> names;
  for (VObjectRecord* r = context.GetCurrentObjects(); r; r = r->next) names.push_back(r->name.ToUTF8());
  return names;
}

}  // namespace

TEST(FormContext, ObjectsAreBuiltPageByPageFromPageZero) {
  gBuilt.clear();
  VFormContext::SetFormObjectFactory(RecordingFactory);
  {
    VFormContext context(nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
    using Built = std::vector<std::pair<std::string, sLONG>>;
    EXPECT_EQ(gBuilt, (Built{{"z1", 0}, {"z2", 0}, {"b1", 2}, {"b2", 2}}));
    EXPECT_FALSE(gMeasureOnly);
    for (VFormObjectIterator it(&context); VObjectRecord* r = it.GetCurrent(); it.Next())
      EXPECT_NE(dynamic_cast<BuiltObject*>(r->object), nullptr) << r->name.ToUTF8();
    // A record that has its object keeps it.
    VObjectRecord* z1 = context.FindObjectRecordByName(VString("z1"));
    VObject* before = z1->object;
    EXPECT_EQ(context.CreateFormObject(*z1, 0, true), before);
    EXPECT_EQ(gBuilt.size(), 4u);
  }
  VFormContext::SetFormObjectFactory(nullptr);
}

namespace {
std::vector<std::string> gReached;
sWORD AnswerAtB1(VFormContext&, VObjectRecord& record, sLONG event, sLONG*) {
  gReached.push_back(record.name.ToUTF8());
  return record.name.ToUTF8() == "b1" ? sWORD(event) : 0;
}
}  // namespace

TEST(FormContext, BroadcastStopsAtTheFirstAnswerAndNotWhileClosing) {
  VFormContext::SetObjectEventHandler(AnswerAtB1);
  VFormContext context(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
  gReached.clear();
  EXPECT_EQ(context.BroadcastEvent(7), 7);
  EXPECT_EQ(gReached, std::vector<std::string>({"z1", "z2", "b1"}));
  gReached.clear();
  context.SetClosing(true);
  EXPECT_EQ(context.BroadcastEvent(7), 0);
  EXPECT_TRUE(gReached.empty());
  VFormContext::SetObjectEventHandler(nullptr);
}

namespace {

// A list of rows scrolled up and down and across, as a linked list box keeps them.
class LinkedRows : public IFOLinkMember {
 public:
  LinkedRows(sLONG rows, sLONG setting, sLONG top, sLONG left) : state{rows, setting, top}, left(left) {}
  void SelectLinkedRow(sLONG row) override {
    selected = row;
    state.verticalPosition = row * 20;
  }
  void TakeLinkedViewChange(sLONG a, sLONG, sLONG) override { changes.push_back(a); }
  void NotifyLinked(sLONG value) override { changes.push_back(value); }
  bool HandleLinked(sLONG a, sLONG, sLONG) override {
    ++asked;
    return a == handles;
  }
  State GetLinkState() const override { return state; }
  void TakeLinkState(const State& s) override { state = s; }

  State state;
  sLONG left;
  sLONG selected = -1;
  sLONG asked = 0;
  sLONG handles = -1;
  std::vector<sLONG> changes;
};

VListBoxRecord* GroupedBox(sLONG group) {
  VListBoxRecord* box = NewListBoxRecord();
  box->grouped = group >= 0;
  box->groupNumber = group;
  return box;
}

}  // namespace

TEST(LinkedListBoxes, TheyShowTheFewestRowsFromTheSmallestPositionAndSelectTogether) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  LinkedRows ten(10, 1, 40, 5), seven(7, 3, 25, 9), unknown(-1, 0, -1, 0);
  std::unique_ptr<VListBoxRecord> a(GroupedBox(4)), b(GroupedBox(4)), c(GroupedBox(4));
  VFOLinkManager* manager = JoinLinkManager(context, *a, &ten, false);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(JoinLinkManager(context, *b, &seven, false), manager);
  EXPECT_EQ(JoinLinkManager(context, *c, &unknown, false), manager);
  SynchronizeLinkedListBoxes(context);
  for (const LinkedRows* rows : {&ten, &seven, &unknown}) {
    EXPECT_EQ(rows->state.rowCount, 7);
    EXPECT_EQ(rows->state.rowSetting, 3);
    EXPECT_EQ(rows->state.verticalPosition, 25);
  }
  EXPECT_EQ(ten.left, 5);  // across, each keeps its own place
  EXPECT_EQ(seven.left, 9);

  manager->SelectRowInAll(-1);
  EXPECT_EQ(ten.selected, -1);
  manager->SelectRowInAll(3);
  EXPECT_EQ(ten.selected, 3);
  EXPECT_EQ(unknown.selected, 3);
  manager->ForwardViewChange(11, 0, 0);
  manager->NotifyAll(12);
  EXPECT_EQ(seven.changes, (std::vector<sLONG>{11, 12}));
  // Every member is asked, even after one has handled it.
  ten.handles = 8;
  EXPECT_TRUE(manager->AnyHandles(8, 0, 0));
  EXPECT_FALSE(manager->AnyHandles(9, 0, 0));
  EXPECT_EQ(unknown.asked, 2);
  manager->RemoveMember(&unknown);
  EXPECT_EQ(manager->GetMembers().size(), 2u);
}

TEST(LinkedListBoxes, NoManagerWithoutAKeyNorForAFormOnlyMeasured) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  LinkedRows rows(3, 0, 0, 0);
  std::unique_ptr<VListBoxRecord> plain(GroupedBox(-1)), grouped(GroupedBox(2));
  EXPECT_EQ(GetListBoxLinkKey(*plain), -1);
  EXPECT_EQ(JoinLinkManager(context, *plain, &rows, false), nullptr);
  EXPECT_EQ(JoinLinkManager(context, *grouped, &rows, true), nullptr);
  EXPECT_TRUE(context.GetLinkManagers().empty());
  // A key of the list box's own properties stands in for the record's.
  VFOLinkManager* own = JoinLinkManager(context, *plain, &rows, false, 6);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetKey(), 6);
  EXPECT_EQ(GetLinkManager(context, 2)->GetKey(), 2);
  EXPECT_EQ(GetLinkManager(context, 6), own);
  ASSERT_EQ(context.GetLinkManagers().size(), 2u);
  EXPECT_EQ(context.GetLinkManagers()[1]->GetKey(), 2);  // in the order they were made
  SynchronizeLinkedListBoxes(context);
  EXPECT_EQ(rows.state.rowCount, 3);
}

TEST(FormEvents, MasksOfTheFormAndOfAMethod) {
  // Events 1 (load), 4 (click) and 40 in the masks.
  const uLONG8 mask = 1ull << 1 | 1ull << 4 | 1ull << 40;
  VScriptRef method(nullptr, VString("Form"), 12, uLONG(mask), uLONG(mask >> 32));
  VScriptRef none(nullptr, VString("Form"), 0, uLONG(mask), uLONG(mask >> 32));
  VFormRecord* form = NewFormRecord();
  form->eventMask = mask;
  struct Case {
    sLONG code;
    bool method, form;
    sLONG delivered;
  } cases[] = {
      {1, true, true, 1},   {3, false, false, 3},  {40, true, true, 40}, {13, true, true, 4},
      {0, true, true, 0},   {2, true, true, 2},    {-5, true, true, -5}, {60, true, false, 60},
      {64, true, false, 64},
  };
  for (const Case& c : cases) {
    sLONG delivered = -100;
    EXPECT_EQ(method.IsEventEnabled(c.code, &delivered), c.method) << c.code;
    EXPECT_EQ(delivered, c.delivered) << c.code;
    delivered = -100;
    EXPECT_EQ(IsFormEventEnabled(form, c.code, &delivered), c.form) << c.code;
    EXPECT_EQ(delivered, c.delivered) << c.code;
    EXPECT_FALSE(none.IsEventEnabled(c.code, nullptr)) << "no method takes nothing";
  }
  // Without clicks a double click is refused, still given as a click.
  form->eventMask = 1ull << 1;
  sLONG delivered = 0;
  EXPECT_FALSE(IsFormEventEnabled(form, 13, &delivered));
  EXPECT_EQ(delivered, 4);
  DisposeFormDefinition(form, true);
}

TEST(FormContext, UniqueNamesContinueTheTrailingNumber) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
  struct Case {
    const char* base;
    const char* unique;
  } cases[] = {
      {"", ""},           {"group", "group1"}, {"Button3", "Button4"}, {"z", "z3"},  // z1 and z2 are taken
      {"b1", "b3"},       {"B0", "B3"},        {"41", "42"},           {"Field12", "Field13"},
      {"x99999999999999999999", "x1099511627777"},
  };
  for (const Case& c : cases) EXPECT_EQ(context.MakeUniqueObjectName(VString(c.base)).ToUTF8(), c.unique) << c.base;
}

TEST(FormContext, InsertedRecordsJoinTheirPageAndTheCurrentList) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
  context.SetPage(2);
  VObjectRecord* z1 = context.FindObjectRecordByName(VString("z1"));
  VObjectRecord* b1 = context.FindObjectRecordByName(VString("b1"));
  // At page 0's end the record stays in front of the current page.
  context.InsertObjectRecord(Named("z3"), 0, nullptr);
  EXPECT_EQ(CurrentList(context), std::vector<std::string>({"z1", "z2", "z3", "b1", "b2"}));
  context.InsertObjectRecord(Named("first"), 0, nullptr, true);
  context.InsertObjectRecord(Named("afterB1"), 2, b1);
  // A position on another page does not tie the pages together: the record goes last.
  context.InsertObjectRecord(Named("lost"), 2, z1);
  EXPECT_EQ(CurrentList(context),
            std::vector<std::string>({"first", "z1", "z2", "z3", "b1", "afterB1", "b2", "lost"}));
  // Into the empty page 1: the page gets its first and last record.
  context.InsertObjectRecord(Named("one"), 1, nullptr, true);
  context.InsertObjectRecord(Named("two"), 1, nullptr);
  context.SetPage(1);
  EXPECT_EQ(CurrentList(context), std::vector<std::string>({"first", "z1", "z2", "z3", "one", "two"}));
  EXPECT_EQ(Walk(context),
            std::vector<std::string>({"first", "z1", "z2", "z3", "one", "two", "b1", "afterB1", "b2", "lost"}));
  // Every record is disposed once with the definition (the sanitizer sees a double delete).
}

TEST(FormContext, LoadingOrdersTheBandMarkers) {
  struct Ordering : VFormContext {
    using VFormContext::VFormContext;
    std::vector<sWORD> Order(std::vector<sWORD> markers) {
      sWORD g[23] = {};
      std::copy(markers.begin(), markers.end(), g);
      FormLoaded(g);
      return std::vector<sWORD>(g, g + 4);
    }
  } context(nullptr, nullptr, nullptr, 1);
  using W = std::vector<sWORD>;
  // Footer, header, detail, break.
  EXPECT_EQ(context.Order({60, 20, 40, 50}), (W{60, 20, 40, 50}));
  EXPECT_EQ(context.Order({-30, -5, -10, -20}), (W{1, 0, 1, 1}));
  EXPECT_EQ(context.Order({3, 10, 10, 5}), (W{10, 10, 10, 10})) << "a detail equal to the header stays";
  EXPECT_EQ(context.Order({0, 10, 4, 0}), (W{11, 10, 11, 11}));
  // Each context has its own serial number.
  VFormContext other(nullptr, nullptr, nullptr, 0);
  EXPECT_GT(other.GetSerialNumber(), context.GetSerialNumber());
}

TEST(FormContext, NextAndPreviousRecordsGoRoundOnlyWithWrap) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(context.GetNextRecord(nullptr, true), nullptr);
  EXPECT_EQ(context.GetPreviousRecord(nullptr, true), nullptr);
  ASSERT_TRUE(context.LoadFormFromLayout(ThreePageLayout()));
  context.SetPage(2);
  auto name = [](const VObjectRecord* r) { return r ? r->name.ToUTF8() : std::string("-"); };
  VObjectRecord* z1 = context.FindObjectRecordByName(VString("z1"));
  VObjectRecord* z2 = context.FindObjectRecordByName(VString("z2"));
  VObjectRecord* b2 = context.FindObjectRecordByName(VString("b2"));
  EXPECT_EQ(name(context.GetNextRecord(nullptr, false)), "z1");
  EXPECT_EQ(name(context.GetNextRecord(z2, false)), "b1");
  EXPECT_EQ(name(context.GetNextRecord(b2, false)), "-");
  EXPECT_EQ(name(context.GetNextRecord(b2, true)), "z1");
  EXPECT_EQ(name(context.GetPreviousRecord(z2, false)), "z1");
  EXPECT_EQ(name(context.GetPreviousRecord(z1, false)), "-");
  EXPECT_EQ(name(context.GetPreviousRecord(z1, true)), "b2");
  EXPECT_EQ(name(context.GetPreviousRecord(nullptr, true)), "b2");
  // A list of one record is not its own next, but is its own previous.
  VFormContext single(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(single.LoadFormFromLayout(PageLayout({{1, "only"}})));
  VObjectRecord* only = single.GetCurrentObjects();
  EXPECT_EQ(name(single.GetNextRecord(only, true)), "-");
  EXPECT_EQ(name(single.GetPreviousRecord(only, true)), "only");
}

// --- form lists ------------------------------------------------------------------------------------

namespace {

VFormList* ThreeForms() {
  VFormList* list = VFormList::FromBlock(std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  list->AddForm(10, VString("Entry"), 7);
  list->AddForm(20, VString("Listing"));
  list->AddForm(30, VString("Entry2"));
  return list;
}

}  // namespace

TEST(FormList, DefaultsFollowTheirFormsAndUnknownKeysStoreMinusOne) {
  std::unique_ptr<VFormList> list(ThreeForms());
  sLONG output = 20, input = 30;
  list->SetSelectedForms(&output, &input);
  EXPECT_EQ(list->GetSecondSelectedValue(), 20);
  EXPECT_EQ(list->GetFirstSelectedValue(), 30);
  ASSERT_TRUE(list->RemoveForm(10));
  EXPECT_EQ(list->GetSecondSelectedValue(), 20) << "the defaults are found again by their keys";
  EXPECT_EQ(list->GetFirstSelectedValue(), 30);
  ASSERT_TRUE(list->RemoveForm(20));
  EXPECT_EQ(list->GetSecondSelectedValue(), 0);
  auto header = [&](size_t at) {
    const uBYTE* p = list->GetBlock().data() + at;
    return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]);
  };
  EXPECT_EQ(header(8), -1);
  sLONG unknown = 99;
  list->SetSelectedForms(nullptr, &unknown);
  EXPECT_EQ(header(4), -1);
}

TEST(FormList, NamesAndLookups) {
  std::unique_ptr<VFormList> list(ThreeForms());
  EXPECT_TRUE(list->RenameAtIndex(1, VString("FortyCharactersLongNameForAFormOfTheList")));
  EXPECT_FALSE(list->RenameAtIndex(0, VString("x")));
  EXPECT_FALSE(list->RenameAtIndex(4, VString("x")));
  VString name;
  list->GetFormAt(1, nullptr, &name);
  EXPECT_EQ(name.ToUTF8(), "FortyCharactersLongNameForAForm");
  EXPECT_EQ(list->GetEntryValueByName(VString("listing")), 20);
  EXPECT_EQ(list->GetEntryValueByName(VString("Entr@")), 30) << "the wildcard finds the first match";
  list->RenameAtIndex(1, VString("Entry"));
  EXPECT_EQ(list->MakeUniqueName(VString("Entry")).ToUTF8(), "Entry1");
  list->AddForm(40, VString("Entry1"));
  EXPECT_EQ(list->MakeUniqueName(VString("Entry")).ToUTF8(), "Entry3");
  EXPECT_TRUE(list->MakeUniqueName(VString()).IsEmpty());
}

TEST(FormList, InfoSnapshotsAndDescriptors) {
  std::unique_ptr<VFormList> list(ThreeForms());
  VFormInfo* info = list->NewFormInfoByKey(10);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetName().ToUTF8(), "Entry");
  EXPECT_EQ(info->GetFormMethodID(), 7);
  info->Release();
  EXPECT_EQ(VFormInfo::AdjustGroupId(3), 15003);
  EXPECT_EQ(VFormInfo::AdjustGroupId(-5), -15005);
  EXPECT_EQ(VFormInfo::AdjustGroupId(20000), 20000);
  EXPECT_EQ(VFormInfo::AdjustGroupId(0), 0);
  // The descriptor changes, the name and the form method stay.
  uBYTE descriptor[kFormDescriptorBytes] = {};
  descriptor[0] = 3;
  std::memcpy(descriptor + 1, "New", 3);
  descriptor[35] = 10;  // the descriptor carries the entry's own key
  descriptor[89] = 2;   // form type 2
  ASSERT_TRUE(list->UpdateDescriptor(10, descriptor, 0));
  EXPECT_EQ(descriptor[0], 5) << "the kept name is given back";
  info = list->NewFormInfoByKey(10);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetName().ToUTF8(), "Entry");
  EXPECT_EQ(info->GetFormMethodID(), 7);
  EXPECT_EQ(info->GetFormKind(), 2);
  info->Release();
  std::vector<std::string> names;
  for (VFormListIterator it(list.get()); VFormInfo* i = it.GetCurrent(); it.Next()) names.push_back(i->GetName().ToUTF8());
  EXPECT_EQ(names, std::vector<std::string>({"Entry", "Listing", "Entry2"}));
}

TEST(FormList, SwappedTwiceIsTheSameAndOldListsAreConverted) {
  std::unique_ptr<VFormList> list(ThreeForms());
  std::vector<uBYTE> block = list->GetBlock();
  SwapFormListResource(block, true);
  EXPECT_NE(block, list->GetBlock());
  SwapFormListResource(block, false);
  EXPECT_EQ(block, list->GetBlock());

  // A previous-format list of one form: count, input, output, then a 270-byte entry.
  std::vector<uBYTE> old(6 + 270, 0);
  old[1] = 1;
  old[6] = 4;
  std::memcpy(old.data() + 7, "Form", 4);
  old[6 + 33] = 9;       // key 9
  old[6 + 41] = 5;       // form method 5
  old[6 + 192] = 0x36;   // version tag 13877 (0x3635)
  old[6 + 193] = 0x35;
  old[6 + 197] = 2;      // form type 2
  old[6 + 209] = 0x05;   // flags 0 and 2
  ASSERT_TRUE(ConvertLegacyFormList(old, 15, 15));
  std::unique_ptr<VFormList> converted(VFormList::FromBlock(old));
  ASSERT_NE(converted, nullptr);
  VFormInfo* info = converted->NewFormInfoByIndex(1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetName().ToUTF8(), "Form");
  EXPECT_EQ(info->GetFormKey(), 9);
  EXPECT_EQ(info->GetFormMethodID(), 5);
  EXPECT_EQ(info->GetFormKind(), 2);
  EXPECT_EQ(info->GetDescriptor()[212], 0xFF);
  EXPECT_EQ(info->GetDescriptor()[213], 0);
  EXPECT_EQ(info->GetDescriptor()[214], 0xFF);
  info->Release();
}

// --- services --------------------------------------------------------------------------------------

TEST(FormRuntimeServices, LogsFolder) {
  EXPECT_EQ(RetainLogsFolder(nullptr, true), nullptr);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qz-logs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  VFile file(VString(std::string_view((dir / "Shop.QZD").string())));
  EXPECT_EQ(RetainLogsFolder(&file, false), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "Logs"));
  VFolder* logs = RetainLogsFolder(&file, true);
  ASSERT_NE(logs, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Logs"));
  logs->Release();
  logs = RetainLogsFolder(&file, false);
  ASSERT_NE(logs, nullptr);
  logs->Release();
  std::filesystem::remove_all(dir);
  VString path("previous");
  GetExecutablePath(path);
  EXPECT_NE(path.ToUTF8().find("qz_forms_tests"), std::string::npos);
}

TEST(FormRuntimeServices, OnlyAStampOfEveryBitIsThePreviousFormat) {
  VDatabaseStartupParameters parameters;
  EXPECT_FALSE(parameters.IsPreviousFormat());
  parameters.fStructureVersion = 0xFFFFFFFFu;
  EXPECT_FALSE(parameters.IsPreviousFormat()) << "the low half alone";
  parameters.fStructureVersion = ~uLONG8(0);
  EXPECT_TRUE(parameters.IsPreviousFormat());
  EXPECT_TRUE(VDatabaseStartupParameters(parameters).IsPreviousFormat()) << "copied with the parameters";
}

TEST(DesignNamingServices, SearchOptionBitsAndLocalizedReferences) {
  uBYTE flags[32];
  std::memset(flags, 7, sizeof flags);
  UnpackSearchOptions(flags, (1u << 12) | (1u << 18) | (1u << 25));
  EXPECT_EQ(flags[13], 1);
  EXPECT_EQ(flags[14], 0);
  EXPECT_EQ(flags[12], 0);
  EXPECT_EQ(flags[22], 1);
  EXPECT_EQ(flags[24], 1);
  EXPECT_EQ(flags[21], 7) << "flag 21 has no bit";
  for (const char* text : {":,3", ":12,", ":0,3", "12,3", "x"}) {
    VString t(text);
    ResolveLocalizedReference(t);
    EXPECT_EQ(t.ToUTF8(), text);
  }
}
