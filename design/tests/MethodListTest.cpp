// The project method list's stored forms (the current block, the previous generation's records,
// the other byte order) and the method paths that name code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design/VMethodList.h"
#include "design/VMethodPath.h"

using namespace nexa;

namespace {

// A legacy 44-byte record: name, 16-bit id, flags, -1, owner, access.
std::vector<uBYTE> LegacyRecord(const std::string& name, sWORD id, uBYTE flags, sWORD owner = 0, sWORD access = 0) {
  std::vector<uBYTE> r(44, 0);
  r[0] = uBYTE(name.size());
  std::copy(name.begin(), name.begin() + long(std::min<size_t>(name.size(), 31)), r.begin() + 1);
  auto put16 = [&](size_t at, sWORD v) {
    r[at] = uBYTE(uWORD(v));
    r[at + 1] = uBYTE(uWORD(v) >> 8);
  };
  put16(32, id);
  r[34] = flags;
  put16(36, -1);
  put16(38, owner);
  put16(40, access);
  return r;
}

sLONG Read32(const uBYTE* p) { return sLONG(uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24); }

}  // namespace

TEST(MethodListBlocks, TheEmptyListIs84BytesAndABadMarkerOrCountIsRefused) {
  const std::vector<uBYTE> empty = VMethodList::NewEmptyBlock();
  ASSERT_EQ(empty.size(), 84u);
  EXPECT_EQ(empty[0], 0xFF);
  EXPECT_EQ(empty[1], 0xFF);
  EXPECT_EQ(Read32(empty.data() + 4), 0);
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(empty));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->CountMethods(), 0);
  std::vector<uBYTE> marker0 = empty;
  marker0[0] = marker0[1] = 0;
  EXPECT_EQ(VMethodList::FromBlock(marker0), nullptr);
  std::vector<uBYTE> tooMany = empty;
  tooMany[4] = 2;  // two records in room for one
  EXPECT_EQ(VMethodList::FromBlock(tooMany), nullptr);
}

TEST(MethodListBlocks, ANameOf32CharactersIsStoredAsItsFirst31) {
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
  const std::string name(32, 'm');
  ASSERT_TRUE(list->AddMethod(7, VString((name.substr(0, 30) + "XY").c_str())));
  const uBYTE* record = list->GetRecordAt(1);
  EXPECT_EQ(record[0], 31);
  VString stored;
  EXPECT_TRUE(list->GetMethodNameById(7, stored));
  EXPECT_EQ(stored.ToUTF8(), name.substr(0, 30) + "X");
}

