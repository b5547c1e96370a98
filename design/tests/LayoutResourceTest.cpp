// The form layout resource: a layout holding one object of every class against a fixture built
// by hand from the chunk tables, both byte orders, the legacy layouts, the runtime definition.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/RuntimeFormDefinition.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "design/tests/LayoutTestSupport.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {

// The bag of a drawing description as the chunk 'draw' holds it: only what differs from the
// keys' defaults, and the two colours.
VValueBag DrawBag(sWORD fillIndex, sWORD lineIndex, sWORD fillMode, sWORD dash) {
  VValueBag bag;
  if (dash != 0) bag.SetWord(VString("line_dashindex"), dash);
  auto color = [](VValueBag* c, sLONG index) {
    c->SetLong(VString("auto"), index);
    c->SetLong(VString("red"), 0);
    c->SetLong(VString("green"), 0);
    c->SetLong(VString("blue"), 0);
  };
  color(bag.AddElement(VString("line_color")), lineIndex);
  if (fillMode != 1) bag.SetWord(VString("fill_mode"), fillMode);
  color(bag.AddElement(VString("fill_color")), fillIndex);
  return bag;
}

// The objects of every class, their fields set to values the readers keep.
struct Sample {
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ~Sample() { document->Release(); }

  template <class T>
  T* Add(T* object, const char* name, LegacyRect r) {
    object->name = VString(name);
    object->bounds = r;
    document->AppendObject(object);
    return object;
  }

  Sample() {
    document->AddPage();
    document->AddPage();
    document->GoToPage(0);
    auto* rect = Add(new RectObject(document), "R", {1, 2, 3, 4});
    rect->styleVariant = 1;
    rect->themesEditable.Set(470, true);
    rect->themesEditable.Set(475, true);
    document->GoToPage(1);
    Add(new RoundRectObject(document), "RR", {10, 10, 20, 20})->styleVariant = 1;
    Add(new OvalObject(document), "O", {10, 30, 20, 40})->styleVariant = 1;
    auto* matrix = Add(new MatrixObject(document), "M", {30, 10, 60, 70});
    matrix->rowCount = 3;
    Add(new TextObject(document), "T", {70, 10, 90, 110})->labelText = VString("Hi");
    Add(new GroupBoxObj(document), "G", {100, 10, 150, 200})->labelText = VString("Box");
    Add(new ImageObject(document), "P", {160, 10, 170, 20})->SetPicture({1, 2, 3});
    auto* library = Add(new LibraryImageObject(document), "S", {160, 30, 170, 40});
    library->pictureNumber = 5;
    library->referenceText = VString("Logo");
    auto* group = Add(new GroupObject(document), "Grp", {0, 0, 0, 0});
    auto* member = new RectObject(document);
    member->name = VString("GR1");
    member->bounds = {200, 10, 210, 20};
    member->styleVariant = 1;
    auto* memberText = new TextObject(document);
    memberText->name = VString("GT");
    memberText->bounds = {200, 30, 220, 80};
    memberText->labelText = VString("x");
    member->next = memberText;
    memberText->previous = member;
    group->AdoptMembers(member, memberText);
    group->RecomputeBounds();
    auto* subform = Add(new SubFormObject(document), "Sub", {230, 10, 300, 300});
    subform->subformFlags = 0x200;
    subform->detailFormName = VString("Detail");
    subform->doubleClickAction = 12;
    subform->selectionMode = 2;
    subform->variableName = VString("vSub");
    auto* field = Add(new FieldObject(document), "F", {310, 10, 330, 110});
    field->fieldNumber = 1;
    field->eventMask = 0x0000000100000002ull;
    field->themesEditable.Set(471, true);
    auto* button = Add(new VarObject(document), "V", {340, 10, 360, 90});
    button->displayType = 2;
    button->dataKind = 9;
    button->variableName = VString("vButton");
    button->SetFormatString(VString("OK"));
    auto* list = Add(new VLayoutGrid(document), "LB", {370, 10, 470, 210});
    list->SetDataSource(VString("aNames"), 10);
    list->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VValueBag* column = list->view->AddElement(VString("column"));
    column->SetString(VString("name"), VString("Col1"));
    column->SetString(VString("variable"), VString("aNames"));
    list->RebuildParts();
    auto* web = Add(new VLayoutWebView(document), "W", {480, 10, 580, 210});
    web->webVariableName = VString("vWeb");
    web->urlVariableName = VString("vURL");
    web->progressVariableName = VString("vProg");
    auto* line = Add(new LineObject(document), "L", {600, 10, 590, 110});
    line->styleVariant = 1;
    line->drawingSpec.fillColor = VQzColor(sWORD(-2));
  }
};

