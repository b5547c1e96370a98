// The wizard's stored records: the built-in ones as the build writes them from their sources
// (the dialog database's resource file), and what the user saves into the host database:
// samples and their index, style sets, the remembered choices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/WizardResources.h"
#include "app/base/VQzLocalizationManager.h"
#include "forms/VFormList.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr OsType kPageScreen = MakeOsType('F', 'G', 'p', 's');
constexpr OsType kStyleSets = MakeOsType('S', 't', 'y', 'S');

// Bytes in the layout the records are described by: 16-bit words in the host order, strings
// with their length first.
struct Bytes {
  std::vector<uBYTE> b;
  Bytes& Word(sWORD w) {
    uBYTE two[2];
    std::memcpy(two, &w, 2);
    b.insert(b.end(), two, two + 2);
    return *this;
  }
  Bytes& BigWord(sWORD w) {
    b.push_back(uBYTE(uWORD(w) >> 8));
    b.push_back(uBYTE(w & 0xFF));
    return *this;
  }
  Bytes& PString(const std::string& s, size_t field = 0) {
    const size_t at = b.size();
    b.push_back(uBYTE(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    if (field) b.resize(at + field, 0);
    return *this;
  }
  Bytes& Byte(uBYTE v) {
    b.push_back(v);
    return *this;
  }
};

// The built-in records from the file the build writes beside the dialog database, and a host
// database for the user's.
class FormWizardStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallFormListServices(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/dialQz.RSR", file), 0) << "the build writes it";
    chain->AddResourceFile(file.Get());
    SetBuiltInResources(chain.Get());
    manager = CreateSampleManager();
  }
  void TearDown() override {
    DeleteSampleManager();
    SetBuiltInResources(nullptr);
  }
  std::vector<uBYTE> BuiltIn(OsType type, sLONG id) {
    std::vector<uBYTE> data;
    EXPECT_TRUE(GetBuiltInResource(type, id, data)) << id;
    return data;
  }

  DatabaseCommandRunner db{R"(<base name="Samples" uuid="5A1E0C0DE0000000000000000000F0A2">
    <table name="Person"><field name="name" type="10" limiting_length="40"/></table></base>)"};
  VRefPtr<VLegacyResourceFile> file;
  VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  AFGSampleManager* manager = nullptr;
};

}  // namespace

// --- the built-in records as stored -------------------------------------------------------------

TEST_F(FormWizardStore, ScreenSizesAndFormStylesAreStoredInTheirLayouts) {
  const std::vector<uBYTE> sizes = BuiltIn(MakeOsType('S', 'C', 'D', '#'), 851);
  Bytes expected;
  expected.Word(5).PString("Full screen", 64).Word(0).Word(0).PString("640 x 480", 64).Word(480).Word(640);
  ASSERT_EQ(sizes.size(), 2u + 5 * 68);
  EXPECT_EQ(std::vector<uBYTE>(sizes.begin(), sizes.begin() + long(expected.b.size())), expected.b);
  // The form-style list is big-endian whatever the host.
  const std::vector<uBYTE> styles = BuiltIn(MakeOsType('F', 'S', 't', '#'), 851);
  Bytes group;
  group.BigWord(5).PString("Platform", 64).BigWord(6).BigWord(1).BigWord(1).BigWord(2).BigWord(1);
  EXPECT_EQ(std::vector<uBYTE>(styles.begin(), styles.begin() + long(group.b.size())), group.b);
  std::vector<VString> names;
  std::vector<sWORD> values;
  GetFormStyleList(3, names, values);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].ToUTF8(), "Printed");
  EXPECT_EQ(values, (std::vector<sWORD>{3, 5}));
}

