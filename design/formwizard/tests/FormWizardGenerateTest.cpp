// Forms generated for a table: objects made to their natural size, the button bars of the
// families, the styles' looks on objects, and every decorator style's input and output forms
// fitted inside their form and stored in the table's form list.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/ImageObject.h"
#include "design/LayoutNaturalSize.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "design/VarObject.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormDecorator.h"
#include "design/formwizard/AFormPlatform.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/WizardPictures.h"
#include "design/formwizard/WizardResources.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

// Twelve fields of every kind a form shows: three alpha fields, a date, a boolean, a picture,
// integers of three sizes, a real, a time and a text.
const char* kPeopleStructure = R"(<base name="People" uuid="5A1E0C0DE0000000000000000000F0B1">
  <table name="Person">
    <field name="name" type="10" limiting_length="40"/>
    <field name="first" type="10" limiting_length="30"/>
    <field name="city" type="10" limiting_length="40"/>
    <field name="born" type="8"/>
    <field name="active" type="1"/>
    <field name="photo" type="12"/>
    <field name="visits" type="3"/>
    <field name="serial" type="5"/>
    <field name="amount" type="6"/>
    <field name="callAt" type="9"/>
    <field name="notes" type="14"/>
    <field name="code" type="4"/>
  </table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/></table>
</base>)";

class FormWizardGenerate : public WizardDatabaseTest {
 protected:
  FormWizardGenerate() : WizardDatabaseTest(kPeopleStructure) {}
  void SetUp() override {
    person = OpenTable("Person");
    ASSERT_TRUE(person);
    auto group = std::make_unique<AFieldGroup>(person);
    for (sLONG f = 1; f <= 12; ++f) group->Append(0, f);
    groups.Append(std::move(group));
  }
  void TearDown() override {
    document->Release();
  }
  std::unique_ptr<AFormSample> Open(sLONG kind, sLONG id, AFieldGroupArray* g = nullptr) {
    return std::unique_ptr<AFormSample>(OpenSample(kind, id, person, g ? g : &groups, document, VString("Generated")));
  }
  // Every object of every page of the document, with its page.
  std::vector<std::pair<sLONG, LayoutObject*>> Objects() const {
    std::vector<std::pair<sLONG, LayoutObject*>> all;
    for (sLONG page = 0; page <= document->CountPages(); ++page)
      for (LayoutObject* o = document->GetPageFirstObject(page); o; o = o->GetNext()) all.emplace_back(page, o);
    return all;
  }

  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  VDBQzTableProxy* person = nullptr;
  AFieldGroupArray groups;
};

bool Overlap(const LegacyRect& a, const LegacyRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const LegacyRect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
         std::to_string(r.right) + ")";
}

}  // namespace

// --- natural sizes ---------------------------------------------------------------------------------------

TEST(FormWizardNaturalSize, TextsButtonsAndPicturesAskForWhatTheyShow) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  TextObject shortText(d), longText(d), twoLines(d);
  for (TextObject* t : {&shortText, &longText, &twoLines}) {
    t->fontSpec = VLayoutObjectFontSpec(VString("DejaVu Sans"), 12, 0, 0, -1, false);
  }
  shortText.SetText(VString("Name"));
  longText.SetText(VString("Name of the person"));
  twoLines.SetText(VString("Name\rof the person"));
  sWORD w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
  GetNaturalSize(shortText, w1, h1);
  GetNaturalSize(longText, w2, h2);
  GetNaturalSize(twoLines, w3, h3);
  EXPECT_GT(w1, 20);
  EXPECT_GT(w2, w1 * 2) << "a longer text is wider";
  EXPECT_EQ(h1, h2);
  TextObject secondLine(d);
  secondLine.fontSpec = shortText.fontSpec;
  secondLine.SetText(VString("of the person"));
  sWORD w4 = 0, h4 = 0;
  GetNaturalSize(secondLine, w4, h4);
  EXPECT_EQ(w3, w4) << "the widest line";
  EXPECT_EQ(h3, 2 * h1) << "two lines";

  VarObject button(d);
  button.SetDisplayType(2, false);
  button.fontSpec = shortText.fontSpec;
  button.SetFormatString(VString("Name"));
  sWORD bw = 0, bh = 0;
  GetNaturalSize(button, bw, bh);
  EXPECT_GT(bw, w1) << "the title with the frame around it";
  EXPECT_GT(bh, h1);

  LibraryImageObject picture(d);
  sWORD pw = 0, ph = 0;
  GetNaturalSize(picture, pw, ph);
  EXPECT_EQ(pw, 32);
  EXPECT_EQ(ph, 32);
  picture.bounds = LegacyRect{10, 10, 40, 90};
  SetToNaturalSize(picture);
  EXPECT_EQ(picture.bounds, (LegacyRect{10, 10, 40, 90})) << "a picture it cannot measure keeps its bounds";
  d->Release();
}

