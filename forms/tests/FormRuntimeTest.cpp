// The loaded form definition, the walk over its objects, the form lists and the small services.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "forms/DesignNamingServices.h"
#include "forms/FormRuntimeServices.h"
#include "forms/VFormContext.h"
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

// The layout of three pages: objects on page 0 and page 2, page 1 empty.
std::vector<uBYTE> ThreePageLayout() {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();
  for (int i = 0; i < 2; ++i) document->AddPage();
  document->AddPage();
  for (auto [page, name] : {std::pair{0, "z1"}, {0, "z2"}, {2, "b1"}, {2, "b2"}}) {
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
