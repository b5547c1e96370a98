#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "database/tests/OpenTestSupport.h"
#include "design/LayoutObject.h"
#include "design/VMethodList.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "language/interpreter/VQzTokens.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "maintenance/conversion/VDatabaseSettingsConversion.h"
#include "maintenance/conversion/tests/PreviousFormList.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"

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

// A length-prefixed name in a field of that size.
Bytes Name(const char* text, size_t size) {
  Bytes field(size, 0);
  field[0] = uBYTE(std::strlen(text));
  std::memcpy(&field[1], text, field[0]);
  return field;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes MachineWords(std::initializer_list<sLONG> values) {
  Bytes b;
  for (sLONG v : values) {
    const sWORD w = sWORD(v);
    b.resize(b.size() + 2);
    std::memcpy(&b[b.size() - 2], &w, 2);
  }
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
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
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
      {"a picture index that does not hold together", "PIC#", 128, Bytes(30, 0), false, {}},
      {"the picture index in the machine's order", "PIC#", 128, Join({Stored({1}), Name("Logo", 32), Stored({300})}), true,
       Join({MachineWords({1}), Name("Logo", 32), MachineWords({300})})},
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
  ASSERT_EQ(filter.GetNotConverted().size(), 1u);
  EXPECT_EQ(filter.GetNotConverted()[0], std::make_pair(FourCharCode("PIC#"), sLONG(128)));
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

// A method of one line as the previous format stored it (big-endian): a long integer constant
// whose flag is clear, a real constant whose flag is set, the end of the line.
Bytes StoredMethod(sLONG lineCount = -1) {
  Bytes tokens{2, 0, 9, 0, 0, 0, 0x04, 0xD2};
  const Bytes real{2, 0, 1, 1, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, 0, 0};
  tokens.insert(tokens.end(), real.begin(), real.end());
  Bytes blob = Stored({0x5645, 0x5253, 0x494F, 12, lineCount});
  const Bytes header = Stored({0, sLONG(tokens.size()), 0, 0, 0x5645, 0x5253, 0x494F, 12});
  const Bytes size = Stored({sLONG(header.size() + tokens.size() + 2)});
  for (const Bytes* part : std::initializer_list<const Bytes*>{&size, &header, &tokens}) blob.insert(blob.end(), part->begin(), part->end());
  blob.insert(blob.end(), {8, 0});
  return blob;
}

// Method code comes in the machine's order under the type this program reads it by, each constant
// flagged as it reads them; code that does not hold together is left out and listed.
TEST(LegacyResourceFilter, MethodCodeTakesTheMachinesOrder) {
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes data = StoredMethod();
  OsType out = FourCharCode("CCQZ");
  bool goOn = false;
  ASSERT_TRUE(filter.FilterResource(out, 7, false, data, out, goOn));
  EXPECT_TRUE(goOn);
  EXPECT_EQ(out, kResType_MethodCode);
  const Bytes expected{0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0, 0xFF, 0xFF,
                       40, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0,
                       2, 0, 9, 1, 0xD2, 0x04, 0, 0,
                       2, 0, 1, 0, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, 0, 0, 8, 0};
  EXPECT_EQ(data, expected);
  sWORD result = -1;
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(data.data(), data.size(), &result));
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->CountLines(), 1);

  Bytes cut = StoredMethod();
  cut.resize(cut.size() - 6);
  for (Bytes broken : {Bytes(9, 0), StoredMethod(-3), cut}) {
    out = FourCharCode("CCQZ");
    EXPECT_FALSE(filter.FilterResource(out, 8, false, broken, out, goOn));
    EXPECT_TRUE(goOn);
  }
  ASSERT_EQ(filter.GetNotConverted().size(), 3u);
  EXPECT_EQ(filter.GetNotConverted()[0], std::make_pair(FourCharCode("CCQZ"), sLONG(8)));
}