// --- styles on objects -----------------------------------------------------------------------------------

TEST(FormWizardStyles, AStyleGivesFontBorderLookAndColoursAndATransparentOneNoFill) {
  std::vector<uBYTE> data(6, 0);
  SetRecordWord(data, 0, 1);
  AStyle plain;
  plain.number = 1000;
  plain.fontSource = -1;
  plain.fontNumber = 0;
  plain.size = 14;
  plain.face = 1;
  plain.justification = 11;
  plain.border = 4;
  plain.foreground = 2;
  plain.background = 0;
  AStyle clear = plain;
  clear.number = 1001;
  clear.background = kStyleTransparent;
  clear.fontSource = 0;
  clear.justification = 9;
  AppendStyleEntry(data, plain);
  AppendStyleEntry(data, clear);
  SetRecordWord(data, 4, 2);
  AStyleSet set(data, 851);
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  TextObject a(d), b(d);
  a.NormalizeDrawingSpec();
  b.NormalizeDrawingSpec();
  set.Apply(a, 1000);
  EXPECT_EQ(a.fontSpec.size, 14);
  EXPECT_EQ(a.fontSpec.style, 1);
  EXPECT_EQ(a.fontSpec.justification, 11);
  EXPECT_EQ(a.styleVariant, 4) << "the border";
  EXPECT_FALSE(a.IsTransparent());
  EXPECT_EQ(a.drawingSpec.lineColor.GetRed(), 221) << "colour 2";
  EXPECT_EQ(a.drawingSpec.fillColor.GetRed(), 255) << "0 as a background is white";
  b.fontSpec.size = 10;
  set.Apply(b, 1001);
  EXPECT_EQ(b.fontSpec.size, 10) << "a style without a font changes only the justification";
  EXPECT_EQ(b.fontSpec.justification, 9);
  EXPECT_TRUE(b.IsTransparent());
  EXPECT_EQ(b.drawingSpec.fillColor.GetPaletteIndex(), -2) << "background 1001";
  // Palette codes take the system palette while the program has no colour list.
  EXPECT_EQ(WizardColor(256, false).GetRed(), 255);
  EXPECT_EQ(WizardColor(256 + 215, false).GetRed(), 0xEE);
  EXPECT_EQ(WizardColor(1000, false).GetPaletteIndex(), -1);
  d->Release();
}

// --- button bars -----------------------------------------------------------------------------------------

