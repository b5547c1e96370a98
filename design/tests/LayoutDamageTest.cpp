// Damaged layouts: every cut point of a layout holding every class, and a bounded run of
// corruptions, through both readers. They give errors, never a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/RuntimeFormDefinition.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "design/tests/LayoutTestSupport.h"
#include "fuzz/HeapPeak.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {

// A layout with objects whose chunks hold counts, strings, nested groups and bags.
Bytes SampleLayout(bool otherOrder) {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();
  document->AddPage();
  auto add = [&](LayoutObject* o, const char* name) {
    o->name = VString(name);
    o->bounds = {10, 10, 40, 100};
    document->AppendObject(o);
    return o;
  };
  static_cast<TextObject*>(add(new TextObject(document), "T"))->labelText = VString("label");
  auto* group = static_cast<GroupObject*>(add(new GroupObject(document), "G"));
  auto* member = new OvalObject(document);
  member->bounds = {1, 1, 5, 5};
  group->AdoptMembers(member, member);
  auto* field = static_cast<FieldObject*>(add(new FieldObject(document), "F"));
  field->entryFilter = VString("&9");
  field->MakeEntryAttributes().defaultValueText = VString("none");
  field->MakeEntryAttributes().firstBound.kind = 1;
  auto* variable = static_cast<VarObject*>(add(new VarObject(document), "V"));
  variable->variableName = VString("v");
  variable->defaultValuesText = VString("a\rb");
  variable->themesEditable.Set(472, true);
  auto* list = static_cast<VLayoutGrid*>(add(new VLayoutGrid(document), "L"));
  list->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  list->view->AddElement(VString("column"))->SetString(VString("name"), VString("c"));
  list->RebuildParts();
  add(new VLayoutWebView(document), "W");
  Bytes out;
  document->Save(out, false, otherOrder);
  document->Release();
  return out;
}

// Both readers over the data; answers whether the design reader reported an error.
bool ReadBoth(const Bytes& data) {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  sLONG error = document->LoadFromBytes(data, -1);
  document->CountAllObjects();
  document->Release();
  sLONG runtimeError = 0;
  VFormRecord* definition = BuildRuntimeFormDefinition(nullptr, nullptr, 0, 0, data, &runtimeError);
  DisposeFormDefinition(definition, true);
  return error != 0;
}

}  // namespace

TEST(LayoutDamage, EveryCutPointGivesAnError) {
  for (bool other : {false, true}) {
    Bytes whole = SampleLayout(other);
    ASSERT_FALSE(ReadBoth(whole));
    for (size_t length = 4; length < whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + long(length));
      EXPECT_TRUE(ReadBoth(cut)) << "cut at " << length;
    }
  }
}

TEST(LayoutDamage, CorruptedLayoutsNeverCrash) {
  std::mt19937 random(20240607);
  const Bytes whole[2] = {SampleLayout(false), SampleLayout(true)};
  const uLONG kExtremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80000001, 0x00010000};
  // CI runs a bounded number of rounds; QZ_LAYOUT_FUZZ_ROUNDS asks for more.
  const char* asked = std::getenv("QZ_LAYOUT_FUZZ_ROUNDS");
  const int rounds = asked ? std::atoi(asked) : 3000;
  for (int round = 0; round < rounds; ++round) {
    Bytes data = whole[round & 1];
    int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      size_t at = random() % data.size();
      if (random() % 3 == 0 && at + 4 <= data.size()) {
        uLONG v = kExtremes[random() % std::size(kExtremes)];
        std::memcpy(data.data() + at, &v, 4);
      } else {
        data[at] = uBYTE(random());
      }
    }
    ReadBoth(data);
  }
  // Legacy layouts of random bytes, with and without pages.
  for (int round = 0; round < 500; ++round) {
    Bytes data(size_t(random() % 200));
    for (auto& b : data) b = uBYTE(random() % 24);
    if (!data.empty() && round % 2) data[0] = 13;
    ReadBoth(data);
  }
}

// Layouts claiming a million objects: a group and a page whose lengths announce a million
// objects' bytes around the three that are there, and a legacy layout announcing the most pages
// its count holds. Both readers give an error or what is there, and reserve nothing for the rest.
TEST(LayoutDamage, AMillionObjectsClaimedGiveAnErrorWithBoundedMemory) {
  Builder objects;
  for (int i = 0; i < 3; ++i) objects.Chunk("OVAL", [&](Builder& c) { c.Rect(0, 0, sWORD(5 + i), 5); });
  const uLONG million = 1000000u * 16u;  // an oval chunk is 16 bytes
  Builder chunked;
  chunked.Tag("FORM").L(million + 64).Tag("LAYO");
  chunked.Chunk("PAG#", [](Builder& c) { c.W(1); });
  chunked.Tag("FORM").L(million).Tag("OBJS");
  chunked.bytes.insert(chunked.bytes.end(), objects.bytes.begin(), objects.bytes.end());
  chunked.Chunk("PAGE", [](Builder& c) { c.W(0); });
  // The same objects as a whole layout, the page chunk claiming the million.
  Builder page;
  page.Group("FORM", "LAYO", [&](Builder& b) {
    b.Chunk("PAG#", [](Builder& c) { c.W(1); });
    b.bytes.insert(b.bytes.end(), objects.bytes.begin(), objects.bytes.end());
    b.Tag("PAGE").L(million).W(0);
  });
  Bytes legacy = {13, 0, 0x7F, 0xFF, 4, 0};
  legacy.resize(legacy.size() + 40, 0);
  for (const Bytes* data : {&chunked.bytes, &page.bytes, &legacy}) {
    bool failed = false;
    const size_t peak = QzPeakHeapGrowth([&] { failed = ReadBoth(*data); });
    EXPECT_LT(peak, size_t(1) << 20);
    if (data != &legacy) {
      EXPECT_TRUE(failed);
    }
  }
}