// The records the program reads in the machine's order, as the previous format stored them: each
// swapping rule turns its numbers and leaves its names and flags.
TEST(LegacySwapTemplates, EachRecordTakesTheMachinesOrder) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  struct Case {
    const char* what;
    char type[5];
    Bytes stored, machine;
  } cases[] = {
      {"method list records", "TPQZ",
       Join({Name("Figures", 32), Stored({3}), {0x08, 0x01}, Stored({-1, 2, 5, 7}), Name("Start", 32), Stored({4}),
             {0, 0}, Stored({0, 0, 0, 0})}),
       Join({Name("Figures", 32), MachineWords({3}), {0x08, 0x01}, MachineWords({-1, 2, 5, 7}), Name("Start", 32),
             MachineWords({4}), {0, 0}, MachineWords({0, 0, 0, 0})})},
      {"help tip names", "LiHe", Join({Name("Hint", 16), Stored({300}), Name("More", 16), Stored({-2})}),
       Join({Name("Hint", 16), MachineWords({300}), Name("More", 16), MachineWords({-2})})},
      {"screen sizes", "SCD#", Join({Stored({2}), Name("Small", 64), Stored({480, 640}), Name("Large", 64), Stored({768, 1024})}),
       Join({MachineWords({2}), Name("Small", 64), MachineWords({480, 640}), Name("Large", 64), MachineWords({768, 1024})})},
      {"the wizard's sample index", "FGS#", Join({Stored({1}), Stored({2, -129}), Name("Invoice", 32)}),
       Join({MachineWords({1}), MachineWords({2, -129}), Name("Invoice", 32)})},
  };
  for (Case& c : cases) {
    Bytes data = c.stored;
    EXPECT_TRUE(SwapResourceByType(1, FourCharCode(c.type), sLONG(data.size()), data.data())) << c.what;
    EXPECT_EQ(data, c.machine) << c.what;
    // Written back, each is as it was stored.
    EXPECT_TRUE(SwapResourceByType(0, FourCharCode(c.type), sLONG(data.size()), data.data())) << c.what;
    EXPECT_EQ(data, c.stored) << c.what;
  }
  // A count beyond the record's entries stops at its end.
  Bytes shortIndex = Join({Stored({3}), Stored({2, -129}), Name("Invoice", 32)});
  EXPECT_TRUE(SwapResourceByType(1, FourCharCode("FGS#"), sLONG(shortIndex.size()), shortIndex.data()));
  EXPECT_EQ(shortIndex, Join({MachineWords({3}), MachineWords({2, -129}), Name("Invoice", 32)}));
}

// A form layout of object records in either byte order: two pages, the first a rectangle and a
// text, the second a group of a variable (its format, help tip and entry attributes) followed by
// a field and a picture.
Bytes RecordLayout(bool machine) {
  Bytes b;
  auto byte = [&](uBYTE v) { b.push_back(v); };
  auto word = [&](sLONG v) {
    const uBYTE high = uBYTE(uWORD(v) >> 8), low = uBYTE(v);
    machine ? (byte(low), byte(high)) : (byte(high), byte(low));
  };
  auto bytes = [&](std::initializer_list<uBYTE> v) { b.insert(b.end(), v); };
  auto fill = [&](size_t n, uBYTE v) { b.insert(b.end(), n, v); };
  auto bounds = [&](sLONG top, sLONG left) { word(top), word(left), word(top + 20), word(left + 100); };
  bytes({13, 0}), word(2);
  bytes({2, 0}), bounds(5, 6), word(1), word(0), bytes({1, 0}), fill(16, 0xFF), word(3), word(4);
  bytes({5, 0}), bounds(30, 6), fill(8, 0), bytes({1, 0}), word(3), word(10), word(0), word(0), word(0), word(2);
  bytes({'a', 'b'});
  bytes({0, 0});
  bytes({18, 0}), bounds(5, 5);
  bytes({9, 0}), bounds(10, 10), byte(3), bytes({'v', 'a', 'r'}), fill(8, 0), word(4), bytes({0, 0}), word(12);
  bytes({0, 0}), word(1000), word(1000), bytes({0, 0}), word(0), bytes({0, 0, 0, 0}), word(0);
  bytes({2, '#', '#', 0}), word(-2), word(7), word(1);
  word(5), word(0), word(-1), word(0), word(-1), fill(58, 0), bytes({2, '&', '9', 0});
  bytes({0, 0});
  bytes({1, 0}), bounds(40, 10), bytes({0, 0}), word(4), word(12), word(1), bytes({0, 1, 0, 0, 0, 0}), word(1000);
  word(1000), word(0), bytes({3, '#', '#', '#'}), word(0);
  bytes({10, 0}), bounds(60, 10);
  b.insert(b.end(), {0, 0, 0, 4}), machine ? (void)std::reverse(b.end() - 4, b.end()) : (void)0;
  bytes({0, 4, 0x11, 0x01});
  bytes({0, 0});
  return b;
}