namespace {

std::vector<uBYTE> Layout(sWORD family, sWORD placement, std::vector<std::pair<sWORD, bool>> entries) {
  std::vector<uBYTE> layout(kButtonLayoutHeader + entries.size() * kButtonLayoutEntrySize, 0);
  SetRecordWord(layout, 0, family);
  SetRecordWord(layout, 2, placement);
  SetRecordWord(layout, 4, sWORD(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    SetRecordWord(layout, kButtonLayoutHeader + i * kButtonLayoutEntrySize, entries[i].first);
    SetRecordWord(layout, kButtonLayoutHeader + i * kButtonLayoutEntrySize + 2, entries[i].second ? 1 : 0);
  }
  return layout;
}

std::vector<LayoutObject*> ChainObjects(LayoutObject* chain) {
  std::vector<LayoutObject*> objects;
  for (LayoutObject* o = FirstInChain(chain); o; o = o->GetNext()) objects.push_back(o);
  return objects;
}

}  // namespace

TEST_F(FormWizardGenerate, TwoSeparatorsInARowGiveOneAndPageButtonsCanBeLeftOut) {
  std::unique_ptr<AButtonFamily> regular(NewButtonFamily(852));
  ASSERT_TRUE(regular);
  const LegacyRect area{0, 0, 200, 2000};
  sWORD count = -1;
  LayoutObject* bar = regular->BuildButtonBar(document, Layout(852, 1, {{2, true}, {1006, false}, {1006, false}, {1, true}}),
                                              area, true, true, kBarPreview, count);
  std::vector<LayoutObject*> objects = ChainObjects(bar);
  ASSERT_EQ(objects.size(), 3u) << "OK, one separator, Cancel";
  EXPECT_EQ(objects[1]->GetObjectType(), kObjectLibraryPicture);
  EXPECT_EQ(static_cast<LibraryImageObject*>(objects[1])->pictureNumber, -2090) << "its number from the format in a row";
  EXPECT_EQ(count, 0);
  // In a row each button starts after the one before it, at the area's top, on layer 2.
  EXPECT_EQ(objects[0]->bounds.top, 0);
  EXPECT_GE(objects[1]->bounds.left, objects[0]->bounds.right + 5);
  EXPECT_GE(objects[2]->bounds.left, objects[1]->bounds.right + 5);
  for (LayoutObject* o : objects) EXPECT_EQ(o->level, 2);
  EXPECT_EQ(static_cast<VarObject*>(objects[0])->GetFormatString().ToUTF8(), "OK");
  DeleteChain(bar, false);

  bar = regular->BuildButtonBar(document, Layout(852, 1, {{8, true}, {9, true}}), area, true, true,
                                kBarPreview | kBarWithoutPages, count);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(FormWizardGenerate, AColumnKeepsTheButtonsThatFitAndCountsTheOthers) {
  std::unique_ptr<AButtonFamily> regular(NewButtonFamily(852));
  ASSERT_TRUE(regular);
  const std::vector<uBYTE> layout = Layout(852, 4, {{3, true}, {4, true}, {5, true}, {6, true}});
  sWORD count = 0;
  LayoutObject* all = regular->BuildButtonBar(document, layout, LegacyRect{0, 0, 1000, 400}, true, true, kBarPreview, count);
  const std::vector<LayoutObject*> four = ChainObjects(all);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(count, 0);
  const sWORD height = sWORD(four[1]->bounds.bottom - four[0]->bounds.top);
  // A column's text buttons are as wide as the widest title needs and stand under each other.
  for (LayoutObject* o : four) EXPECT_EQ(o->bounds.right - o->bounds.left, four[0]->bounds.right - four[0]->bounds.left);
  EXPECT_EQ(four[1]->bounds.top, four[0]->bounds.bottom);
  // Placement 4 follows the window's width.
  for (LayoutObject* o : four) EXPECT_EQ(o->resizeFlags & 0x0F, 2);
  DeleteChain(all, false);
  LayoutObject* some = regular->BuildButtonBar(document, layout, LegacyRect{0, 0, height, 400}, true, true, kBarPreview, count);
  EXPECT_EQ(ChainObjects(some).size(), 2u);
  EXPECT_EQ(count, 2) << "two found no place";
  DeleteChain(some, false);
}

TEST_F(FormWizardGenerate, AnActionTheFamilyHasNotIsATextButtonTitledFromTheActions) {
  std::unique_ptr<AButtonFamily> glass(NewButtonFamily(867));
  ASSERT_TRUE(glass);
  LayoutObject* button = glass->MakeButton(document, 12, 5, 7, nullptr, 0, false, 1);
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->IsVariable());
  auto* variable = static_cast<VarObject*>(button);
  EXPECT_EQ(variable->displayType, 2);
  EXPECT_EQ(variable->GetFormatString().ToUTF8(), GetActionTitle(12).ToUTF8());
  EXPECT_FALSE(GetActionTitle(12).IsEmpty());
  EXPECT_EQ(button->bounds.top, 5);
  EXPECT_EQ(button->bounds.left, 7);
  AcquireActionList();
  const AActionEntry* entry = FindAction(12);
  ASSERT_TRUE(entry);
  EXPECT_EQ(variable->actionCode, entry->code);
  EXPECT_EQ(button->GetName().ToUTF8(), entry->objectName.ToUTF8());
  ReleaseActionList();
  DeleteChain(button, false);
}

TEST(FormWizardButtonBars, ABarIsAlignedByItsPlacementOnlyRightOrDown) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  struct Case {
    sWORD placement;
    LegacyRect area;
    LegacyRect expected;
  } cases[] = {
      {1, {0, 0, 100, 300}, {10, 20, 30, 60}},    // left: as it is
      {2, {0, 0, 100, 300}, {10, 130, 30, 170}},  // centred
      {3, {0, 0, 100, 300}, {10, 260, 30, 300}},  // right
      {7, {0, 0, 100, 300}, {10, 260, 30, 300}},
      {5, {0, 0, 100, 300}, {40, 20, 60, 60}},    // centred down
      {6, {0, 0, 100, 300}, {80, 20, 100, 60}},   // bottom
      {3, {0, 0, 100, 50}, {10, 20, 30, 60}},     // no move to the left
  };
  for (const Case& c : cases) {
    auto* r = new RectObject(d);
    r->bounds = LegacyRect{10, 20, 30, 60};
    AlignButtonBar(r, c.area, c.placement);
    EXPECT_EQ(r->bounds, c.expected) << "placement " << c.placement;
    delete r;
  }
  d->Release();
}