// The fixture, built from the chunk tables of the layout resource and of each object class.
Bytes ExpectedLayout(const std::function<void(Builder&)>& afterFlags = {}) {
  Builder f;
  f.Group("FORM", "LAYO", [&](Builder& b) {
    b.Chunk("Vers", [](Builder& c) { c.W(4).L(0); });
    b.Chunk("KhPr", [](Builder& c) { c.W(0).W(0).Rect(0, 0, -1, -1); });
    b.Chunk("Layr", [](Builder& c) {
      c.W(10).B(0);
      for (int i = 0; i < 10; ++i) c.B(1).B(1).P("");
    });
    // A form record of version 0 (a new form's) writes no 'Rfor'.
    b.Chunk("Nam#", [](Builder& c) {
      for (int i = 0; i < 25; ++i) c.L(0);
    });
    b.BagChunk("draw", DrawBag(-2, -1, 0, 1));
    VValueBag automatic;
    automatic.SetLong(VString("version"), 2);
    automatic.SetWord(VString("font_height"), 12);
    automatic.SetBool(VString("font_automatic"), true);
    b.BagChunk("font", automatic);
    b.Chunk("FLAG", [](Builder& c) {
      c.B(0).L(0x1EBD27FF).W(0).W(0x7FFF).W(0).W(0x7FFF).W(0).W(0);
      c.B(2).B(1).B(1).P("").P("").L(0).W(0).P("").L(8).L(0x1EBD27FF).L(0xF9C06100);
      c.B(0).B(0).B(0).B(0).B(0).L(0);
    });
    if (afterFlags) afterFlags(b);
    b.Chunk("PAG#", [](Builder& c) { c.W(1); });
    // Page 0.
    const VValueBag black = DrawBag(0, 0, 1, 1);
    b.BagChunk("draw", black);
    b.Chunk("RECT", [](Builder& c) { c.Rect(1, 2, 3, 4).P("R").L(0).W(1).B(0).B(0).B(0).B(0).B(0); });
    b.Chunk("Thm#", [](Builder& c) { c.L(2).L(470).L(475); });
    b.Chunk("PAGE", [](Builder& c) { c.W(0); });
    // Page 1.
    b.Chunk("RRCT", [](Builder& c) { c.Rect(10, 10, 20, 20).P("RR").L(0).W(1).B(0).B(0).B(0).B(0).B(0); });
    b.Chunk("OVAL", [](Builder& c) { c.Rect(10, 30, 20, 40).P("O").L(0).W(1).B(0).B(0).B(0).B(0).B(0); });
    b.Chunk("GRID", [](Builder& c) { c.Rect(30, 10, 60, 70).P("M").L(0).W(0).B(0).W(3).W(2).B(0).B(0).B(0).B(0); });
    VValueBag explicitFont;
    explicitFont.SetLong(VString("version"), 2);
    explicitFont.SetString(VString("font_name"), VString(""));
    b.BagChunk("font", explicitFont);
    auto text = [](const char* name, const char* label, LegacyRect r) {
      return [=](Builder& c) {
        c.Rect(r.top, r.left, r.bottom, r.right);
        for (int i = 0; i < 9; ++i) c.B(0);
        c.L(uLONG(std::strlen(label))).Raw(label).P(name).B(0).L(0).L(0).L(0).W(0).B(0).B(0).B(0).B(0).W(0);
      };
    };
    b.Chunk("TEXT", text("T", "Hi", {70, 10, 90, 110}));
    b.Chunk("GRPB", text("G", "Box", {100, 10, 150, 200}));
    b.Chunk("PICT", [](Builder& c) {
      c.Rect(160, 10, 170, 20).L(3).B(1).B(2).B(3).P("P").B(0).B(0).B(0).L(0).W(0);
      for (int i = 0; i < 5; ++i) c.B(0);
    });
    b.Chunk("SPIC", [](Builder& c) {
      c.Rect(160, 30, 170, 40).W(5).P("Logo").P("S").B(0).B(0).B(0).L(0).W(0);
      for (int i = 0; i < 5; ++i) c.B(0);
    });
    b.Chunk("GRUP", [](Builder& c) { c.Rect(200, 10, 220, 80).P("Grp").L(0).W(0).B(0).B(0).B(0).B(0).B(0); });
    b.Group("FORM", "OBJG", [&](Builder& g) {
      g.Chunk("RECT", [](Builder& c) { c.Rect(200, 10, 210, 20).P("GR1").L(0).W(1).B(0).B(0).B(0).B(0).B(0); });
      g.Chunk("TEXT", text("GT", "x", {200, 30, 220, 80}));
    });
    b.Chunk("MULT", [](Builder& c) {
      c.Rect(230, 10, 300, 300).P("Sub").L(0).W(0).W(0x200).W(0).P("Detail").P("");
      c.B(0).B(0).B(0).B(0).B(12).B(0).B(2).B(0).B(0).B(1).L(0).U("vSub").L(8).L(0).L(0).B(0);
    });
    // The editable prefix: bounds, two flag bytes, a word, two zero words, the format padded.
    b.Chunk("FILD", [](Builder& c) {
      c.Rect(310, 10, 330, 110).B(0).B(1).W(0).W(0).W(0).B(0).B(0);
      c.W(1).W(0).B(0).B(0).L(0).W(0).P("F").L(2).B(3).B(0).B(0).L(0).B(0).L(0).B(0).B(0);
      c.L(8).L(2).L(1);
      for (int i = 0; i < 6; ++i) c.B(0);
      c.L(0).B(0).B(0).B(0).B(0).B(0).W(0).B(0).B(0).B(0).L(0).L(0).B(0).B(0).B(0).B(0).W(0).L(0).B(0);
    });
    b.Chunk("Thm#", [](Builder& c) { c.L(1).L(471); });
    b.Chunk("VAR ", [](Builder& c) {
      c.Rect(340, 10, 360, 90).B(0).B(1).W(0).W(0).W(0).P("OK").B(0);
      c.B(8).P("vButton").L(2).L(0);
      for (int i = 0; i < 8; ++i) c.B(0);
      c.W(0).L(0).W(0).P("V").L(0).B(3).B(0).B(0).L(0).B(0).L(0).B(0).B(1).B(0).B(0).L(8).L(0).L(0);
      c.B(0).B(0).B(0).B(0).B(0).B(0).B(9).B(0).L(0).B(0).B(0).B(0).B(0).B(0).W(0).B(0).B(0).B(0);
      c.L(0).L(0).B(0).B(0).B(0).B(0).L(0).L(0).L(0).B(0).W(0).L(0).B(0);
    });
    b.Chunk("GDTL", [](Builder& c) { c.Rect(370, 10, 470, 210).P("LB").W(0).W(0).B(0).B(0).U("aNames").B(1); });
    VValueBag box;
    box.SetString(VString("object_name"), VString("LB"));
    box.SetLong(VString("version"), 1);
    box.AddElement(VString("variable"))->SetString(VString("name"), VString("aNames"));
    box.AddElement(VString("common"));
    box.AddElement(VString("arrays"));
    VValueBag* dimension = box.AddElement(VString("dimension"));
    dimension->SetLong(VString("left"), 10);
    dimension->SetLong(VString("top"), 370);
    dimension->SetLong(VString("right"), 210);
    dimension->SetLong(VString("bottom"), 470);
    box.AddElement(VString("resizing"));
    box.AddElement(VString("drag_and_drop"));
    box.AddElement(VString("language"))->SetString(VString("script_flags"), VString(std::string(64, '0').c_str()));
    box.AddElement(VString("object_properties"))->SetLong(VString("dialect"), 0);
    VValueBag* column = box.AddElement(VString("view"))->AddElement(VString("column"));
    column->SetString(VString("name"), VString("Col1"));
    column->SetString(VString("variable"), VString("aNames"));
    b.BagChunk("LBOX", box);
    b.Chunk("WEBV", [](Builder& c) { c.Rect(480, 10, 580, 210).P("W").B(0).U("vWeb").U("vURL").B(0).B(0).W(0); });
    VValueBag settings;
    settings.SetString(VString("url"), VString("vURL"));
    settings.SetString(VString("progression"), VString("vProg"));
    settings.SetLong(VString("numProc"), 0);
    settings.SetString(VString("scriptFlags"), VString(std::string(64, '0').c_str()));
    settings.SetLong(VString("useIntegratedWebkit"), 0);
    settings.SetBool(VString("allowMethodAccess"), false);
    b.BagChunk("WBVW", settings);
    b.BagChunk("draw", DrawBag(-2, 0, 1, 1));
    b.Chunk("LINE", [](Builder& c) { c.Rect(600, 10, 590, 110).P("L").L(0).W(1).B(0).B(0).B(0).B(0).B(0); });
    b.Chunk("PAGE", [](Builder& c) { c.W(1); });
  });
  return f.bytes;
}

