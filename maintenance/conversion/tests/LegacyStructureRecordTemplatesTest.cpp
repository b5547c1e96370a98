// The swapping rules of the previous format's structure records, menus, lists and form object
// records. Each fixture is written field by field twice, as the previous format stored it
// (big-endian) and as this machine holds it: swapping the one must give the other, and swapping
// back must give the stored bytes again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "lists/VEnumManager.h"
#include "maintenance/conversion/LegacyFormLayout.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

namespace legacy_structure_record_templates_test {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

uLONG Type(const char (&c)[5]) {
  return uLONG(uint8_t(c[0])) << 24 | uLONG(uint8_t(c[1])) << 16 | uLONG(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Writes a record in the stored order or in the machine's: numbers by their width, the rest as is.
class Record {
 public:
  explicit Record(bool machine) : fMachine(machine) {}
  Record& Word(sLONG v) { return Number(uLONG(v), 2); }
  Record& Long(sLONG v) { return Number(uLONG(v), 4); }
  Record& Byte(uBYTE v) { return fBytes.push_back(v), *this; }
  Record& Fill(size_t n, uBYTE v) { return fBytes.insert(fBytes.end(), n, v), *this; }
  // A length byte and the text in a slot of the given size.
  Record& Name(const std::string& text, size_t size) {
    const size_t at = fBytes.size();
    Fill(size, 0);
    fBytes[at] = uBYTE(text.size());
    std::memcpy(&fBytes[at + 1], text.data(), text.size());
    return *this;
  }
  const Bytes& Get() const { return fBytes; }

 private:
  Record& Number(uLONG v, int width) {
    for (int k = 0; k < width; ++k) fBytes.push_back(uBYTE(v >> (8 * (fMachine ? k : width - 1 - k))));
    return *this;
  }
  bool fMachine;
  Bytes fBytes;
};

sLONG WordAt(const Bytes& b, size_t at) {
  sWORD v;
  std::memcpy(&v, &b[at], 2);
  return v;
}
sLONG LongAt(const Bytes& b, size_t at) {
  sLONG v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

void LoadTemplates() { ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0); }

// The main record of a structure of two tables: counts, versions, signature, the flush delay,
// the access groups, the web port and the tables' entries; unnamed bytes carry a pattern that
// must come through untouched.
Bytes MainRecord(bool machine) {
  Record r(machine);
  r.Word(2).Word(0x1234).Byte(15).Byte(16).Byte(1).Byte(0).Byte(7).Byte(0).Word(4444).Fill(32, 0xA5);
  r.Long(3600).Long(5).Long(-2).Fill(10, 0x5A).Word(-3).Word(8080).Byte(1).Byte(1).Fill(2, 0x33);
  r.Byte(0x10).Byte(0x20).Byte(0x30).Byte(0x40);
  r.Word(130).Fill(8, 0x77).Word(2).Byte(1).Byte(0);
  r.Word(131).Fill(8, 0x88).Word(-1).Byte(0).Byte(1);
  return r.Get();
}

// A table of two fields: an indexed alphanumeric field related to table 2 field 1, and a subtable
// field naming its definition.
Bytes TableDefinition(bool machine) {
  Record r(machine);
  r.Word(2).Word(12).Word(301).Word(1).Fill(6, 0x11).Word(10).Word(20).Word(210).Word(320).Fill(2, 0x22);
  r.Byte(1).Byte(0).Byte(1).Byte(0).Word(5);
  r.Name("Name", 32).Byte(0).Byte(0x44).Word(80).Fill(2, 0x55).Word(3).Word(2).Word(1).Fill(2, 0x66);
  r.Word(-1).Word(int16_t(0x9C01)).Word(1).Word(int16_t(0x8000)).Fill(6, 0x99).Word(0x4000).Word(2).Word(7);
  r.Name("Lines", 32).Byte(7).Byte(0).Word(0).Fill(2, 0).Word(0).Word(0).Word(0).Fill(2, 0);
  r.Word(-1).Word(140).Word(1).Word(0).Fill(6, 0).Word(0).Word(0).Word(0);
  return r.Get();
}

Bytes ChoiceListDirectory(bool machine) {
  Record r(machine);
  r.Word(2).Fill(4, 0xEE).Name("Colors", 32).Word(5).Name("Sizes", 32).Word(-300);
  return r.Get();
}

Bytes CountedList(bool machine) {
  Record r(machine);
  r.Long(2).Byte(1).Byte(2).Long(70000).Byte(3).Byte(4).Long(-5);
  return r.Get();
}

// A menu of two items: one running a method with a shortcut, one a separator.
Bytes Menu(bool machine) {
  Record r(machine);
  r.Word(2).Name("File", 22);
  r.Name("Open...", 32).Name("M_Open", 32).Word(int16_t(0x8581)).Fill(2, 0x12).Byte('O').Byte(0x13);
  r.Word(3).Word(15003).Word(-4).Fill(6, 0x14).Long(131072);
  r.Name("(-", 32).Name("", 32).Word(0x0200).Fill(2, 0).Byte(0).Byte(0).Word(0).Word(0).Word(0).Fill(6, 0).Long(0);
  return r.Get();
}

// A form list of the previous format: two forms, each with its print record.
Bytes FormList(bool machine) {
  Record r(machine);
  r.Word(2).Word(1).Word(-1);
  for (sLONG form = 1; form <= 2; ++form) {
    r.Name(form == 1 ? "Input" : "(Hidden)", 32).Word(300 + form).Word(7).Word(8).Word(9).Word(form == 1 ? 12 : 0);
    r.Fill(2, 0x31).Word(15003).Word(-2).Word(11);
    // The print record: its numbers as the print back end keeps them.
    for (sLONG k = 0; k < 15; ++k) r.Word(100 * form + k);
    r.Fill(2, 0x41);
    for (sLONG k = 0; k < 12; ++k) r.Word(-k);
    r.Fill(6, 0x42).Word(1).Word(2).Word(3).Fill(2, 0x43).Long(70000 * form).Long(-9).Word(5).Fill(2, 0x44);
    for (sLONG k = 0; k < 19; ++k) r.Word(k * 3);
    r.Byte(1).Fill(21, 0x51).Word(2004).Fill(2, 0x52).Word(2).Long(-7 * form).Fill(5, 0x53).Byte(1).Byte(1).Byte(0x81);
    r.Fill(8, 0x54).Word(640).Word(-480);
    for (sLONG k = 0; k < 23; ++k) r.Word(k + 10 * form);
    r.Byte(1).Byte(0x55);
  }
  return r.Get();
}

struct ResourceCase {
  const char* what;
  char type[5];
  Bytes (*make)(bool);
};

TEST(LegacyStructureRecordTemplates, StructureRecordsMenusAndListsTakeTheMachinesOrder) {
  LoadTemplates();
  const ResourceCase cases[] = {{"main record", "PRQZ", MainRecord},
                                {"table definition", "FIQZ", TableDefinition},
                                {"choice list directory", "LEQZ", ChoiceListDirectory},
                                {"counted list", "WLQZ", CountedList},
                                {"menu", "MENQ", Menu},
                                {"form list", "TFQZ", FormList}};
  for (const ResourceCase& c : cases) {
    const Bytes stored = c.make(false), machine = c.make(true);
    ASSERT_EQ(stored.size(), machine.size()) << c.what;
    Bytes data = stored;
    EXPECT_TRUE(SwapResourceByType(1, Type(c.type), sLONG(data.size()), data.data())) << c.what;
    EXPECT_FALSE(GetSwapOverrunFlag()) << c.what;
    EXPECT_EQ(data, machine) << c.what;
    EXPECT_TRUE(SwapResourceByType(0, Type(c.type), sLONG(data.size()), data.data())) << c.what;
    EXPECT_EQ(data, stored) << c.what;
  }

  // What the structure's readers take from the records, read in the machine's order.
  Bytes main = MainRecord(false);
  SwapResourceByType(1, Type("PRQZ"), sLONG(main.size()), main.data());
  EXPECT_EQ(main.size(), 106u);
  EXPECT_EQ(WordAt(main, 0), 2);
  EXPECT_EQ(WordAt(main, 10), 4444);
  EXPECT_EQ(main[4], 15);
  EXPECT_EQ(main[5], 16);
  EXPECT_EQ(LongAt(main, 44), 3600);
  EXPECT_EQ(LongAt(main, 52), -2);
  EXPECT_EQ(WordAt(main, 66), -3);
  EXPECT_EQ(WordAt(main, 68), 8080);
  EXPECT_EQ(WordAt(main, 64 + 14 * 2), 131);
  EXPECT_EQ(WordAt(main, 64 + 14 * 1 + 10), 2);
  EXPECT_EQ(main[64 + 14 * 2 + 13], 1);

  Bytes table = TableDefinition(false);
  SwapResourceByType(1, Type("FIQZ"), sLONG(table.size()), table.data());
  EXPECT_EQ(table.size(), 30u + 2 * 66);
  EXPECT_EQ(WordAt(table, 2), 12);
  EXPECT_EQ(WordAt(table, 20), 320);
  EXPECT_EQ(WordAt(table, 28), 5);
  EXPECT_EQ(table[30 + 32], 0);
  EXPECT_EQ(uWORD(WordAt(table, 30 + 48)), 0x9C01);
  EXPECT_EQ(WordAt(table, 30 + 64), 7);
  EXPECT_EQ(table[30 + 66 + 32], 7);
  EXPECT_EQ(WordAt(table, 30 + 66 + 48), 140);

  Bytes menu = Menu(false);
  SwapResourceByType(1, Type("MENQ"), sLONG(menu.size()), menu.data());
  EXPECT_EQ(uWORD(WordAt(menu, 24 + 64)), 0x8581);
  EXPECT_EQ(menu[24 + 68], 'O');
  EXPECT_EQ(WordAt(menu, 24 + 72), 15003);
  EXPECT_EQ(LongAt(menu, 24 + 82), 131072);
  EXPECT_EQ(uWORD(WordAt(menu, 24 + 86 + 64)), 0x0200);

  Bytes forms = FormList(false);
  SwapResourceByType(1, Type("TFQZ"), sLONG(forms.size()), forms.data());
  ASSERT_EQ(forms.size(), 6u + 2 * 270);
  EXPECT_EQ(WordAt(forms, 4), -1);
  EXPECT_EQ(WordAt(forms, 6 + 270 + 32), 302);
  EXPECT_EQ(WordAt(forms, 6 + 40), 12);
  EXPECT_EQ(WordAt(forms, 6 + 46), -2);
  EXPECT_EQ(WordAt(forms, 6 + 50 + 2), 101);  // in the print record
  EXPECT_EQ(LongAt(forms, 6 + 270 + 50 + 70), 140000);
  EXPECT_EQ(WordAt(forms, 6 + 192), 2004);
  EXPECT_EQ(LongAt(forms, 6 + 270 + 198), -14);
  EXPECT_EQ(forms[6 + 209], 0x81);
  EXPECT_EQ(WordAt(forms, 6 + 220), -480);
  EXPECT_EQ(WordAt(forms, 6 + 222 + 2 * 22), 32);
  EXPECT_EQ(forms[6 + 268], 1);

  // The pseudo-resource files' own rule for the counted list reads the same record the same way.
  Bytes counted = CountedList(false);
  EXPECT_TRUE(SwapPseudoResourceByType(1, Type("WLQZ"), sLONG(counted.size()), counted.data()));
  EXPECT_EQ(counted, CountedList(true));
}

// Counts that promise more than the record holds: the walk ends at the record's end, touches
// nothing beyond it, and says so. A main record too short to be one is left alone.
TEST(LegacyStructureRecordTemplates, ACountBeyondTheRecordStopsAtItsEnd) {
  LoadTemplates();
  struct Case {
    const char* what;
    char type[5];
    Bytes (*make)(bool);
    size_t cut;
  } cases[] = {{"main record cut inside its second table", "PRQZ", MainRecord, 100},
               {"table definition cut inside its second field", "FIQZ", TableDefinition, 30 + 66 + 41},
               {"directory cut inside its second list", "LEQZ", ChoiceListDirectory, 6 + 34 + 33},
               {"menu cut inside its second item", "MENQ", Menu, 24 + 86 + 71},
               {"form list cut inside its second print record", "TFQZ", FormList, 6 + 270 + 101}};
  for (const Case& c : cases) {
    Bytes stored = c.make(false), machine = c.make(true);
    stored.resize(c.cut), machine.resize(c.cut);
    std::vector<uBYTE> data(stored.begin(), stored.end());
    EXPECT_TRUE(SwapResourceByType(1, Type(c.type), sLONG(data.size()), data.data())) << c.what;
    EXPECT_TRUE(GetSwapOverrunFlag()) << c.what;
    // Every whole field before the cut is in the machine's order; a field the cut splits stays.
    const size_t whole = c.cut & ~size_t(1);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + long(whole) - 2, machine.begin())) << c.what;
  }
  Bytes tiny = Record(false).Word(1).Word(0).Byte(15).Byte(15).Word(0).Byte(0x11).Get();
  const Bytes before = tiny;
  EXPECT_TRUE(SwapResourceByType(1, Type("PRQZ"), sLONG(tiny.size()), tiny.data()));
  EXPECT_EQ(tiny, before);
}

// The choice list directory goes through the resource copy with its swapping rule and becomes the
// directory its manager loads.
TEST(LegacyStructureRecordTemplates, TheChoiceListDirectoryIsReadThroughItsRuleInTheCopy) {
  LoadTemplates();
  InstallLegacyResourceConverters();
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes data = ChoiceListDirectory(false);
  OsType type = Type("LEQZ");
  bool goOn = false;
  ASSERT_TRUE(filter.FilterResource(Type("LEQZ"), 0, false, data, type, goOn));
  EXPECT_TRUE(goOn);
  VConstPtrStream stream(data.data(), data.size());
  VValueBag bag;
  ASSERT_EQ(stream.OpenReading(), VE_OK);
  ASSERT_EQ(bag.ReadFromStream(&stream), VE_OK);
  stream.CloseReading();
  VEnumManager_resource lists(nullptr);
  lists.LoadDirectoryFromBag(bag);
  VString name;
  ASSERT_TRUE(lists.GetEnumName(5, name));
  EXPECT_EQ(name.ToUTF8(), "Colors");
  ASSERT_TRUE(lists.GetEnumName(-300, name));
  EXPECT_EQ(name.ToUTF8(), "Sizes");
}

// Form object records: the body of each kind (what follows its two-byte head), as the previous
// format stored it.
Bytes DrawingBody(bool machine, bool matrix) {
  Record r(machine);
  r.Word(5).Word(6).Word(25).Word(106).Word(2).Word(1).Byte(1).Byte(0).Fill(8, 0xAA).Fill(8, 0x55).Word(3).Word(1000);
  if (matrix) r.Word(4).Word(7);
  return r.Get();
}
Bytes TextBody(bool machine) {
  Record r(machine);
  r.Word(30).Word(6).Word(50).Word(106).Fill(8, 0x01).Byte(1).Byte(0x02).Word(3).Word(10).Word(-1).Word(0).Word(2);
  return r.Get();
}
Bytes FieldBody(bool machine) {
  Record r(machine);
  r.Word(40).Word(10).Word(60).Word(110).Byte(1).Byte(0x03).Word(4).Word(12).Word(2).Byte(1).Byte(3).Byte(1);
  r.Byte(2).Byte(1).Byte(0x04).Word(1000).Word(1000).Word(-12);
  return r.Get();
}
Bytes VariableBody(bool machine) {
  Record r(machine);
  r.Word(10).Word(10).Word(30).Word(110).Name("vTotal", 12).Word(4).Byte(1).Byte(0x05).Word(-12).Byte(2).Byte(7);
  r.Word(1000).Word(1001).Byte(28).Byte(3).Word(77).Byte(1).Byte(0).Byte('T').Byte(0x11).Word(0x0100);
  return r.Get();
}
Bytes EntryAttributes(bool machine) {
  Record r(machine);
  r.Word(5).Byte(1).Byte(0).Word(-1).Byte(0).Byte(0).Word(9);
  r.Byte(1).Byte(0).Fill(10, 0x3F).Byte(4).Byte(0).Fill(10, 0x07).Byte(1).Byte(0).Byte(0).Byte(1);
  r.Long(3).Fill(4, 0).Byte(0).Byte(1).Fill(20, 0x66);
  return r.Get();
}
Bytes SubformBody(bool machine) {
  Record r(machine);
  r.Word(70).Word(10).Word(200).Word(300).Word(int16_t(0x8001)).Fill(2, 0x09).Word(-3);
  r.Name("Lines list", 16).Name("Lines input", 18);
  return r.Get();
}

TEST(LegacyStructureRecordTemplates, FormObjectRecordsTakeTheMachinesOrder) {
  LoadTemplates();
  struct Case {
    const char* what;
    sLONG id;
    Bytes stored, machine;
  } cases[] = {{"rectangle, oval or line", 32, DrawingBody(false, false), DrawingBody(true, false)},
               {"matrix", 24, DrawingBody(false, true), DrawingBody(true, true)},
               {"text head", 28, TextBody(false), TextBody(true)},
               {"field head", 29, FieldBody(false), FieldBody(true)},
               {"variable head", 25, VariableBody(false), VariableBody(true)},
               {"entry attributes", 27, EntryAttributes(false), EntryAttributes(true)},
               {"subform", 30, SubformBody(false), SubformBody(true)}};
  const size_t sizes[] = {34, 38, 28, 28, 42, 68, 48};
  size_t n = 0;
  for (Case& c : cases) {
    ASSERT_EQ(c.stored.size(), sizes[n++]) << c.what;
    Bytes data = c.stored;
    sLONG walked = 0;
    EXPECT_EQ(SwapLegacyStructure(c.id, data.data(), 1, &walked, sLONG(data.size())), 0) << c.what;
    EXPECT_EQ(size_t(walked), c.stored.size()) << c.what;
    EXPECT_EQ(data, c.machine) << c.what;
    EXPECT_EQ(SwapLegacyStructureToBigEndian(c.id, data.data(), 0, &walked, sLONG(data.size())), 0) << c.what;
    EXPECT_EQ(data, c.stored) << c.what;
  }
  Bytes variable = VariableBody(false);
  SwapLegacyStructure(25, variable.data(), 1, nullptr, sLONG(variable.size()));
  EXPECT_EQ(WordAt(variable, 24), -12);
  EXPECT_EQ(WordAt(variable, 34), 77);
  EXPECT_EQ(variable[38], 'T');
  Bytes attributes = EntryAttributes(false);
  SwapLegacyStructure(27, attributes.data(), 1, nullptr, sLONG(attributes.size()));
  EXPECT_EQ(WordAt(attributes, 8), 9);
  EXPECT_EQ(LongAt(attributes, 38), 3);
}

// A form of object records goes through the copy in the machine's order: every record as its
// kind's rule turns it.
TEST(LegacyStructureRecordTemplates, TheCopysFormsAgreeWithTheObjectRules) {
  LoadTemplates();
  auto chain = [](bool machine) {
    Record r(machine);
    auto body = [&](uBYTE kind, const Bytes& b) {
      r.Byte(kind).Byte(0);
      for (uBYTE v : b) r.Byte(v);
    };
    body(2, DrawingBody(machine, false));
    body(19, DrawingBody(machine, true));
    body(11, SubformBody(machine));
    body(5, TextBody(machine));
    r.Word(2).Byte('a').Byte('b');
    // A field has a help tip reference and entry attributes after its format, as a variable does.
    body(1, FieldBody(machine));
    r.Byte(3).Byte('#').Byte('#').Byte('#').Word(-2).Word(7).Word(1);
    for (uBYTE v : EntryAttributes(machine)) r.Byte(v);
    r.Byte(0).Byte(0);
    body(9, VariableBody(machine));
    r.Byte(2).Byte('#').Byte('#').Byte(0).Word(5);
    for (uBYTE v : EntryAttributes(machine)) r.Byte(v);
    r.Byte(1).Byte('&').Byte(0).Byte(0);
    return r.Byte(0).Byte(0).Get();
  };
  Bytes data = chain(false);
  ASSERT_TRUE(SwapLegacyFormLayout(data));
  EXPECT_EQ(data, chain(true));
  VConversionResourceFilter filter(nullptr, 15, nullptr, nullptr);
  Bytes form = chain(false);
  OsType type = Type("FOQZ");
  bool goOn = false;
  ASSERT_TRUE(filter.FilterResource(Type("FOQZ"), 3, false, form, type, goOn));
  EXPECT_EQ(form, chain(true));
}

// The swap of a form of object records by its type, as a resource file of the other byte order
// reads it: the page marker copied into its spare byte, the list count, then every list with its
// groups' own lists, in the machine's order and back; a chunked form is left alone.
TEST(LegacyStructureRecordTemplates, AFormOfObjectRecordsTurnsByItsType) {
  LoadTemplates();
  auto form = [](bool machine, bool afterRead) {
    Record r(machine);
    auto body = [&](uBYTE kind, const Bytes& b) {
      r.Byte(kind).Byte(0);
      for (uBYTE v : b) r.Byte(v);
    };
    r.Byte(13).Byte(afterRead ? 13 : 0).Word(2);
    body(2, DrawingBody(machine, false));
    body(19, DrawingBody(machine, true));
    body(11, SubformBody(machine));
    body(5, TextBody(machine));
    r.Word(3).Byte('a').Byte('b').Byte('c').Byte(0);
    body(1, FieldBody(machine));
    r.Byte(3).Byte('#').Byte('#').Byte('#').Word(-2).Word(7).Word(1);
    for (uBYTE v : EntryAttributes(machine)) r.Byte(v);
    r.Byte(1).Byte('&');
    r.Byte(7).Byte(0);
    // The second page: a group of a variable, then a picture of 11 bytes.
    r.Byte(18).Byte(0).Word(5).Word(6).Word(50).Word(60);
    body(9, VariableBody(machine));
    r.Byte(2).Byte('#').Byte('#').Byte(0).Word(0);
    r.Byte(0).Byte(0);
    r.Byte(10).Byte(0).Word(60).Word(10).Word(80).Word(40).Long(11);
    r.Word(11).Word(0).Word(0).Word(20).Word(30).Byte(0x11).Byte(0);
    return r.Byte(0).Byte(0).Get();
  };
  Bytes data = form(false, false);
  EXPECT_TRUE(SwapResourceByType(1, Type("FOQZ"), sLONG(data.size()), data.data()));
  EXPECT_FALSE(GetSwapOverrunFlag());
  EXPECT_EQ(data, form(true, true));
  EXPECT_TRUE(SwapResourceByType(0, Type("FOQZ"), sLONG(data.size()), data.data()));
  EXPECT_EQ(data, form(false, true));
  // Cut anywhere inside a record: nothing beyond the data is touched and the overrun is told.
  const Bytes whole = form(false, false);
  for (size_t cut : {size_t(20), size_t(4 + 36 + 40 + 50 + 10), whole.size() - 10}) {
    Bytes part(whole.begin(), whole.begin() + long(cut));
    SwapResourceByType(1, Type("FOQZ"), sLONG(part.size()), part.data());
    EXPECT_TRUE(GetSwapOverrunFlag()) << cut;
  }
  const Bytes chunked{'F', 'O', 'R', 'M', 0, 0, 0, 4, 1, 2, 3, 4};
  Bytes same = chunked;
  EXPECT_TRUE(SwapResourceByType(1, Type("FOQZ"), sLONG(same.size()), same.data()));
  EXPECT_EQ(same, chunked);
}

}  // namespace legacy_structure_record_templates_test