// --- decorators ------------------------------------------------------------------------------------------

TEST_F(FormWizardGenerate, StyleNineAndUnknownStylesMakeNoDecoratorAndNoObjects) {
  std::unique_ptr<AFormSample> sample = Open(1, 861);
  ASSERT_TRUE(sample);
  for (sWORD style : {9, 0, 12, -1}) EXPECT_EQ(CreateDecorator(style, sample.get(), false), nullptr) << style;
  for (sWORD style : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) {
    std::unique_ptr<AFormDecorator> decorator(CreateDecorator(style, sample.get(), true));
    ASSERT_TRUE(decorator) << style;
    EXPECT_EQ(decorator->GetStyleNumber(), style);
    EXPECT_TRUE(decorator->IsPreview());
  }
  sample->SetDecoratorStyle(9);
  const sLONG id = sample->GenerateForm(0);
  ASSERT_NE(id, 0) << "an empty form is still stored";
  EXPECT_TRUE(Objects().empty());
}

TEST_F(FormWizardGenerate, APrintFormHasNoButtonBarAndANarrowFormNoObjects) {
  std::unique_ptr<AFormSample> print = Open(3, 861);
  ASSERT_TRUE(print);
  std::unique_ptr<AFormDecorator> decorator(CreateDecorator(3, print.get(), false));
  sWORD placement = -1;
  EXPECT_EQ(decorator->MakeButtonBar(LegacyRect{0, 0, 1000, 1000}, true, placement), nullptr);
  EXPECT_FALSE(decorator->HasButtons());
  std::unique_ptr<AFormSample> screen = Open(1, 863);
  ASSERT_TRUE(screen);
  screen->ClearForm();
  std::unique_ptr<AFormDecorator> simple(CreateDecorator(3, screen.get(), false));
  EXPECT_TRUE(simple->HasButtons());
  BuildPageForm(*screen, *simple, LegacyRect{0, 0, 400, 39});
  EXPECT_TRUE(Objects().empty()) << "a form 39 wide";
  BuildPageForm(*screen, *simple, LegacyRect{0, 0, 39, 400});
  EXPECT_TRUE(Objects().empty()) << "a form 39 high";
}