TEST_F(FormWizardStore, AStyleIsTwentyOneBytesAndItsNameWithAPadByteWhenTheNameIsEven) {
  const std::vector<uBYTE> set = BuiltIn(kStyleSets, 855);  // its font "Palatino": 8 characters
  Bytes first;
  first.Word(1).Word(0).Word(sWORD((set.size() > 4 ? GetRecordWord(set, 4) : 0)));
  first.Word(1).Word(-1).Word(-1).Word(0).Word(12).Word(8).Word(0).Word(5).Word(0).Word(0).PString("Palatino").Byte(0);
  ASSERT_GE(set.size(), first.b.size());
  EXPECT_EQ(std::vector<uBYTE>(set.begin(), set.begin() + long(first.b.size())), first.b);
  std::vector<size_t> offsets;
  ASSERT_TRUE(ParseStyleSetRecord(set, offsets));
  EXPECT_EQ(offsets[1] - offsets[0], 30u);
  // An odd name has no pad byte.
  std::vector<uBYTE> odd = Bytes().Word(1).Word(0).Word(0).b;
  AStyle style;
  style.number = 7;
  style.fontName = VString("Times");
  AppendStyleEntry(odd, style);
  EXPECT_EQ(odd.size(), 6u + 21 + 5);
  // A style whose name runs past the record is no style set.
  std::vector<uBYTE> cut(set.begin(), set.begin() + 6 + 24);
  EXPECT_FALSE(ParseStyleSetRecord(cut, offsets));
}

TEST_F(FormWizardStore, ActionsAndFamiliesReadAsAuthored) {
  EXPECT_EQ(GetActionTitle(2).ToUTF8(), "OK");
  EXPECT_EQ(GetActionTitle(999).ToUTF8(), "");
  std::unique_ptr<AButtonFamily> regular(NewButtonFamily(852));
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->GetName().ToUTF8(), "Regular");
  EXPECT_EQ(regular->GetButtons().size(), 15u);
  EXPECT_EQ(regular->GetWord(kFamilyGap), 5);
  EXPECT_EQ(regular->GetWord(kFamilyWord12), 0x3000);
  struct Case {
    sWORD action, validated;
  } cases[] = {{50, 14}, {0, 0}, {14, 14}, {1006, 1006}, {2000, 1006}, {-3, 0}};
  for (const Case& c : cases) {
    sWORD a = c.action;
    regular->ValidateAction(a);
    EXPECT_EQ(a, c.validated) << c.action;
  }
  EXPECT_EQ(regular->NextAction(1), 2);
  EXPECT_EQ(regular->NextAction(1006), 1006) << "the last";
  EXPECT_EQ(regular->NextAction(50), 50) << "not in the family";
  EXPECT_EQ(regular->PreviousAction(1), 1) << "the first";
  EXPECT_EQ(regular->PreviousAction(2), 1);
  EXPECT_EQ(regular->PreviousAction(50), 1006) << "not in the family: the last";
  const std::vector<sWORD> order{852, 860, 867, 866, 865};
  EXPECT_EQ(ListButtonFamilies(), order);
  std::unique_ptr<AButtonFamily> xp(NewButtonFamily(865));
  ASSERT_TRUE(xp);
  EXPECT_EQ(xp->GetButtons().size(), 26u);
  const AFamilyButton* separator = xp->FindButton(1006);
  ASSERT_TRUE(separator);
  EXPECT_EQ(separator->kind, 5);
  EXPECT_EQ(separator->number, 2020);
  EXPECT_EQ(separator->format.ToUTF8(), "2021");
  EXPECT_EQ(FindFamilyResourceId(VString("GLASS")), 867);
  EXPECT_EQ(FindFamilyResourceId(VString("Glossy")), -192);
  EXPECT_EQ(NewButtonFamily(1), nullptr);
}