Bytes Save(VLayoutDocument* document, bool other = false) {
  Bytes out;
  EXPECT_TRUE(document->Save(out, false, other));
  return out;
}

}  // namespace

TEST(LayoutResource, EveryClassMatchesTheFixtureAndReadsBack) {
  Sample sample;
  Bytes written = Save(sample.document);
  Bytes expected = ExpectedLayout();
  EXPECT_EQ(HexDiff(written, expected), "");

  auto* read = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ASSERT_EQ(read->LoadFromBytes(written, -1), 0);
  EXPECT_EQ(read->CountPages(), 1);
  EXPECT_EQ(read->GetCurrentPage(), 1);
  EXPECT_EQ(read->CountObjects(0), 1);
  EXPECT_EQ(read->CountObjects(1), 16) << "14 objects and the group's 2 members";
  // Written again, the objects read give the same bytes: every stored property came back.
  EXPECT_EQ(HexDiff(Save(read), expected), "");

  auto* field = static_cast<FieldObject*>(read->FindObjectByName(VString("F")));
  ASSERT_TRUE(field && field->IsField());
  EXPECT_EQ(field->eventMask, 0x0000000100000002ull);
  EXPECT_TRUE(field->themesEditable.Contains(471));
  auto* group = read->FindObjectByName(VString("Grp"));
  ASSERT_TRUE(group && group->IsGroup());
  EXPECT_EQ(group->GetFirstChild()->name.ToUTF8(), "GR1");
  EXPECT_EQ(group->GetFirstChild()->owner, group);
  auto* list = static_cast<VLayoutGrid*>(read->FindObjectByName(VString("LB")));
  ASSERT_TRUE(list && list->IsListBox());
  EXPECT_EQ(list->CountColumns(), 1);
  EXPECT_EQ(list->GetDataSourceDisplayName().ToUTF8(), "aNames");
  read->Release();
}