TEST_F(FormWizardGenerate, EveryStyleFitsATwelveFieldTableInsideItsInputAndOutputForms) {
  struct Case {
    sLONG kind, id;
    sWORD style;
  };
  std::vector<Case> cases;
  const std::pair<sLONG, sWORD> screens[] = {{861, 1}, {862, 2}, {863, 3}, {864, 4}, {865, 5},
                                             {866, 6}, {867, 7}, {868, 8}, {870, 10}, {871, 11}};
  for (const auto& [id, style] : screens) {
    cases.push_back({1, id, style});
    cases.push_back({2, id, style});
  }
  for (sLONG id : {861, 862, 863}) {
    cases.push_back({3, id, 0});
    cases.push_back({4, id, 0});
  }
  VFormList* list = db.Database()->GetTableFormList(person);
  ASSERT_TRUE(list);
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", sample " + std::to_string(c.id));
    std::unique_ptr<AFormSample> sample = Open(c.kind, c.id);
    ASSERT_TRUE(sample);
    if (c.style) {
      EXPECT_EQ(sample->GetDecoratorStyle(), c.style);
    }
    LegacyRect form{0, 0, 32767, 32767};
    if (auto* page = dynamic_cast<AFormSamplePageScreen*>(sample.get())) form = page->GetFormSize();
    if (auto* page = dynamic_cast<AFormSamplePagePrint*>(sample.get())) form = page->GetFormSize();
    const sLONG before = list->CountForms();
    const sLONG id = sample->GenerateForm(0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(list->CountForms(), before + 1);
    EXPECT_EQ(list->FindFormByKey(id), before + 1);
    std::vector<LegacyRect> fields;
    std::vector<sLONG> pages;
    sLONG shownFields = 0;
    for (const auto& [page, o] : Objects()) {
      const LegacyRect b = o->GetBounds();
      EXPECT_GE(std::min(b.top, b.bottom), form.top) << o->GetName().ToUTF8() << " " << Describe(b);
      EXPECT_GE(std::min(b.left, b.right), form.left) << o->GetName().ToUTF8() << " " << Describe(b);
      EXPECT_LE(std::max(b.bottom, b.top), form.bottom) << o->GetName().ToUTF8() << " " << Describe(b);
      EXPECT_LE(std::max(b.right, b.left), form.right) << o->GetName().ToUTF8() << " " << Describe(b);
      if (!o->IsField()) continue;
      ++shownFields;
      for (size_t i = 0; i < fields.size(); ++i)
        if (pages[i] == page) {
          EXPECT_FALSE(Overlap(fields[i], b)) << Describe(fields[i]) << " and " << Describe(b);
        }
      fields.push_back(b);
      pages.push_back(page);
    }
    EXPECT_EQ(shownFields, 12) << "every field has its place";
    if (c.kind == 2 || c.kind == 4) {
      // A list's row lies between its header and detail markers.
      const sWORD* m = sample->GetMarkers();
      EXPECT_LT(m[0], m[1]);
      EXPECT_LE(m[1], m[2]);
      EXPECT_LE(m[2], m[3]);
      for (const LegacyRect& f : fields) {
        EXPECT_GE(f.top, m[0]);
        EXPECT_LE(f.bottom, m[1]);
      }
    }
  }
  // The first input and output forms made became the table's.
  EXPECT_NE(list->GetFirstSelectedValue(), 0);
  EXPECT_NE(list->GetSecondSelectedValue(), 0);
}