// Forms of object records come in the machine's order, which this program reads them in; their
// ids are listed for the form upgrade. One whose records do not hold together is kept as stored.
TEST(LegacyResourceFilter, FormsOfObjectRecordsTakeTheMachinesOrder) {
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  const Outcome layout = Filter(filter, "FOQZ", 7, RecordLayout(false));
  ASSERT_TRUE(layout.copied);
  EXPECT_EQ(layout.data, RecordLayout(true));
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  EXPECT_EQ(document->LoadFromBytes(layout.data, -1), 0);
  EXPECT_EQ(document->CountPages(), 2);
  EXPECT_EQ(document->CountObjects(1), 2);
  LayoutObject* text = document->GetPageFirstObject(1)->next;
  EXPECT_EQ(static_cast<TextObject*>(text)->labelText.ToUTF8(), "ab");
  EXPECT_EQ(text->bounds, (LegacyRect{30, 6, 50, 106}));
  document->Release();

  Bytes cut = RecordLayout(false);
  cut.resize(cut.size() - 4);  // the picture runs past the end
  const Outcome stored = Filter(filter, "FOQZ", 8, cut);
  EXPECT_TRUE(stored.copied);
  EXPECT_EQ(stored.data, cut);
  EXPECT_EQ(filter.GetPreviousFormatForms(), (std::vector<sLONG>{7, 8}));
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
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  EXPECT_TRUE(Filter(filter, "FOQZ", 4, {'F', 'O', 'R', 'M', 0, 0}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 5, {'M', 'R', 'O', 'F', 0, 0}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 6, {0, 1, 2, 3}).copied);
  EXPECT_TRUE(Filter(filter, "FOQZ", 9, {}).copied);
  EXPECT_FALSE(Filter(filter, "path", -1, {3, 'W', 'e', 'b'}).copied);
  EXPECT_FALSE(Filter(filter, "path", -101, {7, 'C', ':', '\\', 'S', 'i', 't', 'e'}).copied);
  EXPECT_EQ(filter.GetPreviousFormatForms(), (std::vector<sLONG>{6, 9}));

  open_test::TempDir dir;
  auto store = NewStore(dir.File("store.rsr"));
  filter.WriteFormList(*store);
  Bytes forms;
  ASSERT_EQ(store->GetResource(kResType_FormsToConvert, 1, forms), 0);
  EXPECT_EQ(forms, MachineLongs({6, 9}));
  filter.WriteWebHosts(*store);
  // The hosts become the web servers' settings: a folder without a backslash is made relative.
  auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
  ConvertWebHostSettings(*store, false, *settings);
  ConvertWebHostSettings(*store, true, *settings);
  for (const auto& [path, root] : {std::pair<const char*, const char*>{"web/standalone_server/configuration/hosts", "./Web/"},
                                   {"web/remote/configuration/hosts", "C:\\Site"}}) {
    const VValueBag* hosts = settings->GetSettings()->GetElementByPath(VString(path));
    ASSERT_TRUE(hosts) << path;
    const VValueBag* host = hosts->GetElement(VString("host"));
    ASSERT_TRUE(host) << path;
    VString text;
    host->GetString(VString("html_root"), text);
    EXPECT_EQ(text.ToUTF8(), root);
    host->GetString(VString("name"), text);
    EXPECT_EQ(text.ToUTF8(), "Default");
  }
  EXPECT_TRUE(store->HasResource(FourCharCode("vhos"), 101));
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
  VConversionResourceFilter none(nullptr, 15, nullptr, nullptr);
  auto empty = NewStore(dir.File("empty.rsr"));
  EXPECT_TRUE(none.WriteFormList(*empty));
  EXPECT_TRUE(none.WriteWebHosts(*empty));
  EXPECT_EQ(empty->CountTypes(), 0);
}