TEST(MethodListBlocks, NamesTheLegacySetLacksAreKeptWholeAndLegacyNamesStoredAsBefore) {
  struct Case {
    const char* name;
    std::vector<uBYTE> field;  // the length byte and the name's bytes
    std::vector<uBYTE> tail;   // bytes 56.. of the record
    const char* readBack;
  } cases[] = {
      {"Compute", {7, 'C', 'o', 'm', 'p', 'u', 't', 'e'}, {}, "Compute"},
      {"Café", {4, 'C', 'a', 'f', 0x8E}, {}, "Café"},
      {"Mesure_Čas", {0x80 | 11, 'M', 'e', 's', 'u', 'r', 'e', '_', 0xC4, 0x8C, 'a', 's'}, {}, "Mesure_Čas"},
      // 33 two-byte letters: 31 of them, cut at 51 bytes on a whole letter.
      {"ДДДДДДДДДДДДДДДДДДДДДДДДДДДДДДДДД", {}, {}, "ДДДДДДДДДДДДДДДДДДДДДДДДД"},
      // Past 31 characters the name is cut first: 30 letters and one Č, whose second byte is
      // the tail's first.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaČČ", {}, {0x8C, 0}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaČ"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VMethodList> list(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
    ASSERT_TRUE(list->AddMethod(5, VString(c.name)));
    const uBYTE* record = list->GetRecordAt(1);
    if (!c.field.empty()) {
      EXPECT_EQ(std::vector<uBYTE>(record, record + c.field.size()), c.field) << c.name;
    }
    if (!c.tail.empty()) {
      EXPECT_EQ(std::vector<uBYTE>(record + 56, record + 56 + c.tail.size()), c.tail) << c.name;
    }
    VString stored;
    ASSERT_TRUE(list->GetMethodNameById(5, stored));
    EXPECT_EQ(stored.ToUTF8(), c.readBack) << c.name;
    EXPECT_EQ(list->FindIdByName(VString(c.readBack)), 5) << c.name;
    // Changing the other fields keeps the whole name.
    uBYTE other[kMethodRecordSize] = {};
    other[kMethodRecordShared] = 1;
    ASSERT_TRUE(list->SetMethodRecord(5, other));
    ASSERT_TRUE(list->GetMethodNameById(5, stored));
    EXPECT_EQ(stored.ToUTF8(), c.readBack) << c.name;
    EXPECT_EQ(list->GetRecordAt(1)[kMethodRecordShared], 1);
  }
  // A name in UTF-8 renamed to a legacy one leaves no byte of it in the tail.
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
  ASSERT_TRUE(list->AddMethod(6, VString("ДДДДДДДДДДДДДДДДДДДДДДДДДДДДДДД")));
  ASSERT_TRUE(list->RenameMethod(6, VString("Plain")));
  EXPECT_EQ(std::vector<uBYTE>(list->GetRecordAt(1) + 56, list->GetRecordAt(1) + 76), std::vector<uBYTE>(20, 0));
  // A list stored before holds legacy bytes, a length byte of 31 at most: read as it always was.
  std::vector<uBYTE> stored = VMethodList::NewEmptyBlock();
  const uBYTE field[] = {6, 'R', 0x8E, 's', 'u', 'm', 0x8E};
  std::copy(std::begin(field), std::end(field), stored.begin() + 8);
  stored[8 + 32] = 9;
  stored[4] = 1;
  std::unique_ptr<VMethodList> old(VMethodList::FromBlock(stored));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->FindIdByName(VString("Résumé")), 9);
}

TEST(MethodListBlocks, ALegacyListKeepsTheTrashedBitFromVersion15AndTheSharedBitAbove) {
  std::vector<uBYTE> legacy;
  // invisible, SOAP, not on the web, trashed, bit 5, shared; owner and access negative.
  for (const auto& r : {LegacyRecord("(Old)", 12, 0x01 | 0x02 | 0x08 | 0x10 | 0x20 | 0x40, -3, 4),
                        LegacyRecord(std::string(40, 'n'), -2, 0x04)})
    legacy.insert(legacy.end(), r.begin(), r.end());
  struct Case {
    sLONG version;
    uBYTE trashed, byte49, shared;
  } cases[] = {{14, 0, 0, 0}, {15, 1, 0, 0}, {16, 1, 1, 1}};
  for (const Case& c : cases) {
    std::vector<uBYTE> block = legacy;
    ASSERT_TRUE(ConvertLegacyMethodList(block, c.version));
    ASSERT_EQ(block.size(), 8u + 2 * 76u) << c.version;
    std::unique_ptr<VMethodList> list(VMethodList::FromBlock(block));
    ASSERT_TRUE(list) << c.version;
    const uBYTE* first = list->GetRecordAt(1);
    EXPECT_EQ(first[kMethodRecordTrashed], c.trashed) << c.version;
    EXPECT_EQ(first[49], c.byte49) << c.version;
    EXPECT_EQ(first[kMethodRecordShared], c.shared) << c.version;
    EXPECT_EQ(first[kMethodRecordInvisible], 1);
    EXPECT_EQ(first[kMethodRecordPublishedSOAP], 1);
    EXPECT_EQ(first[kMethodRecordPublishedWeb], 0) << "bit 3 says not on the web";
    EXPECT_EQ(Read32(first + kMethodRecordCodeID), 12);
    EXPECT_EQ(Read32(first + kMethodRecordOwner), -3);
    EXPECT_EQ(Read32(first + kMethodRecordAccess), 4);
    const uBYTE* second = list->GetRecordAt(2);
    EXPECT_EQ(second[0], 31) << "a length past 31 is cut";
    EXPECT_EQ(Read32(second + kMethodRecordCodeID), -2);
    EXPECT_EQ(second[kMethodRecordPublishedWSDL], 1);
    EXPECT_EQ(second[kMethodRecordPublishedWeb], 1);
  }
  // A name in UTF-8 as this program writes it is kept; a length byte damaged the same way is
  // cut as it always was.
  std::vector<uBYTE> marked = LegacyRecord("Mesure_\xC4\x8C" "as", 7, 0);
  marked[0] = 0x80 | 11;
  std::vector<uBYTE> damaged = LegacyRecord(std::string(40, 'x'), 8, 0);
  damaged[0] = 0x85;
  damaged[2] = 0xC4;  // a lead byte followed by no trailing one
  marked.insert(marked.end(), damaged.begin(), damaged.end());
  ASSERT_TRUE(ConvertLegacyMethodList(marked, 15));
  std::unique_ptr<VMethodList> converted(VMethodList::FromBlock(marked));
  ASSERT_TRUE(converted);
  VString name;
  ASSERT_TRUE(converted->GetMethodNameById(7, name));
  EXPECT_EQ(name.ToUTF8(), "Mesure_Čas");
  EXPECT_EQ(converted->GetRecordAt(2)[0], 31);
  // No records: the empty list.
  std::vector<uBYTE> none;
  ASSERT_TRUE(ConvertLegacyMethodList(none, 15));
  EXPECT_EQ(none, VMethodList::NewEmptyBlock());
}