TEST(LayoutResource, TheOtherByteOrderReadsBackEqual) {
  Sample sample;
  Bytes canonical = Save(sample.document, true);
  ASSERT_GE(canonical.size(), 4u);
  EXPECT_EQ(std::string(canonical.begin(), canonical.begin() + 4), "FORM");
  auto* read = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ASSERT_EQ(read->LoadFromBytes(canonical, -1), 0);
  EXPECT_EQ(HexDiff(Save(read), ExpectedLayout()), "");
  read->Release();
}

// The form information's look, end-user id, right-to-left and published: a chunk of their own
// after the flags, only when one is set; a layout without it (an older one) reads as a new form's
// values, also into a document that had others.
TEST(LayoutResource, TheFormInformationIsStoredAfterTheFlagsOnlyWhenSet) {
  Sample sample;
  VFormProperties& p = sample.document->GetProperties();
  p.look = 6;
  p.endUserEditId = 0x12345678;
  p.rightToLeft = 1;
  p.published = 1;
  const auto info = [](sWORD version, sLONG look, sLONG id, uBYTE rightToLeft, uBYTE published) {
    return [=](Builder& b) { b.Chunk("Finf", [=](Builder& c) { c.W(version).L(look).L(id).B(rightToLeft).B(published); }); };
  };
  const Bytes expected = ExpectedLayout(info(1, 6, 0x12345678, 1, 1));
  EXPECT_EQ(HexDiff(Save(sample.document), expected), "");
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    auto* read = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
    ASSERT_EQ(read->LoadFromBytes(Save(sample.document, other), -1), 0);
    const VFormProperties& r = read->GetProperties();
    EXPECT_EQ(r.look, 6);
    EXPECT_EQ(r.endUserEditId, 0x12345678);
    EXPECT_EQ(r.rightToLeft, 1);
    EXPECT_EQ(r.published, 1);
    EXPECT_EQ(HexDiff(Save(read), expected), "");
    // Loaded again from a layout without the chunk: back to a new form's values.
    ASSERT_EQ(read->LoadFromBytes(ExpectedLayout(), -1), 0);
    EXPECT_EQ(read->GetProperties().look, 0);
    EXPECT_EQ(read->GetProperties().endUserEditId, 0);
    EXPECT_EQ(read->GetProperties().rightToLeft, 0);
    EXPECT_EQ(HexDiff(Save(read), ExpectedLayout()), "");
    read->Release();
  }
  // What a reader keeps of chunks it did not write: a version it does not know and a look the
  // dialog cannot show give a new form's values there.
  struct Case {
    sWORD version;
    sLONG look;
    sLONG lookRead, idRead;
  };
  for (const Case& c : {Case{0, 5, 0, 0}, Case{1, 3, 0, 77}, Case{1, -1, -1, 77}, Case{2, 7, 7, 77}}) {
    SCOPED_TRACE(c.version * 100 + c.look);
    auto* read = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
    ASSERT_EQ(read->LoadFromBytes(ExpectedLayout(info(c.version, c.look, 77, 2, 0)), -1), 0);
    EXPECT_EQ(read->GetProperties().look, c.lookRead);
    EXPECT_EQ(read->GetProperties().endUserEditId, c.idRead);
    EXPECT_EQ(read->GetProperties().rightToLeft, c.idRead ? 1 : 0);
    read->Release();
  }
}