TEST_F(FormWizardStore, AButtonLayoutKeepsTheActionsOfferedForTheKind) {
  VString name;
  bool builtIn = false;
  std::vector<uBYTE> page;
  ASSERT_TRUE(manager->LoadSample(1, 863, name, builtIn, page));
  const std::vector<uBYTE> source(page.begin() + 18, page.end());
  const size_t entries = GetButtonLayoutEntries(source).size();
  ASSERT_GT(entries, 8u);
  // Every page-screen action is offered for page screens; for a form without a table only those
  // that need none (cancel, OK, the pages, the separators).
  EXPECT_EQ(GetButtonLayoutEntries(BuildButtonLayout(1, source, false)).size(), entries);
  std::vector<sWORD> project;
  for (const AButtonLayoutEntry& e : GetButtonLayoutEntries(BuildButtonLayout(1, source, true))) project.push_back(e.action);
  EXPECT_EQ(project, (std::vector<sWORD>{1006, 2, 1, 1006, 10, 9, 8, 11}));
  // For a list screen: cancel, delete and the separators.
  std::vector<sWORD> list;
  const std::vector<uBYTE> listLayout = BuildButtonLayout(2, source, false);
  for (const AButtonLayoutEntry& e : GetButtonLayoutEntries(listLayout)) list.push_back(e.action);
  EXPECT_EQ(list, (std::vector<sWORD>{1006, 1, 7, 1006}));
  EXPECT_EQ(GetButtonLayoutFamily(listLayout), GetButtonLayoutFamily(source));
  EXPECT_EQ(GetButtonLayoutPlacement(listLayout), 4);
  EXPECT_EQ(listLayout.size(), kButtonLayoutHeader + 4 * kButtonLayoutEntrySize);
}

// --- style sets -----------------------------------------------------------------------------------

TEST_F(FormWizardStore, AMissingStyleFallsBackToTheDefaultDataStyleOrItsLabel) {
  std::unique_ptr<AStyleSet> set(LoadStyleSet(851));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetID(), 851);
  EXPECT_EQ(GetRecordWord(set->GetData(), 2), 851) << "the id is written on load";
  AStyle style;
  EXPECT_FALSE(set->Has(31));
  ASSERT_TRUE(set->Find(31, style));
  EXPECT_EQ(style.number, 1);
  ASSERT_TRUE(set->Find(32, style));
  EXPECT_EQ(style.number, 2);
  ASSERT_TRUE(set->Find(1234, style));
  EXPECT_EQ(style.number, 2) << "other objects fall back to the label style";
  set->SetDefaultDataStyle(3);
  ASSERT_TRUE(set->Find(33, style));
  EXPECT_EQ(style.number, 3);
  ASSERT_TRUE(set->Find(1010, style));
  EXPECT_EQ(style.number, 1010);
  EXPECT_EQ(style.size, 18);
  EXPECT_EQ(style.fontSource, -1);
  EXPECT_NE(style.fontNumber, -1) << "the font's number is looked up from its name";
  // With a single style nothing is found.
  Bytes one;
  one.Word(1).Word(0).Word(0);
  AStyle only;
  only.number = 1;
  AppendStyleEntry(one.b, only);
  SetRecordWord(one.b, 4, 1);
  AStyleSet single(one.b, -4);
  EXPECT_FALSE(single.Has(1));
  EXPECT_FALSE(single.Find(1, style));
  // Bytes after the last style are none of them: a style added goes where the next one reads.
  only.number = 2;
  AppendStyleEntry(one.b, only);
  SetRecordWord(one.b, 4, 2);
  one.Byte(7).Byte(7).Byte(7);
  AStyleSet trailing(one.b, -5);
  ASSERT_TRUE(trailing.EnsureStyle(31));
  trailing.EndEdit(true);
  EXPECT_EQ(trailing.CountStyles(), 3);
  ASSERT_TRUE(trailing.Find(31, style));
  EXPECT_EQ(style.number, 31);
}