TEST(MethodListBlocks, TheOtherByteOrderSwapsTheHeaderAndTheNumericFieldsOnly) {
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
  ASSERT_TRUE(list->AddMethod(0x01020304, VString("Compute")));
  ASSERT_TRUE(list->SetRestExposure(0x01020304, 3, 0x0506));
  std::vector<uBYTE> native = list->GetBlock();
  std::vector<uBYTE> foreign = native;
  ASSERT_TRUE(SwapMethodListHandle(foreign, false));
  EXPECT_EQ(std::vector<uBYTE>(foreign.begin() + 4, foreign.begin() + 8), (std::vector<uBYTE>{0, 0, 0, 1}));
  const size_t record = 8;
  EXPECT_EQ(std::vector<uBYTE>(foreign.begin() + record + 32, foreign.begin() + record + 36),
            (std::vector<uBYTE>{1, 2, 3, 4}));
  EXPECT_EQ(foreign[record + 54], 0x05);
  EXPECT_EQ(foreign[record + 53], 3) << "bytes stay";
  EXPECT_EQ(foreign[record + 1], 'C');
  ASSERT_TRUE(SwapMethodListHandle(foreign, true));
  EXPECT_EQ(foreign, native);
  // A count the block cannot hold is not swapped at all.
  std::vector<uBYTE> bad = native;
  bad[4] = 9;
  const std::vector<uBYTE> before = bad;
  EXPECT_FALSE(SwapMethodListHandle(bad, false));
  EXPECT_EQ(bad, before);
}

TEST(MethodListBlocks, TheIconFollowsPublicationThenUse) {
  uBYTE record[kMethodRecordSize] = {};
  EXPECT_EQ(GetMethodIconId(record, true), 602);
  EXPECT_EQ(GetMethodIconId(record, false), 618);
  record[kMethodRecordPublishedWeb] = 1;
  EXPECT_EQ(GetMethodIconId(record, false), 612);
  record[kMethodRecordPublishedSOAP] = 1;
  EXPECT_EQ(GetMethodIconId(record, true), 611);
  record[kMethodRecordPublishedWSDL] = 1;
  EXPECT_EQ(GetMethodIconId(record, true), 613);
}

