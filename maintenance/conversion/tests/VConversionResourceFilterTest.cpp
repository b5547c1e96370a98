#include <gtest/gtest.h>

#include <cstring>

#include "database/tests/OpenTestSupport.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"

namespace {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

Bytes Stored(std::initializer_list<sLONG> words) {
  Bytes b;
  for (sLONG w : words) b.insert(b.end(), {uBYTE(w >> 8), uBYTE(w)});
  return b;
}
Bytes StoredLong(sLONG v) { return {uBYTE(v >> 24), uBYTE(v >> 16), uBYTE(v >> 8), uBYTE(v)}; }
Bytes MachineLongs(std::initializer_list<sLONG> values) {
  Bytes b(values.size() * 4);
  size_t at = 0;
  for (sLONG v : values) std::memcpy(&b[at], &v, 4), at += 4;
  return b;
}

struct Outcome {
  bool copied;
  Bytes data;
};

Outcome Filter(VConversionResourceFilter& filter, const char (&type)[5], sLONG id, Bytes data) {
  OsType out = FourCharCode(type);
  bool goOn = false;
  const bool copied = filter.FilterResource(FourCharCode(type), id, false, data, out, goOn);
  EXPECT_TRUE(goOn) << type;
  EXPECT_EQ(out, FourCharCode(type));
  return {copied, data};
}

TEST(LegacyResourceFilter, EachResourceIsDroppedRebuiltOrTurnedIntoTheMachinesOrder) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  VConversionResourceFilter filter(15, nullptr, nullptr);
  struct Case {
    const char* what;
    char type[5];
    sLONG id;
    Bytes in;
    bool copied;
    Bytes out;
  } cases[] = {
      {"character set renumbered", "cset", -1, StoredLong(12), true, MachineLongs({1014})},
      {"unknown character set", "cset", -1, StoredLong(40), true, MachineLongs({7})},
      {"character set of the other server", "cset", -2, StoredLong(12), true, MachineLongs({12})},
      {"database methods widened", "DBPR", 0, Stored({3, -1, 7, 8, 9}), true,
       MachineLongs({3, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"cache kept in the settings", "mem!", -2, StoredLong(1), false, {}},
      {"definitions kept in the catalog", "FIQZ", 130, Stored({0}), false, {}},
      {"per-table setting", "Fi01", 1, Stored({1}), false, {}},
      {"list setting of 14 bytes", "lxyz", 1, Bytes(14, 0), false, {}},
      {"list setting of another size", "lxyz", 2, Bytes(3, 1), true, Bytes(3, 1)},
      {"a string list", "STR#", 5, {0, 1, 1, 'a'}, true, {0, 1, 1, 'a'}},
      {"the first number only", "dusr", -1, StoredLong(2), true, MachineLongs({2})},
      {"method code without its conversion", "CCQZ", 3, Bytes(12, 0), false, {}},
      {"menus without their conversion", "MENQ", 1, Bytes(30, 0), false, {}},
  };
  for (Case& c : cases) {
    OsType out = FourCharCode(c.type);
    bool goOn = false;
    Bytes data = c.in;
    EXPECT_EQ(filter.FilterResource(FourCharCode(c.type), c.id, false, data, out, goOn), c.copied) << c.what;
    EXPECT_TRUE(goOn) << c.what;
    if (c.copied) {
      EXPECT_EQ(data, c.out) << c.what;
    }
  }
  ASSERT_EQ(filter.GetNotConverted().size(), 2u);
  EXPECT_EQ(filter.GetNotConverted()[0], std::make_pair(FourCharCode("CCQZ"), sLONG(3)));
  // A resource the copy marks to skip is only counted.
  Bytes data = StoredLong(1);
  OsType out = FourCharCode("dusr");
  bool goOn = false;
  EXPECT_FALSE(filter.FilterResource(out, -1, true, data, out, goOn));
  EXPECT_EQ(filter.CountSkipped(), 1);
}

TEST(LegacyResourceFilter, RenumbersEveryCharacterSet) {
  const sLONG expected[] = {1005, 1000, 1002, 1003, 7, 7, 103, 105, 111, 107, 113, 1013, 1014, 7};
  for (sLONG code = 0; code <= 13; ++code) EXPECT_EQ(RenumberLegacyCharacterSet(code), expected[code]) << code;
  EXPECT_EQ(RenumberLegacyCharacterSet(-1), 7);
}

// A store of the platform's own format in a fresh file.
VRefPtr<CPseudoResFile> NewStore(const std::string& path) {
  CPseudoResFile::CreateFile(path, true);
  auto store = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false));
  EXPECT_EQ(store->Open(false, false), 0);
  return store;
}

// What the filter collects is written after the copy: the forms still in the old layout and the
// web hosts of the remembered web folders and home pages.
TEST(LegacyResourceFilter, WritesTheFormListAndTheWebHostsAfterTheCopy) {
  VConversionResourceFilter filter(15, nullptr, nullptr);
  EXPECT_TRUE(Filter(filter, "FOQZ", 4, {'F', 'O', 'R', 'M', 0, 0}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 5, {'M', 'R', 'O', 'F', 0, 0}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 6, {0, 1, 2, 3}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 9, {}).copied);
  EXPECT_FALSE(Filter(filter, "path", -1, {3, 'W', 'e', 'b'}).copied);
  EXPECT_EQ(filter.GetPreviousFormatForms(), (std::vector<sLONG>{6, 9}));

  open_test::TempDir dir;
  auto store = NewStore(dir.File("store.rsr"));
  filter.WriteFormList(*store);
  Bytes forms;
  ASSERT_EQ(store->GetResource(kResType_FormsToConvert, 1, forms), 0);
  EXPECT_EQ(forms, MachineLongs({6, 9}));
  filter.WriteWebHosts(*store);
  EXPECT_FALSE(store->HasResource(FourCharCode("vhos"), 101));
  Bytes host;
  ASSERT_EQ(store->GetResource(FourCharCode("vhos"), 1, host), 0);
  VConstPtrStream stream(host.data(), host.size());
  ASSERT_EQ(stream.OpenReading(), VE_OK);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  ASSERT_EQ(bag->ReadFromStream(&stream), VE_OK);
  const VValueBag* element = bag->GetElement(VString("WebVirtualHost"));
  ASSERT_TRUE(element);
  VString folder, page("x"), name;
  EXPECT_TRUE(element->GetString(VString("WebFolder"), folder));
  EXPECT_EQ(folder.ToUTF8(), "Web");
  element->GetString(VString("IndexFile"), page);
  EXPECT_TRUE(page.IsEmpty());
  element->GetString(VString("DisplayName"), name);
  EXPECT_EQ(name.ToUTF8(), "Default");

  // Without either, nothing is written.
  VConversionResourceFilter none(15, nullptr, nullptr);
  auto empty = NewStore(dir.File("empty.rsr"));
  none.WriteFormList(*empty);
  none.WriteWebHosts(*empty);
  EXPECT_EQ(empty->CountTypes(), 0);
}

}  // namespace