TEST_F(FormWizardStore, AnEditedStyleIsKeptOrUndoneAndABuiltInSetIsSavedAsTheUsersOwn) {
  std::unique_ptr<AStyleSet> set(LoadStyleSet(851));
  ASSERT_TRUE(set);
  const std::vector<uBYTE> before = set->GetData();
  ASSERT_TRUE(set->EnsureStyle(31));
  EXPECT_TRUE(set->Has(31));
  set->EndEdit(false);
  EXPECT_EQ(set->GetData(), before);
  EXPECT_FALSE(set->IsChanged());
  ASSERT_TRUE(set->EnsureStyle(31));
  AStyle style;
  ASSERT_TRUE(set->Find(31, style));
  style.fontName = VString("Geneva");
  style.border = 2;
  ASSERT_TRUE(set->SetStyle(style));
  set->EndEdit(true);
  EXPECT_TRUE(set->IsChanged());
  EXPECT_EQ(set->CountStyles(), sLONG(GetRecordWord(before, 4)) + 1);
  sWORD id = 0;
  ASSERT_EQ(set->Save(true, id), 0);
  ASSERT_LT(id, 0);
  sWORD again = 0;
  EXPECT_EQ(set->Save(false, again), 0);
  EXPECT_EQ(again, id) << "unchanged: the same user set";
  ASSERT_EQ(set->Save(true, again), 0);
  EXPECT_NE(again, id) << "forced: one more user set";
  std::unique_ptr<AStyleSet> stored(LoadStyleSet(sWORD(id)));
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->Find(31, style));
  EXPECT_EQ(style.number, 31);
  EXPECT_EQ(style.border, 2);
  EXPECT_EQ(style.fontName.ToUTF8(), "Geneva");
  // A damaged user set does not load.
  std::vector<uBYTE> damaged = stored->GetData();
  damaged.resize(damaged.size() - 3);
  ASSERT_EQ(PutUserResource(kStyleSets, -id, damaged), 0);
  EXPECT_EQ(LoadStyleSet(sWORD(id)), nullptr);
  EXPECT_EQ(LoadStyleSet(4321), nullptr);
}

// --- samples --------------------------------------------------------------------------------------

TEST_F(FormWizardStore, BuiltInSamplesComeFirstThenTheUsersOfTheSameKind) {
  const sLONG builtIn = manager->CountSamples(1);
  ASSERT_GT(builtIn, 3);
  sLONG id = 0;
  VString name;
  ASSERT_TRUE(manager->GetSampleInfo(1, 1, id, name));
  EXPECT_EQ(id, 861);
  EXPECT_EQ(name.ToUTF8(), "Windows");
  const VString longName("A sample name of thirty-two char");
  ASSERT_EQ(longName.GetLength(), 32);
  ASSERT_TRUE(manager->AddIndexEntry(2, -7, VString("a list")));
  ASSERT_TRUE(manager->AddIndexEntry(1, -5, longName));
  EXPECT_EQ(manager->CountSamples(1), builtIn + 1);
  ASSERT_TRUE(manager->GetSampleInfo(1, builtIn + 1, id, name));
  EXPECT_EQ(id, -5);
  EXPECT_EQ(name.ToUTF8(), "A sample name of thirty-two cha");
  EXPECT_FALSE(manager->GetSampleInfo(1, builtIn + 2, id, name)) << "another kind's sample is not counted";
  // The index as stored: a count and 36-byte entries.
  std::vector<uBYTE> index;
  ASSERT_TRUE(GetUserResource(MakeOsType('F', 'G', 'S', '#'), kSampleIndexID, index));
  Bytes expected;
  expected.Word(2).Word(2).Word(-7).PString("a list", 32).Word(1).Word(-5).PString("A sample name of thirty-two cha", 32);
  EXPECT_EQ(index, expected.b);
  // A new store reads the stored index.
  manager = CreateSampleManager();
  ASSERT_TRUE(manager->GetSampleInfo(2, manager->CountSamples(2), id, name));
  EXPECT_EQ(id, -7);
}