TEST(LayoutResource, RuntimeDefinitionHasEveryPageInOrder) {
  Sample sample;
  Bytes written = Save(sample.document);
  sLONG error = -99;
  VFormRecord* definition = BuildRuntimeFormDefinition(nullptr, nullptr, 0, 0, written, &error);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(definition->GetLastPageIndex(), 1);
  std::vector<int> kinds[2];
  std::vector<std::string> names[2];
  for (int page = 0; page < 2; ++page) {
    for (VObjectRecord* r = definition->pages[size_t(page)].first; r; r = r->next) {
      kinds[page].push_back(r->kind);
      names[page].push_back(r->name.ToUTF8());
      if (r == definition->pages[size_t(page)].last) break;
    }
  }
  EXPECT_EQ(kinds[0], std::vector<int>({2}));
  EXPECT_EQ(kinds[1], std::vector<int>({3, 4, 19, 5, 20, 10, 21, 18, 2, 5, 11, 9, 9, 22, 24, 6}));
  EXPECT_EQ(names[1][7], "Grp");
  EXPECT_EQ(names[1][8], "GR1");
  EXPECT_EQ(definition->eventMask, kDefaultFormEventMask);
  EXPECT_EQ(definition->maxWidth, 0x7FFF);
  VObjectRecord* record = definition->pages[1].first;
  while (record && record->name.ToUTF8() != "F") record = record->next;
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->kind, kRecordActive);
  auto* field = static_cast<VActiveObjectRecord*>(record);
  EXPECT_EQ(field->fieldNumber, 1);
  EXPECT_EQ(field->eventMask, 0x0000000100000002ull);
  DisposeFormDefinition(definition, true);
  EXPECT_EQ(definition, nullptr);
}