TEST_F(FormWizardGenerate, AGeneratedFormIsStoredWithItsDescriptor) {
  std::unique_ptr<AFormSample> sample = Open(2, 863);
  ASSERT_TRUE(sample);
  const sLONG id = sample->GenerateForm(7);
  ASSERT_GT(id, 0);
  VFormList* list = db.Database()->GetTableFormList(person);
  VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByKey(id));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetName().ToUTF8(), "Generated");
  EXPECT_EQ(info->GetFormKind(), 2);
  EXPECT_EQ(list->GetSecondSelectedValue(), id) << "the table's output form";
  const uBYTE* d = info->GetDescriptor();
  EXPECT_EQ(d[90], 1);
  EXPECT_EQ(d[217], 0) << "the list options of a list screen";
  EXPECT_EQ(d[215], 1);
  sWORD geometry[23] = {};
  info->GetGeometryBlock(geometry);
  const sWORD* m = sample->GetMarkers();
  EXPECT_EQ(geometry[0], m[3]) << "footer";
  EXPECT_EQ(geometry[1], m[0]) << "header";
  EXPECT_EQ(geometry[2], m[1]) << "detail";
  EXPECT_EQ(geometry[3], m[2]) << "break";
  // The layout is stored and reads back with the fields.
  VLayoutDocument* stored = new VLayoutDocument(person, id, db.Database());
  ASSERT_TRUE(stored->LoadFromResource(0));
  sLONG storedFields = 0;
  for (sLONG page = 0; page <= stored->CountPages(); ++page)
    for (LayoutObject* o = stored->GetPageFirstObject(page); o; o = o->GetNext()) storedFields += o->IsField() ? 1 : 0;
  EXPECT_EQ(storedFields, 12);
  // It sizes with its window: resizable, growing with it, neither width nor height fixed.
  const uBYTE* option = stored->GetProperties().option;
  EXPECT_EQ(option[1], 1);
  EXPECT_EQ(option[4], 1);
  EXPECT_EQ(option[2], 0);
  EXPECT_EQ(option[3], 0);
  stored->Release();
  EXPECT_EQ(sample->GetWindowOffsets()[0], -10) << "a list screen's offsets";
  EXPECT_EQ(sample->GetWindowOffsets()[1], -16);
}

// Another user changing the table's forms holds its form list: no form is made, the user is told
// which, and the list is as it was.
TEST_F(FormWizardGenerate, AFormListAnotherUserHoldsRefusesTheFormAndSaysSo) {
  VFormList* list = db.Database()->GetTableFormList(person);
  VRefPtr<VQzUserLock> held =
      VRefPtr<VQzUserLock>::Adopt(GetUserLockManager(db.Database())->LockFormList(list->GetID(), 0, nullptr, nullptr));
  ASSERT_TRUE(held);
  std::unique_ptr<AFormSample> sample = Open(2, 863);
  ASSERT_TRUE(sample);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sample->GenerateForm(0), 0);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("[Person]"), std::string::npos) << said;
  EXPECT_NE(said.find("\"Generated\""), std::string::npos) << said;
  EXPECT_EQ(list->CountForms(), 0);
  held = nullptr;
  EXPECT_GT(sample->GenerateForm(0), 0) << "once the other user is done";
}