TEST_F(FormWizardStore, LoadingASampleWritesItsIdAndAStaleUserEntryLeavesTheIndex) {
  VString name;
  bool builtIn = false;
  std::vector<uBYTE> record;
  ASSERT_TRUE(manager->LoadSample(1, 863, name, builtIn, record));
  EXPECT_TRUE(builtIn);
  EXPECT_EQ(name.ToUTF8(), "Simple");
  EXPECT_EQ(GetRecordWord(record, 8), 863);
  EXPECT_EQ(GetRecordWord(record, 2), 3) << "its decorator style";
  EXPECT_EQ(GetRecordWord(record, 4), 853) << "its style set";
  EXPECT_FALSE(manager->LoadSample(1, 4000, name, builtIn, record));
  EXPECT_FALSE(manager->LoadSample(9, 863, name, builtIn, record));
  // A user sample: its record under the id, listed by the index.
  std::vector<uBYTE> own = BuiltIn(kPageScreen, 863);
  SetRecordWord(own, 4, 852);  // a built-in style set stays when the sample goes
  ASSERT_EQ(PutUserResource(kPageScreen, 12, own), 0);
  ASSERT_TRUE(manager->AddIndexEntry(1, -12, VString("Mine")));
  ASSERT_TRUE(manager->LoadSample(1, -12, name, builtIn, record));
  EXPECT_FALSE(builtIn);
  EXPECT_EQ(name.ToUTF8(), "Mine");
  EXPECT_EQ(GetRecordWord(record, 8), -12);
  // Listed without a record: the entry goes.
  ASSERT_TRUE(manager->AddIndexEntry(1, -13, VString("Gone")));
  const sLONG count = manager->CountSamples(1);
  EXPECT_FALSE(manager->LoadSample(1, -13, name, builtIn, record));
  EXPECT_EQ(manager->CountSamples(1), count - 1);
  // The same with a store that has not read its index yet.
  ASSERT_TRUE(manager->AddIndexEntry(1, -16, VString("Gone too")));
  manager = CreateSampleManager();
  const sLONG listed = manager->CountSamples(1);
  manager = CreateSampleManager();
  EXPECT_FALSE(manager->LoadSample(1, -16, name, builtIn, record));
  EXPECT_EQ(manager->CountSamples(1), listed - 1);
  // A record nobody lists goes too.
  ASSERT_EQ(PutUserResource(kPageScreen, 14, own), 0);
  EXPECT_FALSE(manager->LoadSample(1, -14, name, builtIn, record));
  EXPECT_FALSE(GetUserResource(kPageScreen, 14, record));
  // Deleting a sample takes its own style set with it, never a built-in one.
  std::vector<uBYTE> withOwnSet = own;
  SetRecordWord(withOwnSet, 4, -3);
  ASSERT_EQ(PutUserResource(kStyleSets, 3, BuiltIn(kStyleSets, 851)), 0);
  ASSERT_EQ(PutUserResource(kPageScreen, 15, withOwnSet), 0);
  ASSERT_TRUE(manager->AddIndexEntry(1, -15, VString("Own set")));
  manager->DeleteSample(1, -15);
  EXPECT_FALSE(GetUserResource(kStyleSets, 3, record));
  EXPECT_FALSE(GetUserResource(kPageScreen, 15, record));
  manager->DeleteSample(1, -12);
  EXPECT_FALSE(GetUserResource(kPageScreen, 12, record));
  EXPECT_EQ(manager->CountSamples(1), count - 2);
  manager->DeleteSample(1, 863);  // built in: nothing
  EXPECT_TRUE(manager->LoadSample(1, 863, name, builtIn, record));
}

