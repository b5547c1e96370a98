#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AStyleSet.h"
#include "forms/records/VFormList.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "reports/VQzPrintManager.h"

// Records of the previous format that the swap templates turn, each written byte by byte in the
// stored (big-endian) order and in this machine's order from the same description.
namespace legacy_template_fixtures {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

class Fixture {
 public:
  explicit Fixture(bool machine) : fMachine(machine) {}
  Fixture& Word(sLONG v) { return Put(uLONG(v), 2); }
  Fixture& Long(sLONG v) { return Put(uLONG(v), 4); }
  // Bytes no template turns: the same in both orders.
  Fixture& Raw(std::initializer_list<uBYTE> v) { return fBytes.insert(fBytes.end(), v), *this; }
  Fixture& Fill(size_t n, uBYTE v) { return fBytes.insert(fBytes.end(), n, v), *this; }
  Fixture& PString(const std::string& text) {
    fBytes.push_back(uBYTE(text.size()));
    fBytes.insert(fBytes.end(), text.begin(), text.end());
    return *this;
  }
  // A length-prefixed text in a field of that size.
  Fixture& Field(const std::string& text, size_t size) {
    const size_t start = fBytes.size();
    PString(text);
    fBytes.resize(start + size, 0);
    return *this;
  }
  const Bytes& Get() const { return fBytes; }

 private:
  Fixture& Put(uLONG v, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = fMachine ? 8 * i : 8 * (width - 1 - i);
      fBytes.push_back(uBYTE(v >> shift));
    }
    return *this;
  }
  bool fMachine;
  Bytes fBytes;
};

uLONG Type(const std::string& c) {
  return uLONG(uBYTE(c.at(0))) << 24 | uLONG(uBYTE(c.at(1))) << 16 | uLONG(uBYTE(c.at(2))) << 8 | uBYTE(c.at(3));
}

using Layout = std::function<void(Fixture&)>;
Bytes Build(const Layout& layout, bool machine) {
  Fixture f(machine);
  layout(f);
  return f.Get();
}

sLONG MachineWord(const Bytes& b, size_t at) {
  sWORD v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
  return v;
}
sLONG MachineLong(const Bytes& b, size_t at) {
  sLONG v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

void LoadTemplates() { ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0); }

// The 120-byte print record as this program's print back end lays it out: resolutions at 4 and
// 6, the page and paper rectangles at 8 and 16, pages and copies at 62 to 66, the idle procedure
// at 70; every other field the back end's own.
void PrintRecord(Fixture& f) {
  f.Word(3).Word(0x0402).Word(72).Word(72).Word(-18).Word(-36).Word(774).Word(576);
  f.Word(0).Word(0).Word(792).Word(612);
  for (sLONG w = 12; w < 15; ++w) f.Word(w * 0x101);
  f.Raw({0x30, 0x31});
  for (sLONG w = 16; w < 28; ++w) f.Word(w * 0x101 + 1);
  f.Raw({0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D});
  f.Word(1).Word(9999).Word(2);
  f.Raw({0x44, 0x45});
  f.Long(0x01020304).Long(-5);
  f.Word(0x4E4F);
  f.Raw({0x50, 0x51});
  for (sLONG w = 41; w < 60; ++w) f.Word(w * 0x103);
}

// A sample's button layout: family, placement, then 68-byte entries of an action, a title flag
// and the title.
void ButtonLayout(Fixture& f) {
  f.Word(865).Word(12).Word(2);
  f.Word(2).Word(1).Field("OK", 64);
  f.Word(1).Word(0).Field("", 64);
}

struct Probe {
  size_t at;
  int width;
  sLONG value;
};

struct Case {
  const char* type;
  Layout layout;
  std::vector<Probe> probes;  // fields read in this machine's order after the swap
};