// Members whose group chunk is missing (the object before them is no group) are dropped; a
// chunk after them that belongs to the last object read must not reach a dropped member.
TEST(LayoutDamage, MembersWithoutTheirGroupAreDroppedWithNothingPointingToThem) {
  Builder layout;
  layout.Group("FORM", "LAYO", [&](Builder& b) {
    b.Chunk("PAG#", [](Builder& c) { c.W(1); });
    b.Chunk("OVAL", [](Builder& c) { c.Rect(0, 0, 5, 5); });
    b.Group("FORM", "OBJG", [](Builder& g) { g.Chunk("OVAL", [](Builder& c) { c.Rect(1, 1, 4, 4); }); });
    b.Chunk("Thm#", [](Builder& c) { c.L(0); });
    b.Chunk("Calc", [](Builder& c) { c.L(7); });
    b.Chunk("PAGE", [](Builder& c) { c.W(0); });
    b.Chunk("PAGE", [](Builder& c) { c.W(1); });
  });
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->LoadFromBytes(layout.bytes, -1);
  EXPECT_LE(document->CountAllObjects(), 1);
  document->Release();
  ReadBoth(layout.bytes);
}

// A group followed by two sets of members keeps the first; the second is dropped, not leaked.
TEST(LayoutDamage, ASecondSetOfMembersForOneGroupIsDropped) {
  Builder layout;
  layout.Group("FORM", "LAYO", [&](Builder& b) {
    b.Chunk("PAG#", [](Builder& c) { c.W(1); });
    b.Chunk("GRUP", [](Builder& c) { c.Rect(0, 0, 9, 9); });
    b.Group("FORM", "OBJG", [](Builder& g) { g.Chunk("OVAL", [](Builder& c) { c.Rect(1, 1, 4, 4); }); });
    b.Group("FORM", "OBJG", [](Builder& g) {
      g.Chunk("OVAL", [](Builder& c) { c.Rect(2, 2, 5, 5); });
      g.Chunk("RECT", [](Builder& c) { c.Rect(3, 3, 6, 6); });
    });
    b.Chunk("PAGE", [](Builder& c) { c.W(0); });
    b.Chunk("PAGE", [](Builder& c) { c.W(1); });
  });
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->LoadFromBytes(layout.bytes, -1);
  EXPECT_EQ(document->CountAllObjects(), 2);  // the group and its first member
  document->Release();
  ReadBoth(layout.bytes);
}

TEST(LayoutDamage, DeepNestingIsRefused) {
  // Groups nested far deeper than any layout: the readers stop with an error.
  Builder inner;
  inner.Chunk("GRUP", [](Builder& c) { c.Rect(0, 0, 1, 1); });
  for (int depth = 0; depth < 200; ++depth) {
    Builder outer;
    outer.Chunk("GRUP", [](Builder& c) { c.Rect(0, 0, 1, 1); });
    outer.Group("FORM", "OBJG", [&](Builder& g) { g.bytes.insert(g.bytes.end(), inner.bytes.begin(), inner.bytes.end()); });
    inner = outer;
  }
  Builder layout;
  layout.Group("FORM", "LAYO", [&](Builder& b) {
    b.Chunk("PAG#", [](Builder& c) { c.W(1); });
    b.bytes.insert(b.bytes.end(), inner.bytes.begin(), inner.bytes.end());
    b.Chunk("PAGE", [](Builder& c) { c.W(0); });
    b.Chunk("PAGE", [](Builder& c) { c.W(1); });
  });
  EXPECT_TRUE(ReadBoth(layout.bytes));
}

TEST(LayoutDamage, TheDeepestGroupTheEditorMakesSavesAndReadsBack) {
  // Grouped again and again: the editor stops where the readers stop, so what it saves opens.
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();
  auto* oval = new OvalObject(document);
  oval->bounds = {1, 1, 5, 5};
  document->AppendObject(oval);
  oval->selected = 1;
  int made = 0;
  while (made < 100 && document->GroupSelection()) ++made;
  EXPECT_EQ(made, 32);
  const sLONG objects = document->CountAllObjects();
  for (bool other : {false, true}) {
    Bytes saved;
    ASSERT_TRUE(document->Save(saved, false, other));
    auto* reread = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
    EXPECT_EQ(reread->LoadFromBytes(saved, -1), 0);
    EXPECT_EQ(reread->CountAllObjects(), objects);
    reread->Release();
    sLONG runtimeError = 0;
    VFormRecord* definition = BuildRuntimeFormDefinition(nullptr, nullptr, 0, 0, saved, &runtimeError);
    EXPECT_EQ(runtimeError, 0);
    DisposeFormDefinition(definition, true);
  }
  document->Release();
}