// A store that refuses one resource, as a full disk or a damaged file would.
class RefusingStore : public CPseudoResFile {
 public:
  RefusingStore(const std::string& path, OsType refused, sLONG refusedID)
      : CPseudoResFile(path, false), fRefused(refused), fRefusedID(refusedID) {}
  sWORD WriteResourceData(const void* data, sLONG length, OsType type, sLONG id, const VResourceInfo* info,
                          sLONG8* outStamp, bool flag) override {
    if (type == fRefused && id == fRefusedID) return -34;
    return CPseudoResFile::WriteResourceData(data, length, type, id, info, outStamp, flag);
  }

 private:
  OsType fRefused;
  sLONG fRefusedID;
};

// Every write after the copy says whether it went through, whichever write fails: the
// conversion relies on it to leave the old structure in place.
TEST(LegacyResourceFilter, AFailedWriteAfterTheCopyIsReported) {
  VConversionResourceFilter filter(nullptr, 14, nullptr, nullptr);
  EXPECT_TRUE(Filter(filter, "FOQZ", 6, {0, 1, 2, 3}).copied);
  EXPECT_FALSE(Filter(filter, "path", -1, {3, 'W', 'e', 'b'}).copied);
  EXPECT_FALSE(Filter(filter, "path", -101, {3, 'W', 'e', 'b'}).copied);
  auto own = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  own->SetReadOnly(false);
  const Bytes custom(80, 0);
  own->AddResource(FourCharCode("CUST"), 0, VString(), custom.data(), custom.size());

  open_test::TempDir dir;
  struct Case {
    OsType type;
    sLONG id;
  };
  const OsType hostType = FourCharCode("vhos"), keys = FourCharCode("KEYS"), cacheType = FourCharCode("mem!"),
               groups = FourCharCode("#GRP");
  // Refused: the first web host, the shortcut keys (not the last fork setting), a cache limit
  // (not the last), the form list, the empty group list.
  int n = 0;
  for (const Case& c : {Case{hostType, 1}, Case{keys, -1}, Case{cacheType, -5}, Case{kResType_FormsToConvert, 1},
                        Case{groups, 0}}) {
    const std::string path = dir.File("refusing" + std::to_string(++n) + ".rsr");
    CPseudoResFile::CreateFile(path, true);
    auto store = VRefPtr<RefusingStore>::Adopt(new RefusingStore(path, c.type, c.id));
    ASSERT_EQ(store->Open(false, false), 0);
    const bool hosts = filter.WriteWebHosts(*store);
    const bool forms = filter.WriteFormList(*store);
    const bool fork = filter.CopyLegacyForkSettings(*own, *store);
    const sWORD cache = NormaliseCacheResources(*store);
    EXPECT_EQ(hosts, c.type != hostType) << n;
    EXPECT_EQ(forms, c.type != kResType_FormsToConvert) << n;
    EXPECT_EQ(fork, c.type != keys && c.type != groups) << n;
    EXPECT_EQ(cache == 0, c.type != cacheType) << n;
  }
}

}  // namespace