TEST(MethodListBlocks, AListOfTheResourceChainIsNeitherStoredNorChanged) {
  std::vector<uBYTE> legacy = LegacyRecord("Dialog_method", 3, 0);
  std::unique_ptr<VMethodList> list(VMethodList::FromLegacyBlock(legacy));
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->IsEditable());
  EXPECT_EQ(list->FindIdByName(VString("Dialog_method")), 3);
  EXPECT_FALSE(list->RenameMethod(3, VString("Other")));
  EXPECT_EQ(list->LockList(nullptr), nullptr);
}

TEST(MethodListBlocks, LookupsByPositionNameSharingCompilerNamesAndServerExecution) {
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
  ASSERT_TRUE(list->AddMethod(10, VString("Compiler_Web")));
  ASSERT_TRUE(list->AddMethod(11, VString("Shared one"), true));
  ASSERT_TRUE(list->AddMethod(12, VString("compiler_main")));
  ASSERT_TRUE(list->AddMethod(13, VString("Shared two"), true));
  ASSERT_TRUE(list->AddMethod(14, VString("CompilerX")));
  ASSERT_TRUE(list->SetExecutedOnServer(12, true));
  ASSERT_TRUE(list->SetExecutedOnServer(14, true));
  EXPECT_EQ(list->FindIndexByName(VString("SHARED ONE")), 2);
  EXPECT_EQ(list->FindIndexByName(VString("Nobody")), 0);
  VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfoAt(4, nullptr));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetIdentifier(), 13);
  EXPECT_EQ(list->RetainMethodInfoAt(6, nullptr), nullptr);
  EXPECT_EQ(list->RetainMethodInfoAt(0, nullptr), nullptr);
  std::vector<sLONG> shared;
  for (sLONG position = 1;; ++position) {
    VRefPtr<VMethodInfo> next = VRefPtr<VMethodInfo>::Adopt(list->RetainNextSharedMethodInfo(position, nullptr));
    if (!next) break;
    shared.push_back(position);
  }
  EXPECT_EQ(shared, (std::vector<sLONG>{2, 4}));
  for (sLONG position : {1, 3, 5}) {
    VRefPtr<VMethodInfo> compiler = VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfoAt(position, nullptr));
    EXPECT_TRUE(compiler->IsCompilerMethod()) << position << ": \"Compiler\" begins the name, in any case";
  }
  EXPECT_FALSE(info->IsCompilerMethod());
  std::vector<sLONG> ids;
  list->CollectCompilerMethods(ids);
  EXPECT_EQ(ids, (std::vector<sLONG>{10, 12})) << "\"Compiler_@\", not \"CompilerX\"";
  list->CollectExecutedOnServerMethods(ids);
  EXPECT_EQ(ids, (std::vector<sLONG>{12, 14}));
}

TEST(MethodPaths, EscapedNamesRoundTripAndAnIncompletePathPrintsBackAsGiven) {
  struct Case {
    const char* text;
    sLONG kind;
    const char* name;
    const char* object;
  } cases[] = {
      {"[projectForm]/In%2FOut/{formMethod}", VMethodPath::kProjectForm, "In/Out", ""},
      {"[projectForm]/In%2FOut/b%25OK", VMethodPath::kProjectForm, "In/Out", "b%OK"},
      {"[tableForm]/Item/Input", VMethodPath::kNone, "", ""},
      {"[tableForm]/Item/Input/{formMethod}", VMethodPath::kTableForm, "Input", ""},
      {"Compute", VMethodPath::kProjectMethod, "Compute", ""},
  };
  for (const Case& c : cases) {
    VMethodPath path{VString(c.text)};
    EXPECT_EQ(path.GetKind(), c.kind) << c.text;
    EXPECT_EQ(path.GetName().ToUTF8(), c.name) << c.text;
    EXPECT_EQ(path.GetObjectName().ToUTF8(), c.object) << c.text;
    VString back;
    path.ToText(back);
    EXPECT_EQ(back.ToUTF8(), c.text);
  }
  VMethodPath made;
  made.SetProjectForm(VString("In/Out"));
  VString text;
  made.ToText(text);
  EXPECT_EQ(text.ToUTF8(), "[projectForm]/In%2FOut/{formMethod}");
}