std::vector<Case> Cases() {
  return {
      // Menu bar: the menu count, the word the Edit menu test reads, 6-byte entries from 12.
      {"BAQZ",
       [](Fixture& f) {
         f.Word(2).Raw({0x12, 0x34}).Word(1).Raw({1, 2, 3, 4, 5, 6});
         f.Word(3).Raw({7, 8, 9, 10}).Word(0).Raw({11, 12, 13, 14});
       },
       {{0, 2, 2}, {4, 2, 1}, {12, 2, 3}, {18, 2, 0}}},
      // Filters and formats: 114-byte records of a name and a value.
      {"STQZ",
       [](Fixture& f) { f.Word(2).Field("Zip", 32).Field("00000", 82).Field("Phone", 32).Field("(###) ###-####", 82); },
       {{0, 2, 2}}},
      // Style set: version, id, count, then styles at even offsets (a name of even length padded).
      {"StyS",
       [](Fixture& f) {
         f.Word(1).Word(-4).Word(2);
         f.Word(1).Word(-1).Word(-1).Word(1).Word(12).Word(11).Word(0).Word(4).Word(259).Word(-10).PString("Geneva").Raw({0});
         f.Word(2).Word(0).Word(0).Word(0).Word(9).Word(2).Word(3).Word(1).Word(0).Word(1).PString("Times");
       },
       {{4, 2, 2}, {6 + 8, 2, 12}, {6 + 18, 2, -10}, {34 + 10, 2, 2}}},
      // Page screen sample: nine words, then the button layout.
      {"FGps",
       [](Fixture& f) {
         f.Word(0).Word(2).Word(-3).Word(0x0840).Word(0).Word(7).Word(640).Word(480).Word(5);
         ButtonLayout(f);
       },
       {{2, 2, 2}, {4, 2, -3}, {12, 2, 640}, {16, 2, 5}, {18, 2, 865}, {24, 2, 2}, {92, 2, 1}}},
      // List screen sample: eight words, then the button layout.
      {"FGls",
       [](Fixture& f) {
         f.Word(0).Word(4).Word(3).Word(0x40).Word(0).Word(0).Word(800).Word(600);
         ButtonLayout(f);
       },
       {{14, 2, 600}, {16, 2, 865}, {18, 2, 12}, {20, 2, 2}}},
      // Print samples: six words, then the print record.
      {"FGpp",
       [](Fixture& f) {
         f.Word(0).Word(6).Word(-2).Word(0x208).Word(0).Word(0);
         PrintRecord(f);
       },
       {{4, 2, -2}, {12 + 4, 2, 72}, {12 + 20, 2, 792}, {12 + 66, 2, 2}, {12 + 70, 4, 0x01020304}}},
      {"FGlp",
       [](Fixture& f) {
         f.Word(0).Word(8).Word(5).Word(0x80).Word(0).Word(0);
         PrintRecord(f);
       },
       {{2, 2, 8}, {12 + 8, 2, -18}, {12 + 64, 2, 9999}}},
      // The fifth kind: the words the sample store reads and writes; what follows is not turned.
      {"FGdl", [](Fixture& f) { f.Word(0).Word(1).Word(-7).Word(0).Word(12).Raw({1, 2, 3, 4}); }, {{4, 2, -7}, {8, 2, 12}}},
      // Button family: sixteen header words (the button count the fifteenth), then the buttons.
      {"FGb#",
       [](Fixture& f) {
         f.Word(15).Word(866).Word(14).Word(1024).Word(0).Word(11).Word(11).Word(0).Word(0).Word(0).Word(0).Word(0);
         f.Word(0x3000).Word(0x0101).Word(2).Word(0);
         f.Word(1006).Word(5).Long(2080).PString("").PString("2081");
         f.Word(12).Word(2).Long(872).PString("Open").PString("1;4");
       },
       {{2, 2, 866}, {28, 2, 2}, {32, 2, 1006}, {36, 4, 2080}, {46, 2, 12}, {50, 4, 872}}},
      // Button actions: a 4-byte header, the count at 4, entries carrying their method's text.
      {"FGa#",
       [](Fixture& f) {
         f.Raw({0, 0, 0, 0}).Word(2);
         f.Word(2).Word(1).Word(0).Word(0x800F).Raw({'\r', 36}).Word(0x100).Word(11);
         f.Raw({'A', 'C', 'C', 'E', 'P', 'T', '\r', 'B', 'E', 'E', 'P'}).PString("bOK").PString("OK").PString("Accept");
         f.Word(1).Word(2).Word(7).Word(0x3).Raw({0x1B, 53}).Word(0).Word(0).PString("bCancel").PString("Cancel").PString("");
       },
       {{4, 2, 2}, {6, 2, 2}, {12, 2, -0x7FF1}, {16, 2, 0x100}, {18, 2, 11}, {45, 2, 1}, {49, 2, 7}}},
  };
}