#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "maintenance/conversion/wizard/VMenuConversion.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/VLegacyResourceFile.h"
#include "ui/VIdMenuManger.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

namespace {

// An old menu record: its title, then 86-byte items (text, method, flags, key, owner, group,
// standard action, tool bar icon).
struct OldMenuItem {
  std::string text, method;
  uWORD flags = 0x0100;
  char key = 0;
  sWORD action = 0;
  sLONG icon = 0;
};
Bytes OldMenu(const std::string& title, const std::vector<OldMenuItem>& items) {
  Bytes b(24 + 86 * items.size(), 0);
  b[1] = uBYTE(items.size());
  b[2] = uBYTE(title.size());
  std::copy(title.begin(), title.end(), b.begin() + 3);
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t at = 24 + 86 * i;
    const OldMenuItem& item = items[i];
    b[at] = uBYTE(item.text.size());
    std::copy(item.text.begin(), item.text.end(), b.begin() + long(at) + 1);
    b[at + 32] = uBYTE(item.method.size());
    std::copy(item.method.begin(), item.method.end(), b.begin() + long(at) + 33);
    b[at + 64] = uBYTE(item.flags >> 8), b[at + 65] = uBYTE(item.flags);
    b[at + 68] = uBYTE(item.key);
    b[at + 74] = uBYTE(item.action >> 8), b[at + 75] = uBYTE(item.action);
    const Bytes icon = StoredLong(item.icon);
    std::copy(icon.begin(), icon.end(), b.begin() + long(at) + 82);
  }
  return b;
}

VRefPtr<VTreeMenu> StoredMenu(CPseudoResContainer& store, OsType type, sLONG id) {
  Bytes bytes;
  VValueBag bag;
  if (store.GetResource(type, id, bytes) != 0 || !MenuBagFromBytes(bytes, bag)) return nullptr;
  auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
  menu->LoadFromBag(bag, true);
  return menu;
}

// Menus, bars and the bar list of a structure of major 13 become tree menus; its bars get the
// standard Edit menu as their second menu.
// The method list and the form list take the current layout; a list that cannot be read stops the
// copy; an empty one is left for the database to make.
TEST(LegacyResourceFilter, MethodAndFormListsComeAlong) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  InstallLegacyResourceConverters();
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  const Bytes methods = Join({Name("Figures", 32), Stored({3}), {0x08, 0}, Stored({-1, 2, 5, 0})});
  const Outcome list = Filter(filter, "TPQZ", 0, methods);
  ASSERT_TRUE(list.copied);
  std::unique_ptr<VMethodList> current(VMethodList::FromBlock(list.data));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->CountMethods(), 1);
  EXPECT_EQ(current->FindIdByName(VString("Figures")), 3);

  // A list of the previous layout takes the current one: every value it holds comes back where
  // the current layout keeps it.
  Bytes forms = Join({Stored({0, 2, 0, 1, 0, 0}), Name("Entry", 282), Name("Output", 282)});
  auto entry = [&](size_t k, size_t at) { return &forms[12 + 282 * k + at]; };
  *entry(0, 35) = 200, *entry(1, 35) = 201;  // form keys
  *entry(0, 39) = 5, *entry(0, 43) = 11, *entry(0, 63) = 4;
  for (size_t at = 0; at < 120; ++at) *entry(0, 92 + at) = uBYTE(at + 1);  // the print record
  *entry(0, 89) = 2, *entry(0, 67) = 77, *entry(0, 90) = 9, *entry(0, 91) = 3;
  *entry(0, 212) = 0xFF, *entry(0, 214) = 0xFF, *entry(0, 220) = 1, *entry(0, 221) = 0xFF;
  *entry(1, 231) = 30, *entry(1, 235) = 40;
  for (size_t at = 236; at < 282; at += 2) *entry(1, at + 1) = uBYTE(at);  // the geometry block
  const Bytes previous = previous_form_list::FromCurrent(forms);
  ASSERT_EQ(previous.size(), 6u + 2 * 270);
  const Outcome converted = Filter(filter, "TFQZ", 130, previous);
  EXPECT_TRUE(converted.copied);
  EXPECT_EQ(converted.data, forms);
  Bytes none;
  OsType out = FourCharCode("TFQZ");
  bool goOn = false;
  EXPECT_FALSE(filter.FilterResource(out, 131, false, none, out, goOn));
  EXPECT_TRUE(goOn);
  Bytes broken = Join({Stored({3, 0, 1}), Bytes(270, 0)});  // three forms, room for one
  EXPECT_FALSE(filter.FilterResource(out, 132, false, broken, out, goOn));
  EXPECT_FALSE(goOn) << "a form list that cannot be read stops the copy";
}