// The program's button pictures a form shows are copied into the application's picture library
// once, and the buttons refer to the copy: the form shows them wherever the application goes.
TEST_F(FormWizardGenerate, ButtonPicturesAreCopiedIntoTheLibraryOnce) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  VPictureLibrary* library = db.Database()->GetPictureLibrary()->GetPictureLibrary();
  ASSERT_TRUE(library);
  const VString done("Images/Buttons/Windows/Done.png");
  const VString format = ImportFormatPictures(VString("1;4;#Images/Buttons/Windows/Done.png;240"));
  sLONG number = 0;
  ASSERT_TRUE(library->FindPictureByName(done, number));
  VString expected("1;4;?");
  VString digits;
  digits.FromLong(number);
  expected += digits;
  expected += VString(";240");
  EXPECT_EQ(format.ToUTF8(), expected.ToUTF8());
  VPicture copied;
  ASSERT_TRUE(library->CopyPicture(number, copied));
  EXPECT_EQ(copied.GetWidth(), 32);
  EXPECT_EQ(copied.GetHeight(), 128) << "four states";
  const size_t pictures = library->GetPictures().size();
  EXPECT_EQ(ImportProgramPicture(done), number) << "the same copy again";
  EXPECT_EQ(library->GetPictures().size(), pictures);
  // A number an object cannot hold is refused, whether the copy is there or would be made.
  EXPECT_EQ(ImportProgramPicture(done, number - 1), 0);
  const VString plain("Images/Buttons/Windows/Cancel.png");
  EXPECT_EQ(ImportProgramPicture(plain, 0), 0);
  sLONG none = 0;
  EXPECT_FALSE(library->FindPictureByName(plain, none)) << "nothing added";
  EXPECT_EQ(library->GetPictures().size(), pictures);
  // A picture the program does not have keeps its reference; a format without one is unchanged.
  EXPECT_EQ(ImportFormatPictures(VString("zzzz;#Images/none.png;;4")).ToUTF8(), "zzzz;#Images/none.png;;4");
  EXPECT_EQ(ImportFormatPictures(VString("1;4;;240")).ToUTF8(), "1;4;;240");
  // A generated form of the XP family's buttons refers to library pictures only.
  std::unique_ptr<AFormSample> sample = Open(2, 861);
  ASSERT_TRUE(sample);
  ASSERT_GT(sample->GenerateForm(0), 0);
  sLONG pictureButtons = 0;
  for (const auto& [page, o] : Objects())
    if (auto* v = dynamic_cast<VarObject*>(o); v && v->displayType == 27) {
      ++pictureButtons;
      EXPECT_EQ(v->GetFormatString().Find(VString("#")), 0) << v->GetFormatString().ToUTF8();
    }
  EXPECT_GT(pictureButtons, 0);
  // The pictures read from that folder go with it: the goldens are drawn without them.
  SetFormEditorPicturesFolder("");
  ReleaseFormEditorKnobs();
}

TEST_F(FormWizardGenerate, LabelsAreFieldNamesOrReferencesByNumber) {
  std::unique_ptr<AFormSample> sample = Open(1, 863);
  ASSERT_TRUE(sample);
  std::unique_ptr<AFormDecorator> decorator(CreateDecorator(3, sample.get(), true));
  EXPECT_EQ(decorator->GetLabelText(0, 4).ToUTF8(), "born");
  sample->SetFlags(uWORD(sample->GetFlags() | kOptionDynamicNames | kOptionLabelColon));
  const std::string number = std::to_string(person->GetTableNumber());
  EXPECT_EQ(decorator->GetLabelText(0, 4).ToUTF8(), "<?[" + number + "]4> : ");
}

TEST_F(FormWizardGenerate, FieldsTakeTheirTypesMeasures) {
  std::unique_ptr<AFormSample> sample = Open(2, 863);
  ASSERT_TRUE(sample);
  std::unique_ptr<AFormDecorator> decorator(CreateDecorator(3, sample.get(), true));
  struct Case {
    sWORD field;
    bool list;
    sWORD minHeight, maxHeight;
    bool widths;
  } cases[] = {
      {5, true, 16, 100, true},   // boolean: at least 16 high, its minimum column 16
      {6, true, 50, 50, true},    // picture in a list
      {6, false, 0, 0, false},    // picture on a page: as tall as it can be
      {1, true, 1, 100, true},
  };
  for (const Case& c : cases) {
    sWORD height = -1, preferred = 0, minimum = 0, maximum = 0;
    decorator->GetFieldSize(0, c.field, c.list, height, &preferred, &minimum, &maximum, 3);
    EXPECT_GE(height, c.minHeight) << c.field;
    EXPECT_LE(height, c.maxHeight) << c.field;
    if (!c.widths) continue;
    EXPECT_LE(minimum, preferred) << c.field;
    EXPECT_LE(preferred, maximum) << c.field;
    if (c.field == 5) {
      EXPECT_EQ(minimum, 16);
    }
    if (c.field == 6) {
      EXPECT_EQ(preferred, 50);
    }
  }
  // An alpha field of 40 characters: maximum 40 A, preferred 70% of it, minimum at most 10 A.
  sWORD height = 0, preferred = 0, minimum = 0, maximum = 0, a = 0, none = 0;
  decorator->GetFieldSize(0, 1, true, height, &preferred, &minimum, &maximum, 3);
  decorator->GetFieldSize(0, 2, true, height, &a, &none, &none, 3);
  EXPECT_EQ(preferred * 10, maximum * 7);
  EXPECT_LE(minimum * 4, maximum);
  // A date field is as wide as its date drawn in the field's own font, and a little more: in
  // every style, on a page and in a list.
  for (sWORD style = 1; style <= 20; ++style)
    for (bool list : {false, true}) {
      std::unique_ptr<FieldObject> field(decorator->NewFieldObject(0, 4, true, -1, -1, style));
      ASSERT_TRUE(field);
      decorator->GetFieldSize(0, 4, list, height, &preferred, &minimum, &maximum, style);
      EXPECT_GE(minimum, MeasureTextWidth(*field, VString("00/00/0000")) + 6) << style << list;
    }
}