TEST_F(FormWizardStore, ScreenSizesAreOfferedLessTheWindowsChrome) {
  sWORD height = 0, width = 0;
  manager->GetScreenSize(2, height, width);  // 640 x 480
  EXPECT_EQ(width, 620);
  EXPECT_EQ(height, 480 - 40 - 24 - 8);
  for (sLONG outside : {0, 6, -1}) {
    manager->GetScreenSize(outside, height, width);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(sWORD(620), sWORD(408))) << outside;
  }
  manager->GetScreenSize(1, height, width);  // the full screen's 0 x 0 stays
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(sWORD(0), sWORD(0)));
  EXPECT_EQ(manager->FindScreenSize(408, 620), 2);
  EXPECT_EQ(manager->FindScreenSize(0, 780), 3) << "any height";
  EXPECT_EQ(manager->FindScreenSize(409, 620), 0);
  EXPECT_EQ(manager->FindScreenSize(0, 0), 1) << "compared as stored";
  sWORD w = 30, h = 100;
  ReduceToUsableSize(w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(sWORD(50), sWORD(50)));
  w = 0;
  h = 100;
  ReduceToUsableSize(w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(sWORD(0), sWORD(100)));
  EXPECT_EQ(manager->GetScreenSizeNames().size(), 5u);
  EXPECT_EQ(GetScreenSizeName(1020, 772).ToUTF8(), "1024 x 768");
  EXPECT_EQ(GetScreenSizeName(1020, 772, 5).ToUTF8(), "1024");
  VString other;
  GetIndexedStringOrRef(852, 29, other);
  EXPECT_EQ(GetScreenSizeName(1000, 1000).ToUTF8(), other.ToUTF8());
}

TEST_F(FormWizardStore, TheRememberedChoicesAreFourteenBytes) {
  WizardDefaults defaults;
  EXPECT_EQ(LoadWizardDefaults(defaults), -2);
  EXPECT_EQ(defaults.SampleOfKind(1), 863);
  EXPECT_EQ(defaults.SampleOfKind(2), 861);
  EXPECT_EQ(defaults.currentKind, 1);
  defaults.words[1] = -4;
  defaults.words[4] = 862;
  ASSERT_EQ(SaveWizardDefaults(defaults), 0);
  std::vector<uBYTE> stored;
  ASSERT_TRUE(GetUserResource(MakeOsType('F', 'G', 'd', 'f'), kWizardDefaultsID, stored));
  EXPECT_EQ(stored, Bytes().Word(861).Word(-4).Word(861).Word(861).Word(862).Word(861).Word(861).b);
  WizardDefaults loaded;
  EXPECT_EQ(LoadWizardDefaults(loaded), 0);
  EXPECT_EQ(loaded.SampleOfKind(1), -4);
  EXPECT_EQ(loaded.SampleOfKind(4), 862);
  stored.resize(13);
  ASSERT_EQ(PutUserResource(MakeOsType('F', 'G', 'd', 'f'), kWizardDefaultsID, stored), 0);
  WizardDefaults kept;
  EXPECT_EQ(LoadWizardDefaults(kept), -3);
  EXPECT_EQ(kept.SampleOfKind(1), 863);
}

// Without a chain given, the dialog database's own, with the wizard's file found beside it.
TEST_F(FormWizardStore, TheBuiltInRecordsAreFoundBesideTheDialogDatabase) {
  SetBuiltInResources(nullptr);
  EXPECT_EQ(GetBuiltInResources(), nullptr) << "no dialog database";
  VRefPtr<VQzDatabase_dialQz> dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
  ASSERT_TRUE(dialogs) << "the build makes it";
  EXPECT_EQ(WizardResourceFileOf(QZ_BINARY_DIR "/bin/dialQz.QZB"), QZ_BINARY_DIR "/bin/dialQz.RSR");
  SetDialogDatabase(dialogs.Get());
  ASSERT_TRUE(GetBuiltInResources());
  EXPECT_EQ(GetBuiltInResources(), dialogs->GetResourceChain());
  std::unique_ptr<AButtonFamily> regular(NewButtonFamily(852));
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->GetName().ToUTF8(), "Regular");
  EXPECT_EQ(GetBuiltInResources()->CountStores(), 1) << "added once";
  SetDialogDatabase(nullptr);
}