TEST(LegacyResourceFilter, MenusAndBarsBecomeTreeMenus) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  auto old = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  old->SetReadOnly(false);
  const Bytes menu = OldMenu("File", {{":131,19", "", 0x0100, 0, 0, 0},
                                      {":131,25", "", 0x0100, 0, 0, 0},
                                      {":131,18", "", 0x0100, 0, 0, 0},
                                      {"Quit", "DoQuit", 0x0100 | 0x0080 | 0x0400 | 0x0001 | 0x0002, 'Q', -3, 5},
                                      {"-", "", 0x0200, 0, 0, 0}});
  old->AddResource(FourCharCode("MENQ"), 7, VString(), menu.data(), menu.size());
  const Bytes list = Stored({3, -1, 200, 201});
  old->AddResource(FourCharCode("LIBA"), 0, VString(), list.data(), list.size());
  Bytes bar = Stored({2, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0});
  old->AddResource(FourCharCode("BAQZ"), 201, VString("Main"), bar.data(), bar.size());
  Bytes other = Stored({1, 0, 1, 0, 0, 0, 7, 0, 0});
  old->AddResource(FourCharCode("BAQZ"), 200, VString(), other.data(), other.size());

  open_test::TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("Menus.QZB"));
  ASSERT_TRUE(base);
  auto store = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  InstallLegacyResourceConverters();
  VConversionResourceFilter filter(old.Get(), 13, nullptr, nullptr);
  ASSERT_TRUE(CopyLegacyResources(*old, filter, *store));

  VRefPtr<VTreeMenu> file = StoredMenu(*store, FourCharCode("MENQ"), 7);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetDistantId(), 7);
  ASSERT_EQ(file->GetItemCount(), 5);
  // Two strings were added to list 131 after its string 18 and one after string 24.
  EXPECT_EQ(file->GetMenuItemAt(1)->GetText().ToUTF8(), ":131,20");
  EXPECT_EQ(file->GetMenuItemAt(2)->GetText().ToUTF8(), ":131,27");
  EXPECT_EQ(file->GetMenuItemAt(3)->GetText().ToUTF8(), ":131,18");
  VTreeMenuItem* quit = file->GetMenuItemAt(4);
  EXPECT_EQ(quit->GetMethodName().ToUTF8(), "DoQuit");
  EXPECT_EQ(quit->GetStandardAction(), 0);  // negative actions of majors below 15
  EXPECT_EQ(quit->GetChecked(), 1);
  EXPECT_TRUE(quit->IsEnabled());
  EXPECT_TRUE(quit->GetStartNewProcess());
  EXPECT_EQ(quit->GetKeyString().ToUTF8(), "Q");
  EXPECT_EQ(quit->GetToolbarIconId(), 5);
  EXPECT_TRUE(file->GetMenuItemAt(5)->IsSeparator());

  Bytes newList;
  ASSERT_EQ(store->GetResource(FourCharCode("LIBA"), 0, newList), 0);
  EXPECT_EQ(MenuBarListData::Read(newList), (std::vector<sLONG>{200, 201}));

  filter.CompleteCopy(*store);
  VRefPtr<VTreeMenu> main = StoredMenu(*store, FourCharCode("BAQZ"), 201);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->GetIdProperty(), 3);  // the empty slot keeps its place
  EXPECT_EQ(main->GetResourceId(), 201);
  ASSERT_EQ(main->GetItemCount(), 3);
  EXPECT_EQ(main->GetMenuItemAt(1)->GetDistantChildrenId(), 7);
  EXPECT_EQ(main->GetMenuItemAt(2)->GetDistantChildrenId(), kAutomaticEditMenuID);
  VString name;
  Bytes ignored;
  store->GetResource(FourCharCode("BAQZ"), 201, ignored, &name);
  EXPECT_EQ(name.ToUTF8(), "Main");
  VRefPtr<VTreeMenu> edit = StoredMenu(*store, FourCharCode("MENQ"), kAutomaticEditMenuID);
  ASSERT_TRUE(edit);
  ASSERT_EQ(edit->GetItemCount(), 9);
  EXPECT_EQ(edit->GetMenuItemAt(1)->GetStandardAction(), 17);
  EXPECT_EQ(edit->GetMenuItemAt(1)->GetKeyString().ToUTF8(), "Z");
  EXPECT_TRUE(edit->GetMenuItemAt(2)->IsSeparator());
  EXPECT_EQ(edit->GetMenuItemAt(9)->GetStandardAction(), 23);
  store = nullptr;
  base->Close();
}

}  // namespace