TEST(LayoutResource, LegacyLayouts) {
  // One page: a rectangle record (kind 2) and a text record (kind 5), then a header of kind 0.
  auto rect = [](Builder& b) {
    b.B(2).B(0).Rect(5, 6, 15, 16).W(1).W(0).B(1).B(0);
    for (int i = 0; i < 16; ++i) b.B(0xFF);
    b.W(0).W(0);
  };
  Builder onePage;
  rect(onePage);
  onePage.B(5).B(0).Rect(20, 6, 30, 60);
  for (int i = 0; i < 8; ++i) onePage.B(0);
  onePage.B(1).B(0).W(3).W(10).W(0).W(0).W(0).W(2).Raw("ab");
  onePage.B(0).B(0);
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  EXPECT_EQ(document->LoadFromBytes(onePage.bytes, -1), 0);
  EXPECT_EQ(document->CountPages(), 1);
  ASSERT_EQ(document->CountObjects(1), 2);
  LayoutObject* first = document->GetPageFirstObject(1);
  EXPECT_EQ(first->GetObjectType(), kObjectRect);
  EXPECT_EQ(first->bounds, (LegacyRect{5, 6, 15, 16}));
  EXPECT_EQ(first->name.ToUTF8(), "Rectangle1") << "records have no names: the kind's default one";
  auto* label = static_cast<TextObject*>(first->next);
  EXPECT_EQ(label->labelText.ToUTF8(), "ab");
  EXPECT_EQ(label->fontSpec.size, 10);

  // Field records: after the format, the help tip reference (marker -2, tip number, last word),
  // then, when the last word is not 0, the entry attributes and the entry filter. A second field
  // with a last word of 0 and a rectangle follow.
  auto field = [](Builder& b, sWORD number) {
    b.B(1).B(0).Rect(40, 6, 55, 80).B(0).B(0).W(3).W(10).W(uWORD(number)).B(0).B(1).B(0).B(0).B(0).B(0).W(0).W(0).W(0);
  };
  Builder fields;
  field(fields, 2);
  fields.P("###").W(uWORD(-2)).W(7).W(1);
  Bytes attributes(68, 0);
  attributes[0] = 5, attributes[4] = 8, attributes[8] = 9, attributes[34] = 0;
  fields.bytes.insert(fields.bytes.end(), attributes.begin(), attributes.end());
  fields.P("&&").B(0);
  field(fields, 3);
  fields.B(0).B(0).W(0);
  rect(fields);
  fields.B(0).B(0);
  EXPECT_EQ(document->LoadFromBytes(fields.bytes, -1), 0);
  ASSERT_EQ(document->CountObjects(1), 3);
  auto* tipped = static_cast<FieldObject*>(document->GetPageFirstObject(1));
  ASSERT_EQ(tipped->GetObjectType(), kObjectField);
  EXPECT_EQ(tipped->GetHelpTip().GetTipNumber(), 7);
  ASSERT_NE(tipped->GetEntryAttributes(), nullptr);
  EXPECT_EQ(tipped->GetEntryAttributes()->choiceListID, 5);
  EXPECT_EQ(tipped->GetEntryAttributes()->requiredListID, 8);
  EXPECT_EQ(tipped->GetEntryAttributes()->excludedListID, 9);
  EXPECT_FALSE(tipped->IsEnterable());
  VString filter;
  tipped->GetEntryFilter(filter);
  EXPECT_EQ(filter.ToUTF8(), "&&");
  auto* plain = static_cast<FieldObject*>(tipped->next);
  ASSERT_EQ(plain->GetObjectType(), kObjectField);
  EXPECT_EQ(plain->GetEntryAttributes(), nullptr);
  EXPECT_EQ(plain->next->GetObjectType(), kObjectRect);
  EXPECT_EQ(plain->next->bounds, (LegacyRect{5, 6, 15, 16}));
  // Entry attributes that run past the record refuse the layout.
  Builder cut;
  field(cut, 2);
  cut.P("#").W(1).W(5);
  EXPECT_NE(document->LoadFromBytes(cut.bytes, -1), 0);

  // With pages: 13, a spare byte, the page count, then one chain per page from page 1.
  Builder pages;
  pages.B(13).B(0).W(3);
  rect(pages);
  pages.B(0).B(0);
  pages.B(7).B(0);  // kind 7 ends a chain too
  rect(pages);
  pages.B(0).B(0);
  document->LoadFromBytes(pages.bytes, -1);
  EXPECT_EQ(document->CountPages(), 3);
  EXPECT_EQ(document->CountObjects(0), 0);
  EXPECT_EQ(document->CountObjects(1), 1);
  EXPECT_EQ(document->CountObjects(2), 0);
  EXPECT_EQ(document->CountObjects(3), 1);
  EXPECT_EQ(document->GetProperties().eventMask, 0x1EBD3FFFu);
  document->Release();
}