// Each record comes out in this machine's order field by field, and written back it is as it was
// stored.
TEST(ResourceSwapTemplates, EachResourceTakesTheMachinesOrderAndBack) {
  LoadTemplates();
  for (const Case& c : Cases()) {
    const Bytes stored = Build(c.layout, false), machine = Build(c.layout, true);
    Bytes data = stored;
    EXPECT_TRUE(SwapResourceByType(1, Type(c.type), sLONG(data.size()), data.data())) << c.type;
    EXPECT_FALSE(GetSwapOverrunFlag()) << c.type;
    EXPECT_EQ(data, machine) << c.type;
    for (const Probe& p : c.probes)
      EXPECT_EQ(p.width == 2 ? MachineWord(data, p.at) : MachineLong(data, p.at), p.value) << c.type << " at " << p.at;
    EXPECT_TRUE(SwapResourceByType(0, Type(c.type), sLONG(data.size()), data.data())) << c.type;
    EXPECT_EQ(data, stored) << c.type;
  }
}

// The compatibility layer's resource manager names some of the same types: the same records.
TEST(ResourceSwapTemplates, TheCompatibilityLayersTypesTurnTheSame) {
  LoadTemplates();
  for (const Case& c : Cases()) {
    if (std::string(c.type) == "BAQZ" || std::string(c.type) == "STQZ") continue;  // not among its types
    const Bytes stored = Build(c.layout, false);
    Bytes data = stored;
    SwapTemplateResource(1, Type(c.type), sLONG(data.size()), data.data());
    EXPECT_EQ(data, Build(c.layout, true)) << c.type;
    SwapTemplateResource(0, Type(c.type), sLONG(data.size()), data.data());
    EXPECT_EQ(data, stored) << c.type;
  }
  // The start-up customisation of the structure's own file: the shortcut entries at 6 to 16, the
  // splash screen's words at 26 to 34 and the progress word at 70; the rest is not turned.
  const Layout custom = [](Fixture& f) {
    f.Raw({1, 2, 3, 4, 5, 6}).Word(0x0100 | 'Q').Word(0x0300).Word(-1).Word(0).Word(27).Word(0x0900);
    f.Raw({7, 8, 9, 10, 11, 12, 13, 14}).Word(2).Word(-1).Word(-1).Word(1).Word(1).Fill(34, 0x5A).Word(1).Raw({15, 16});
  };
  Bytes data = Build(custom, false);
  SwapTemplateResource(1, Type("CUST"), sLONG(data.size()), data.data());
  EXPECT_EQ(data, Build(custom, true));
  EXPECT_EQ(MachineWord(data, 6), 0x0100 | 'Q');
  EXPECT_EQ(MachineWord(data, 28), -1);
  EXPECT_EQ(MachineWord(data, 70), 1);
  SwapTemplateResource(0, Type("CUST"), sLONG(data.size()), data.data());
  EXPECT_EQ(data, Build(custom, false));
  // One that ends early is turned as far as it goes, nothing beyond it touched.
  Bytes cut = Build(custom, false);
  cut.resize(27);
  SwapTemplateResource(1, Type("CUST"), sLONG(cut.size()), cut.data());
  Bytes expected = Build(custom, true);
  expected.resize(27);
  expected[26] = Build(custom, false)[26];  // the word that does not fit stays as it was
  EXPECT_EQ(cut, expected);
}

// The print record, alone (the form lists' records) and inside the print samples, is the one the
// print back end turns.
TEST(ResourceSwapTemplates, ThePrintRecordIsTheBackEndsLayout) {
  LoadTemplates();
  const Bytes stored = Build(PrintRecord, false);
  ASSERT_EQ(stored.size(), 120u);
  Bytes data = stored;
  sLONG size = 0;
  EXPECT_EQ(SwapLegacyStructure(135, data.data(), 1, &size, 120), 0);
  EXPECT_EQ(size, 120);
  Bytes byBackEnd = stored;
  SwapPrintRecordBytes(byBackEnd.data());
  EXPECT_EQ(data, byBackEnd);
  EXPECT_EQ(data, Build(PrintRecord, true));
  EXPECT_EQ(SwapLegacyStructureToBigEndian(135, data.data(), 0, &size, 120), 0);
  EXPECT_EQ(data, stored);
  // Given fewer bytes than a record, the walk stops at the limit.
  Bytes shortRecord(stored.begin(), stored.begin() + 64);
  EXPECT_EQ(SwapLegacyStructure(135, shortRecord.data(), 1, &size, 64), 0);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(shortRecord, Bytes(byBackEnd.begin(), byBackEnd.begin() + 64));
}