#include "forms/VFilterManager_resource.h"
#include "lists/VEnumManager.h"

namespace {

VRefPtr<VValueBag> BagOf(const Bytes& bytes) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VConstPtrStream stream(bytes.data(), bytes.size());
  if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK) return nullptr;
  return bag;
}

// The filters and the choice list directory of the previous format, big-endian tables of fixed
// records, become the value bags their managers load.
TEST(LegacyResourceFilter, FiltersAndChoiceListsTakeTheirCurrentForm) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  InstallLegacyResourceConverters();
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes filters = Stored({1});
  Bytes record(114, 0);
  record[0] = 3, std::memcpy(&record[1], "Zip", 3);
  record[32] = 5, std::memcpy(&record[33], "&9###", 5);
  filters.insert(filters.end(), record.begin(), record.end());
  Outcome converted = Filter(filter, "STQZ", 0, filters);
  ASSERT_TRUE(converted.copied);
  VRefPtr<VValueBag> bag = BagOf(converted.data);
  ASSERT_TRUE(bag);
  VFilterManager_resource loaded(static_cast<VQzDatabase*>(nullptr));
  loaded.LoadFromBag(*bag);
  VString value;
  ASSERT_TRUE(loaded.GetFilterValue(VString("Zip"), value));
  EXPECT_EQ(value.ToUTF8(), "&9###");

  Bytes directory = Stored({2, 0, 0});
  for (const auto& [name, id] : {std::pair<std::string, sLONG>{"Colors", 5}, {"Sizes", 9}}) {
    Bytes entry(34, 0);
    entry[0] = uBYTE(name.size());
    std::copy(name.begin(), name.end(), entry.begin() + 1);
    entry[32] = uBYTE(id >> 8), entry[33] = uBYTE(id);
    directory.insert(directory.end(), entry.begin(), entry.end());
  }
  converted = Filter(filter, "LEQZ", 0, directory);
  ASSERT_TRUE(converted.copied);
  bag = BagOf(converted.data);
  ASSERT_TRUE(bag);
  VEnumManager_resource lists(nullptr);
  lists.LoadDirectoryFromBag(*bag);
  VString name;
  ASSERT_TRUE(lists.GetEnumName(9, name));
  EXPECT_EQ(name.ToUTF8(), "Sizes");
  ASSERT_TRUE(lists.GetEnumName(5, name));
  EXPECT_EQ(name.ToUTF8(), "Colors");

  // A filter table shorter than its count says is not kept, and the conversion says so.
  EXPECT_FALSE(Filter(filter, "STQZ", 0, Stored({3, 0})).copied);
  EXPECT_EQ(filter.GetNotConverted().back(), std::make_pair(FourCharCode("STQZ"), sLONG(0)));
}

}  // namespace