TEST_F(FormWizardGenerate, AnOSXPairSitsOnItsAxisWithAnOddGapsExtraPointOnTheFieldsSide) {
  std::unique_ptr<AFormSample> sample = Open(1, 871);
  ASSERT_TRUE(sample);
  sample->SetFlags(uWORD(kOptionLabelsLeft | kOptionLabelColumn));
  AFormOSX osx;
  osx.SetOwner(sample.get(), true);
  TextObject label(document);
  FieldObject field(document);
  label.bounds = LegacyRect{0, 0, 20, 60};
  field.bounds = LegacyRect{0, 0, 20, 100};
  osx.PlaceLabelAndField(&label, &field, LegacyRect{0, 0, 400, 400}, 5, true);
  EXPECT_EQ(label.bounds.right, 200 - 2);
  EXPECT_EQ(field.bounds.left, 200 + 3);
  EXPECT_EQ(label.fontSpec.justification, 9);
  EXPECT_EQ(field.fontSpec.justification, 8);
  EXPECT_TRUE(osx.WasPairPlaced());
}

TEST_F(FormWizardGenerate, EveryStylesListSpacingGivesTheOneColumnValueForNone) {
  std::unique_ptr<AFormSample> sample = Open(2, 861);
  ASSERT_TRUE(sample);
  for (sWORD style : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) {
    std::unique_ptr<AFormDecorator> decorator(CreateDecorator(style, sample.get(), true));
    EXPECT_EQ(decorator->GetListWidthSpacing(0), decorator->GetListWidthSpacing(1)) << style;
    EXPECT_GT(decorator->GetListWidthSpacing(3), decorator->GetListWidthSpacing(1)) << style;
  }
}

// The looks of styles 1 and 10 as the form editor draws their generated input forms.
TEST_F(FormWizardGenerate, TheClassicAndGlassInputFormsAreDrawnAsTheirGoldens) {
  // The buttons' pictures and separators drawn as the program has them, whichever test ran before.
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  for (const auto& [id, name] : {std::pair<sLONG, const char*>{861, "GeneratedStyle1"}, {870, "GeneratedStyle10"}}) {
    SCOPED_TRACE(name);
    std::unique_ptr<AFormSample> sample = Open(1, id);
    ASSERT_TRUE(sample);
    ASSERT_GT(sample->GenerateForm(0), 0);
    const LegacyRect bounds = document->GetPageBounds(false, 1, true, 0);
    const sLONG width = bounds.right + 10, height = bounds.bottom + 10;
    ASSERT_GT(width, 250);
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(width, height));
    gc->BeginUsingContext();
    document->DrawPage(*gc, false, 1, true, true, VRect(0, 0, GReal(width), GReal(height)), 0, 0, 0, nullptr);
    gc->EndUsingContext();
    ExpectMatchesGolden(*gc->GetDrawSurface(), QZ_TEST_DATA_DIR, name, 40, 200);
  }
  SetFormEditorPicturesFolder("");
  ReleaseFormEditorKnobs();
}