// A form list turns the print record of each form with the rest of the form's entry.
TEST(ResourceSwapTemplates, AFormListTurnsEachFormsPrintRecord) {
  LoadTemplates();
  const Layout list = [](Fixture& f) {
    f.Long(1).Long(1).Long(0);
    f.Field("Entry", 32).Long(7).Long(12).Long(0).Long(0).Long(0).Long(3).Long(4).Long(0).Long(55).Fill(20, 0);
    f.Raw({0, 2, 0, 0});  // the form type and options: not turned
    PrintRecord(f);
    f.Fill(8, 0xFF).Fill(8, 0).Long(10).Long(20);
    for (sLONG w = 0; w < 23; ++w) f.Word(w * 10 - 50);
  };
  const Bytes stored = Build(list, false);
  ASSERT_EQ(stored.size(), 12u + 282);
  Bytes block = stored;
  SwapFormListResource(block, true);
  EXPECT_FALSE(GetSwapOverrunFlag());
  EXPECT_EQ(block, Build(list, true));
  EXPECT_EQ(MachineWord(block, 12 + 92 + 8), -18);  // the page rectangle's top
  SwapFormListResource(block, false);
  EXPECT_EQ(block, stored);
}

// The parameter record of this program's structures, stored in the other order: its header and
// each table's creator, trigger and form list.
TEST(ResourceSwapTemplates, TheParameterRecordOfAStoreOfTheOtherOrder) {
  LoadTemplates();
  const Layout parameters = [](Fixture& f) {
    f.Word(4444).Word(2).Long(20).Long(16).Word(0).Word(0).Fill(28, 0).Long(0).Long(15001).Long(15002).Long(-15002);
    f.Word(80).Raw({0, 0, 1, 1}).Fill(12, 0).Raw({1, 1, 1, 1}).Fill(5, 0).Raw({2}).Fill(6, 0);
    f.Fill(12, 0).Long(0x51445155).Long(17).Long(3);
    f.Fill(12, 0).Long(0).Long(0).Long(4);
  };
  const Bytes stored = Build(parameters, false);
  ASSERT_EQ(stored.size(), 94u + 2 * 24);
  Bytes data = stored;
  EXPECT_TRUE(SwapPseudoResourceByType(1, Type("PRQZ"), sLONG(data.size()), data.data()));
  EXPECT_FALSE(GetSwapOverrunFlag());
  EXPECT_EQ(data, Build(parameters, true));
  EXPECT_EQ(MachineWord(data, 0), 4444);
  EXPECT_EQ(MachineLong(data, 4), 20);
  EXPECT_EQ(MachineLong(data, 56), -15002);
  EXPECT_EQ(MachineWord(data, 60), 80);
  EXPECT_EQ(data[87], 2);
  EXPECT_EQ(MachineLong(data, 94 + 16), 17);
  EXPECT_EQ(MachineLong(data, 94 + 24 + 20), 4);
  EXPECT_TRUE(SwapPseudoResourceByType(0, Type("PRQZ"), sLONG(data.size()), data.data()));
  EXPECT_EQ(data, stored);
  // A record that names more tables than it holds: the entries it holds are turned.
  Bytes shorter(stored.begin(), stored.end() - 24);
  EXPECT_TRUE(SwapPseudoResourceByType(1, Type("PRQZ"), sLONG(shorter.size()), shorter.data()));
  const Bytes machine = Build(parameters, true);
  EXPECT_EQ(shorter, Bytes(machine.begin(), machine.end() - 24));
}

// Counts and lengths that run past the record stop the walk at its end: nothing beyond is read
// or written (the sanitizers watch the exact-size buffers); a field the end cuts is reported.
TEST(ResourceSwapTemplates, CountsBeyondTheRecordStopAtItsEnd) {
  LoadTemplates();
  struct Damaged {
    const char* type;
    Layout layout;
    size_t keep;  // bytes of the record kept
  } damaged[] = {
      {"STQZ", [](Fixture& f) { f.Word(3).Field("Zip", 32).Field("00000", 82); }, 116},
      {"StyS", [](Fixture& f) { f.Word(1).Word(1).Word(1).Word(5).Fill(18, 0).PString("Helvetica"); }, 34},
      {"FGa#",
       [](Fixture& f) { f.Raw({0, 0, 0, 0}).Word(1).Word(2).Word(1).Word(0).Word(1).Raw({0, 0}).Word(0).Word(400).Raw({'A'}); },
       21},
      {"FGps", [](Fixture& f) { f.Fill(18, 0).Word(865).Word(1).Word(40).Word(2).Word(1); }, 28},
  };
  for (const Damaged& d : damaged) {
    Bytes data = Build(d.layout, false);
    data.resize(d.keep);
    const Bytes before = data;
    EXPECT_TRUE(SwapResourceByType(1, Type(d.type), sLONG(data.size()), data.data())) << d.type;
    EXPECT_NE(data, before) << d.type;  // what fitted was turned
  }
  // A field cut by the end is reported and left as it was.
  Bytes actions = Build(damaged[2].layout, false);
  actions.resize(19);
  SwapResourceByType(1, Type("FGa#"), sLONG(actions.size()), actions.data());
  EXPECT_TRUE(GetSwapOverrunFlag());
  EXPECT_EQ(MachineWord(actions, 16), 0);
  EXPECT_EQ(actions[18], 400 >> 8);
}