#include "design/VComment.h"

namespace {

// Comments of the previous layout become comments of the current one; what is no comment stays
// out and is named.
TEST(LegacyResourceFilter, CommentsTakeTheCurrentLayout) {
  InstallLegacyResourceConverters();
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes blob = StoredLong(0x464F4845);  // 'FOHE'
  for (sLONG v : {128, 2 + 20}) {
    const Bytes b = StoredLong(v);
    blob.insert(blob.end(), b.begin(), b.end());
  }
  const Bytes run = Stored({1, 0, 0, 14, 11, 0, 0x0100, 12, 0, 0, 0});  // one run: bold, 12 points
  blob.insert(blob.end(), run.begin(), run.end());
  const std::string text = "Totals";
  const Bytes length = StoredLong(sLONG(text.size()));
  blob.insert(blob.end(), length.begin(), length.end());
  blob.insert(blob.end(), text.begin(), text.end());
  blob.insert(blob.end(), 16, 0);
  Outcome comment = Filter(filter, "FOHE", 3, blob);
  ASSERT_TRUE(comment.copied);
  VString rtf;
  ASSERT_TRUE(ParseCommentBlob(comment.data.data(), comment.data.size(), rtf));
  EXPECT_NE(rtf.ToUTF8().find("Totals"), std::string::npos) << rtf.ToUTF8();
  EXPECT_FALSE(Filter(filter, "TRHE", -1, StoredLong(1)).copied);
  EXPECT_EQ(filter.GetNotConverted().back(), std::make_pair(FourCharCode("TRHE"), sLONG(-1)));
}

}  // namespace

#include "resources/VStyleSheetManager_resource.h"

namespace {

// Style sheets of the previous format (376-byte records of a name, an id and five parts) become
// the style sheet list of the current one.
TEST(LegacyResourceFilter, StyleSheetsBecomeTheCurrentList) {
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes sheets = Stored({1, 376});
  Bytes record(376, 0);
  record[0] = 5, std::memcpy(&record[1], "Title", 5);
  record[33] = 7;  // id
  record[35] = 5;  // parts
  for (size_t part = 0; part < 5; ++part) {
    const size_t at = 36 + 68 * part;
    record[at] = 5, std::memcpy(&record[at + 1], "Arial", 5);
    record[at + 66] = 18;  // size
    record[at + 67] = 1;   // bold
  }
  sheets.insert(sheets.end(), record.begin(), record.end());
  OsType out = FourCharCode("Stlx");
  bool goOn = false;
  ASSERT_TRUE(filter.FilterResource(out, 128, false, sheets, out, goOn));
  EXPECT_EQ(out, FourCharCode("StlN"));
  VRefPtr<VValueBag> bag = BagOf(sheets);
  ASSERT_TRUE(bag);
  VStyleSheetManager_resource loaded(nullptr);
  ASSERT_TRUE(loaded.AddStyleSheetsFromBag(*bag));
  sLONG id = 0;
  ASSERT_TRUE(loaded.FindStyleSheet(VString("Title"), id));
  EXPECT_EQ(id, 7);
  // Bytes of neither layout are not kept.
  Bytes damaged = Stored({4, 376, 0});
  out = FourCharCode("Stl#");
  EXPECT_FALSE(filter.FilterResource(out, 129, false, damaged, out, goOn));
  EXPECT_EQ(filter.GetNotConverted().back(), std::make_pair(FourCharCode("Stl#"), sLONG(129)));
}

}  // namespace