// A record of the cases as the conversion's copy writes it.
Bytes ThroughTheCopy(const std::string& type, sLONG id) {
  Layout layout;
  for (const Case& c : Cases())
    if (type == c.type) layout = c.layout;
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes data = Build(layout, false);
  OsType out = Type(type);
  bool goOn = false;
  EXPECT_TRUE(filter.FilterResource(Type(type), id, false, data, out, goOn)) << type;
  EXPECT_TRUE(goOn) << type;
  EXPECT_EQ(out, Type(type)) << type;
  EXPECT_EQ(data, Build(layout, true)) << type;
  return data;
}

// The form wizard's records of a converted structure (its own samples and style sets) come
// through the conversion's copy in the order the wizard reads them.
TEST(ResourceSwapTemplates, TheWizardsRecordsComeThroughTheConversion) {
  LoadTemplates();
  const Bytes styles = ThroughTheCopy("StyS", 3);
  std::vector<size_t> offsets;
  ASSERT_TRUE(ParseStyleSetRecord(styles, offsets));
  ASSERT_EQ(offsets.size(), 2u);
  const AStyle first = ReadStyleEntry(styles, offsets[0]), second = ReadStyleEntry(styles, offsets[1]);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.size, 12);
  EXPECT_EQ(first.border, 4);
  EXPECT_EQ(first.foreground, 259);
  EXPECT_EQ(first.background, kStyleTransparent);
  EXPECT_EQ(first.fontName.ToUTF8(), "Geneva");
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(second.look, 3);
  EXPECT_EQ(second.fontName.ToUTF8(), "Times");

  for (const char* type : {"FGps", "FGls"}) {
    const Bytes sample = ThroughTheCopy(type, 2);
    const size_t layoutAt = std::string(type) == "FGps" ? 18 : 16;
    const Bytes layout(sample.begin() + long(layoutAt), sample.end());
    EXPECT_EQ(GetButtonLayoutFamily(layout), 865) << type;
    EXPECT_EQ(GetButtonLayoutPlacement(layout), 12) << type;
    const std::vector<AButtonLayoutEntry> buttons = GetButtonLayoutEntries(layout);
    ASSERT_EQ(buttons.size(), 2u) << type;
    EXPECT_EQ(buttons[0].action, 2);
    EXPECT_TRUE(buttons[0].withTitle);
    EXPECT_EQ(buttons[0].title.ToUTF8(), "OK");
    EXPECT_EQ(buttons[1].action, 1);
    EXPECT_FALSE(buttons[1].withTitle);
  }

  ThroughTheCopy("FGpp", 4);
  ThroughTheCopy("FGdl", 5);

  std::vector<AFamilyButton> familyButtons;
  ASSERT_TRUE(ParseButtonFamily(ThroughTheCopy("FGb#", 866), familyButtons));
  ASSERT_EQ(familyButtons.size(), 2u);
  EXPECT_EQ(familyButtons[0].number, 2080);
  EXPECT_EQ(familyButtons[0].format.ToUTF8(), "2081");
  EXPECT_EQ(familyButtons[1].kind, 2);
  EXPECT_EQ(familyButtons[1].title.ToUTF8(), "Open");

  std::vector<AActionEntry> entries;
  ASSERT_TRUE(ParseActionList(ThroughTheCopy("FGa#", 851), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].flags, 0x800F);
  EXPECT_EQ(entries[0].modifiers, 0x100);
  EXPECT_EQ(entries[0].source.ToUTF8(), "ACCEPT\rBEEP");
  EXPECT_EQ(entries[0].tip.ToUTF8(), "Accept");
  EXPECT_EQ(entries[1].methodCode, 7);
  EXPECT_EQ(entries[1].objectName.ToUTF8(), "bCancel");
  EXPECT_TRUE(entries[1].source.IsEmpty());
}

}  // namespace legacy_template_fixtures
