// The property rows of objects with data entry: which apply for a data kind, the built-in formats
// before and after they are read, bounds typed as text, fonts that keep the lines, the entry
// order badge, drag highlights and the link mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/FieldObject.h"
#include "design/EditableObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/TextObject.h"
#include "design/VObjectResizeKnob.h"
#include "design/VarObject.h"
#include "database/VQzDatabase_Library.h"
#include "database/tests/OpenTestSupport.h"
#include "forms/render/VIObj.h"
#include "lists/VEnumManager.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "design/tests/PropertyTestSupport.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"

using namespace nexa;

namespace {

struct PropertyDocument {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ~PropertyDocument() { d->Release(); }
};

// Every id applies to the object type as far as the property list's sets go; the sets are put
// back afterwards (no set answers as an empty one).
class AllPropertiesListed {
 public:
  explicit AllPropertiesListed(std::vector<sLONG> types) : fTypes(std::move(types)) {
    std::vector<sLONG> ids;
    for (sLONG id = 170; id <= 600; ++id) ids.push_back(id);
    for (sLONG type : fTypes) {
      const std::vector<sLONG>* old = GetPropertyApplicability(type);
      fOld.push_back(old ? *old : std::vector<sLONG>());
      SetPropertyApplicability(type, ids);
    }
  }
  ~AllPropertiesListed() {
    for (size_t i = 0; i < fTypes.size(); ++i) SetPropertyApplicability(fTypes[i], fOld[i]);
  }

 private:
  std::vector<sLONG> fTypes;
  std::vector<std::vector<sLONG>> fOld;
};

std::vector<uBYTE> FormatBytes(const EditableObject& o) { return std::vector<uBYTE>(o.format, o.format + o.format[0] + 1); }

void SetFormatBytes(EditableObject& o, std::vector<uBYTE> bytes) {
  std::fill(std::begin(o.format), std::end(o.format), 0);
  std::copy(bytes.begin(), bytes.end(), o.format);
}

// A structure with one style sheet besides the default one: "Headline", DejaVu Serif 20 bold.
struct StyledDatabase {
  StyledDatabase() {
    const std::string path = dir.File("Styled.QIL");
    open_test::MakeStructure(path, 1);
    database = OpenLibrary(VString(path.c_str()), false);
    if (!database || !database->GetStyleSheetManager()) return;
    VStyleSheet_mutable headline(VString("Headline"));
    headline.SetPlatformFont(VStyleSheet::kCurrentPlatform, VString("DejaVu Serif"), 20, 1, true);
    database->GetStyleSheetManager()->AddNewStyleSheet(headline, &sheet);
  }
  ~StyledDatabase() {
    if (document) document->Release();
  }
  VLayoutDocument* Document() {
    if (!document) document = new VLayoutDocument(database.Get());
    return document;
  }
  open_test::TempDir dir;
  VRefPtr<VQzDatabase_Library> database;
  sLONG sheet = -1;
  VLayoutDocument* document = nullptr;
};

// A bitmap of that size in use, and the recording of what is drawn into it.
struct RecordedDrawing {
  RecordedDrawing(GReal width, GReal height)
      : gc(VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(width, height))),
        recording(VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()))) {
    gc->BeginUsingContext();
  }
  ~RecordedDrawing() { gc->EndUsingContext(); }
  VRefPtr<VGraphicContext> gc;
  VRefPtr<VRecordingGraphicContext> recording;
};

}  // namespace

TEST(EditableProperties, StateForEachDataKind) {
  PropertyDocument doc;
  VarObject v(doc.d);  // display type 0: object type 13
  struct Case {
    sLONG id, kind, state;
    bool decided;
  } cases[] = {
      {170, 0, 1, true},    {170, 1, -1, true},  {171, 1, 1, true},    {171, 2, 0, true},
      {172, 4, 1, true},    {172, 11, -1, true}, {173, 11, 1, true},   {176, 3, 1, true},
      {183, 4, 1, true},    {183, 11, 1, true},  {183, 1, -1, true},   {231, 2, 1, true},
      {231, 3, 0, true},    {238, 2, 1, true},   {238, 0, -1, true},   {242, 0, 1, false},
      {260, 2, 1, true},    {260, 1, 0, true},   {283, 3, 0, true},    {283, 1, 1, false},
      {408, 1, -1, false},  {409, 1, -1, false}, {429, 1, 0, true},    {499, 1, -1, true},
      {500, 1, -1, false},  {513, 1, -1, true},  {515, 1, 0, true},    {562, 0, 0, true},
      {522, 24, 1, true},   {522, 1, 0, true},   {523, 10, 1, true},   {527, 3, 1, true},
      {527, 1, 1, false},   {537, 1, 0, true},   {558, 10, 0, true},   {558, 1, 1, true},
      {559, 0, -1, true},   {559, 1, 0, true},   {585, 1, 1, true},    {587, 1, -1, true},
      {592, 1, 1, false},   {592, 3, 0, false},  {596, 1, 1, false},   {600, 1, 1, false},
  };
  for (const Case& c : cases) {
    bool decided = !c.decided;
    EXPECT_EQ(v.GetPropertyStateForDataKind(c.id, c.kind, decided), c.state) << c.id << " kind " << c.kind;
    EXPECT_EQ(decided, c.decided) << c.id << " kind " << c.kind;
  }
  // The entry rows: without entry attributes a variable shows them disabled, with them the kind
  // decides (no bounds for texts, nothing typed into pictures and booleans).
  bool decided = false;
  EXPECT_EQ(v.GetPropertyStateForDataKind(273, 1, decided), -1);
  v.SetEnterable(true);
  EXPECT_EQ(v.GetPropertyStateForDataKind(273, 1, decided), 1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(275, 0, decided), -1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(276, 1, decided), 1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(278, 6, decided), 0);
  EXPECT_EQ(v.GetPropertyStateForDataKind(274, 3, decided), 0);
  v.SetEnterable(false);
  EXPECT_EQ(v.GetPropertyStateForDataKind(271, 1, decided), -1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(272, 0, decided), -1);
  // A picture's own format index decides its scroll bars.
  v.SetPictureFormatIndex(4);
  EXPECT_EQ(v.GetPropertyStateForDataKind(537, 3, decided), 1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(429, 10, decided), 1);
  EXPECT_EQ(v.GetPropertyStateForDataKind(260, 3, decided), 1);
  v.SetPictureFormatIndex(2);
  EXPECT_EQ(v.GetPropertyStateForDataKind(260, 3, decided), -1);
}

TEST(EditableProperties, StateOfControlKindsByFormatParts) {
  PropertyDocument doc;
  VarObject button(doc.d);
  button.SetDisplayType(18, false);  // a 3D button: object type 15
  ASSERT_EQ(button.GetObjectType(), 15);
  bool decided = false;
  button.SetFormatString(VString("t;;;;;;4"));
  EXPECT_EQ(button.GetPropertyStateForDataKind(499, 1, decided), 1);
  button.SetFormatString(VString("t;;;;;;6"));
  EXPECT_EQ(button.GetPropertyStateForDataKind(501, 1, decided), 0);
  button.SetFormatString(VString("t;;;;;;2"));
  EXPECT_EQ(button.GetPropertyStateForDataKind(503, 1, decided), -1);
  EXPECT_EQ(button.GetPropertyStateForDataKind(505, 1, decided), 1);
  EXPECT_EQ(button.GetPropertyStateForDataKind(513, 1, decided), -1);
  button.SetFormatString(VString("t;;;;;;1"));
  EXPECT_EQ(button.GetPropertyStateForDataKind(242, 1, decided), -1);
  EXPECT_FALSE(decided);
  VarObject gauge(doc.d);
  gauge.SetDisplayType(12, false);  // object type 33
  ASSERT_EQ(gauge.GetObjectType(), 33);
  gauge.SetFormatString(VString("0;100;1;1;2"));  // bit 7 of part 5 clear
  EXPECT_EQ(gauge.GetPropertyStateForDataKind(171, 1, decided), 0);
  gauge.SetFormatString(VString("0;100;1;1;130"));
  EXPECT_EQ(gauge.GetPropertyStateForDataKind(171, 1, decided), 1);
  EXPECT_EQ(gauge.GetPropertyStateForDataKind(232, 1, decided), 1);
  gauge.SetFormatString(VString("0;100;1;1;128"));
  EXPECT_EQ(gauge.GetPropertyStateForDataKind(171, 1, decided), -1);
  EXPECT_EQ(gauge.GetPropertyStateForDataKind(232, 1, decided), -1);
}

TEST(EditableProperties, ApplicabilityAsksTheBaseThenTheDataKind) {
  PropertyDocument doc;
  AllPropertiesListed listed({13, 12});
  VarObject v(doc.d);
  v.dataKind = 1;
  EXPECT_EQ(v.IsPropertyApplicable(221), 0);
  EXPECT_EQ(v.IsPropertyApplicable(222), 1);
  v.transparent = 1;
  EXPECT_EQ(v.IsPropertyApplicable(222), -1);
  EXPECT_EQ(v.IsPropertyApplicable(255), 1);
  v.flag247 = 0;
  EXPECT_EQ(v.IsPropertyApplicable(255), -1);
  EXPECT_EQ(v.EditableObject::IsPropertyApplicable(536), 1);
  v.dataKind = 3;
  EXPECT_EQ(v.EditableObject::IsPropertyApplicable(536), -1);
  // 248 makes the block and follows the enterable flag.
  ASSERT_EQ(v.GetEntryAttributes(), nullptr);
  EXPECT_EQ(v.IsPropertyApplicable(248), 1);
  EXPECT_NE(v.GetEntryAttributes(), nullptr);
  v.SetEnterable(false);
  EXPECT_EQ(v.IsPropertyApplicable(248), -1);
  // The data kind has the last word.
  v.dataKind = 4;
  EXPECT_EQ(v.IsPropertyApplicable(172), 1);
  v.dataKind = 1;
  EXPECT_EQ(v.IsPropertyApplicable(172), -1);
  // Without the property list's set nothing applies.
  SetPropertyApplicability(13, {});
  EXPECT_EQ(v.IsPropertyApplicable(172), 0);
}

TEST(EditableProperties, BuiltInFormatsBeforeAndAfterNormalising) {
  PropertyDocument doc;
  VarObject v(doc.d);
  struct Case {
    std::vector<uBYTE> before;
    sLONG kind;
    bool builtIn;
    std::vector<uBYTE> after;
  } cases[] = {
      {{1, 2}, 4, true, {4, 0, 0, 2, 4}},          // a legacy date code
      {{1, 2}, 11, true, {4, 0, 0, 2, 11}},        // a date code asked as a time
      {{1, 18}, 4, true, {4, 0, 0, 2, 3}},         // a legacy picture code keeps its kind
      {{1, 10}, 4, true, {4, 0, 0, 2, 11}},        // and so does a time code
      {{1, 14}, 0, true, {4, 0, 0, 8, 11}},        // 14 is time format 8
      {{4, 0, 1, 6, 4}, 11, true, {4, 0, 1, 8, 11}},  // a date's 6 is a time's 8
      {{4, 0, 1, 6, 4}, 1, true, {4, 0, 1, 6, 4}},    // other kinds leave it
      {{3, 'a', 'b', 'c'}, 4, false, {3, 'a', 'b', 'c'}},
      {{1, 40}, 4, false, {1, 40}},                 // a character, not a code
  };
  for (const Case& c : cases) {
    SetFormatBytes(v, c.before);
    EXPECT_EQ(v.NormalizeFormatForKind(c.kind), c.builtIn) << int(c.before[1]);
    EXPECT_EQ(FormatBytes(v), c.after) << int(c.before[1]);
  }
  // The setters of an index make a built-in format of their kind; a built-in one keeps its option.
  v.SetFormatString(VString("###"));
  v.SetPictureFormatIndex(3);
  EXPECT_EQ(FormatBytes(v), (std::vector<uBYTE>{4, 0, 0, 3, 3}));
  SetFormatBytes(v, {4, 0, 1, 2, 4});
  v.SetTimeFormatIndex(5);
  EXPECT_EQ(FormatBytes(v), (std::vector<uBYTE>{4, 0, 1, 5, 11}));
  // The getters answer 1 for other formats and turn a built-in one into their kind.
  v.SetFormatString(VString("###"));
  EXPECT_EQ(v.GetDateFormatIndex(), 1);
  SetFormatBytes(v, {4, 0, 0, 3, 11});
  EXPECT_EQ(v.GetDateFormatIndex(), 3);
  EXPECT_EQ(FormatBytes(v), (std::vector<uBYTE>{4, 0, 0, 3, 4}));
  // The option on a literal format: the data kind's built-in format with index 1.
  v.dataKind = 4;
  v.SetFormatString(VString("abc"));
  EXPECT_FALSE(v.GetFormatOption());
  v.SetFormatOption(true);
  EXPECT_EQ(FormatBytes(v), (std::vector<uBYTE>{4, 0, 1, 1, 4}));
  EXPECT_TRUE(v.GetFormatOption());
  EXPECT_TRUE(v.GetBooleanProperty(183));
  v.SetBooleanProperty(183, false);
  EXPECT_FALSE(v.GetFormatOption());
  // The format as text: none for an empty one, the literal text otherwise.
  VString text;
  v.SetFormatString(VString());
  EXPECT_FALSE(v.GetFormatText(text));
  v.SetFormatString(VString("|Money"));
  EXPECT_TRUE(v.GetFormatText(text));
  EXPECT_EQ(text.ToUTF8(), "|Money");
}

TEST(EditableProperties, FormatPartsAsRead) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.SetFormatString(VString("a;;12;b"));
  EXPECT_EQ(v.GetFormatPartCount(), 4);
  EXPECT_EQ(v.GetFormatPart(1).ToUTF8(), "a");
  EXPECT_EQ(v.GetFormatPart(2).ToUTF8(), "");
  EXPECT_EQ(v.GetFormatPartNumber(3), 12);
  EXPECT_EQ(v.GetFormatPart(5).ToUTF8(), "");
  EXPECT_EQ(v.GetFormatPart(0).ToUTF8(), "");
  v.SetFormatString(VString());
  EXPECT_EQ(v.GetFormatPartCount(), 1);
}

TEST(EditableProperties, BoundsTypedAsText) {
  PropertyDocument doc;
  VarObject v(doc.d);
  EXPECT_EQ(v.GetFirstBoundText().ToUTF8(), "");
  v.SetFirstBoundText(VString("12.5"));
  ASSERT_NE(v.GetEntryAttributes(), nullptr);
  EXPECT_EQ(v.GetEntryAttributes()->firstBound.kind, 1);
  EXPECT_EQ(v.GetFirstBoundText().ToUTF8(), "12.5");
  v.SetSecondBoundText(VString("10:30:00"));
  EXPECT_EQ(v.GetEntryAttributes()->secondBound.kind, 11);
  EXPECT_EQ(v.GetEntryAttributes()->secondBound.number, 37800);
  EXPECT_NE(v.GetSecondBoundText().ToUTF8().find("30"), std::string::npos);
  v.SetFirstBoundText(VString("2020-03-04"));
  EXPECT_EQ(v.GetEntryAttributes()->firstBound.kind, 4);
  EXPECT_EQ(v.GetEntryAttributes()->firstBound.date[2], 2020);
  // What it shows reads back as the same date.
  v.SetSecondBoundText(v.GetFirstBoundText());
  EXPECT_EQ(v.GetEntryAttributes()->secondBound, v.GetEntryAttributes()->firstBound) << v.GetFirstBoundText().ToUTF8();
  v.SetFirstBoundText(VString());
  EXPECT_EQ(v.GetEntryAttributes()->firstBound.kind, 5);
  EXPECT_EQ(v.GetFirstBoundText().ToUTF8(), "");
  // Through the property rows.
  ASSERT_TRUE(SetText(v, 276, "7"));
  EXPECT_EQ(v.GetFirstBoundText().ToUTF8(), "7");
}

TEST(EditableProperties, EntryAttributesSettersMakeTheBlock) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.SetChoiceListID(-1);
  ASSERT_NE(v.GetEntryAttributes(), nullptr);
  EXPECT_EQ(v.GetChoiceListID(), -1);
  v.SetChoiceListID(7);
  EXPECT_EQ(v.GetChoiceListID(), 7);
  v.SetRequiredListID(3);
  v.SetExcludedListID(4);
  EXPECT_EQ(v.GetRequiredListID(), 3);
  EXPECT_EQ(v.GetExcludedListID(), 4);
  // Only a default of kind 3 is a text.
  VString text;
  v.SetDefaultValueText(VString("x"));
  v.GetDefaultValueText(text);
  EXPECT_EQ(text.ToUTF8(), "");
  v.SetDefaultValueKind(3);
  v.GetDefaultValueText(text);
  EXPECT_EQ(text.ToUTF8(), "x");
  // A block of defaults goes; one with only a default text stays.
  auto defaults = std::make_unique<VEntryAttributes>();
  v.SetEntryAttributes(std::move(defaults));
  EXPECT_EQ(v.GetEntryAttributes(), nullptr);
  auto textOnly = std::make_unique<VEntryAttributes>();
  textOnly->defaultValueText = VString("y");
  v.SetEntryAttributes(std::move(textOnly));
  EXPECT_NE(v.GetEntryAttributes(), nullptr);
}

TEST(EditableProperties, PropertyRows) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.bounds = {30, 10, 50, 110};
  // Justification menu: 1 default, 2 left, 3 centre, 4 right.
  ASSERT_TRUE(Set(v, 237, 3));
  EXPECT_EQ(v.fontSpec.justification, 11);
  EXPECT_EQ(Get(v, 237), 3);
  ASSERT_TRUE(Set(v, 544, 2));
  EXPECT_EQ(v.fontSpec.justification, 9);
  EXPECT_EQ(Get(v, 237), 4);
  // Scroll bar menus count down from 3.
  ASSERT_TRUE(Set(v, 537, 1));
  EXPECT_EQ(v.horizontalScrollBar, 2);
  EXPECT_EQ(Get(v, 537), 1);
  EXPECT_EQ(Get(v, 436), 1);
  ASSERT_TRUE(Set(v, 542, 3));
  EXPECT_EQ(v.value542, 2);
  EXPECT_EQ(Get(v, 542), 3);
  // A turn takes the object out of the entry.
  ASSERT_TRUE(Set(v, 592, 2));
  EXPECT_EQ(v.rotation, 90);
  EXPECT_FALSE(v.IsEnterable());
  EXPECT_EQ(v.flag247, 0);
  EXPECT_EQ(Get(v, 592), 2);
  // Entering again turns it back.
  ASSERT_TRUE(Set(v, 270, 1));
  EXPECT_EQ(v.rotation, 0);
  EXPECT_TRUE(v.IsEnterable());
  // The automatic font by the menu's first entry; an unknown font text is refused.
  v.fontSpec.automatic = false;
  ASSERT_TRUE(Set(v, 230, 1));
  EXPECT_TRUE(v.fontSpec.automatic);
  EXPECT_EQ(Get(v, 230), 0);
  EXPECT_FALSE(SetText(v, 230, "No such style sheet"));
  // Event bits go to the mask.
  ASSERT_TRUE(Set(v, 375, 1));
  EXPECT_EQ(v.eventMask, uLONG8(1) << 5);
  EXPECT_EQ(Get(v, 375), 1);
  // A boolean row of a picture button lives in its format: bit 6 of part 4.
  VarObject picture(doc.d);
  picture.SetDisplayType(27, false);
  ASSERT_EQ(picture.GetObjectType(), 18);
  picture.SetFormatString(VString("1;2;3;255;9"));
  EXPECT_TRUE(picture.GetBooleanProperty(227));
  picture.SetBooleanProperty(227, false);
  EXPECT_EQ(picture.GetFormatString().ToUTF8(), "1;2;3;179;9");
  picture.SetBooleanProperty(227, true);
  EXPECT_EQ(picture.GetFormatString().ToUTF8(), "1;2;3;243;9");
}

TEST(EditableProperties, AFontSizeKeepsTheNumberOfLines) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.fontSpec = VLayoutObjectFontSpec(VString("DejaVu Sans"), 12, 0, 0, -1, false);
  sLONG small = 0, large = 0, ascent = 0;
  v.ComputeTextMetrics(v.fontSpec, small, ascent);
  VLayoutObjectFontSpec bigger = v.fontSpec;
  bigger.size = 24;
  v.ComputeTextMetrics(bigger, large, ascent);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, small);
  v.bounds = {10, 10, sWORD(10 + 3 * small + 2), 110};
  v.SetFontSize(24);
  EXPECT_EQ(v.fontSpec.size, 24);
  EXPECT_EQ(v.fontSpec.lineHeight, large);
  EXPECT_EQ(v.bounds.bottom - v.bounds.top, 3 * large + 2);  // three lines and the rest
  EXPECT_EQ(v.bounds.right, 110);
  EXPECT_EQ(LayoutObject::RescaleHeight(10, 20, 35), 65);
  EXPECT_EQ(LayoutObject::RescaleHeight(0, 20, 35), 35);
  // A kind that fits its height to the font rounds it to whole lines, at least one.
  sWORD w = 0, h = sWORD(2 * large + large / 2 + 1);
  v.ConstrainSize(w, h, true);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 3 * large);
  h = 1;
  v.ConstrainSize(w, h, true);
  EXPECT_EQ(h, large);
  // The automatic font takes the automatic line height and refits (text variables fit).
  v.bounds = {10, 10, sWORD(10 + 2 * large + 5), 110};
  v.SetAutomaticFont(true);
  EXPECT_TRUE(v.fontSpec.automatic);
  EXPECT_EQ(v.fontSpec.size, 12);
  EXPECT_EQ((v.bounds.bottom - v.bounds.top) % v.fontSpec.lineHeight, 0);
}

TEST(EditableProperties, ConstrainSizeRaisesToOne) {
  PropertyDocument doc;
  VarObject v(doc.d);
  struct Case {
    sWORD in, out;
  } cases[] = {{0, 1}, {-5, 1}, {2, 2}};
  for (const Case& c : cases) {
    sWORD w = c.in, h = c.in;
    v.LayoutObject::ConstrainSize(w, h, false);
    EXPECT_EQ(w, c.out);
    EXPECT_EQ(h, c.out);
  }
  v.bounds = {10, 10, 10, 5};
  v.ResizeBy(false);
  EXPECT_EQ(v.bounds, (LegacyRect{10, 10, 11, 11}));
}

TEST(EditableProperties, TheEntryOrderBadgeNumbersTheObjects) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  ReleaseFormEditorKnobs();
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  d->AddPage();
  d->AddPage();
  std::vector<VarObject*> entries;
  for (int i = 0; i < 12; ++i) {
    auto* v = new VarObject(d);
    v->bounds = {sWORD(10 + i * 20), 10, sWORD(28 + i * 20), 100};
    d->AppendObject(v);
    entries.push_back(v);
  }
  auto* button = new VarObject(d);
  button->SetDisplayType(8, false);  // a frame: takes no entry
  d->AppendObject(button);
  EXPECT_EQ(d->EntryOrderIndex(entries[0], true), 1);
  EXPECT_EQ(d->EntryOrderIndex(entries[11], true), 12);
  EXPECT_EQ(d->EntryOrderIndex(button, true), -1);
  RecordedDrawing drawing(200, 300);
  VRecordingGraphicContext* recording = drawing.recording.Get();
  LayoutObject::BadgePosition position;
  entries[11]->DrawDesignDecorations(*recording, entries[11]->bounds, position, 0x4);
  std::string log = recording->GetLog();
  EXPECT_NE(log.find("\"12\""), std::string::npos) << log;
  EXPECT_GT(position.h, 0);
  LayoutObject::BadgePosition none;
  button->DrawDesignDecorations(*recording, button->bounds, none, 0x4);
  EXPECT_EQ(none.h, 0);
  d->Release();
}

TEST(EditableProperties, DragHighlightAndLinkMark) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  PropertyDocument doc;
  VarObject v(doc.d);
  RecordedDrawing drawing(100, 100);
  VRecordingGraphicContext* recording = drawing.recording.Get();
  const VRect r(10, 10, 50, 30);
  v.DrawDragHighlight(*recording, r);
  EXPECT_EQ(recording->GetLog(), "");
  EXPECT_TRUE(v.DragEnter());
  v.DrawDragHighlight(*recording, r);
  const std::string log = recording->GetLog();
  EXPECT_NE(log.find("SetLineWidth 3"), std::string::npos) << log;
  v.DragLeave();
  const size_t lines = recording->GetLines().size();
  v.DrawDragHighlight(*recording, r);
  EXPECT_EQ(recording->GetLines().size(), lines);
  // The link mark at the top-right corner, two pixels down.
  ASSERT_TRUE(LayoutObject::DrawLinkMark(*recording, r));
  EXPECT_NE(recording->GetLines().back().find("DrawPictureData"), std::string::npos) << recording->GetLog();
}

TEST(EditableProperties, AGraphShowsPictureNumber6001) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  PropertyDocument doc;
  VarObject graph(doc.d);
  graph.SetDisplayType(10, false);
  graph.bounds = {0, 0, 48, 64};
  RecordedDrawing drawing(64, 48);
  VGraphicContext* gc = drawing.gc.Get();
  VRecordingGraphicContext* recording = drawing.recording.Get();
  graph.DrawContent(*recording, 0, 0);
  gc->Flush();
  EXPECT_NE(recording->GetLog().find("DrawPictureData .png"), std::string::npos) << recording->GetLog();
  // One of its bars, orange, where the picture has it scaled into the whole rectangle.
  const VColor bar = gc->GetDrawSurface()->GetPixelColor(25, 30);
  EXPECT_GT(bar.GetRed(), 180);
  EXPECT_LT(bar.GetBlue(), 120);
}

TEST(EditableProperties, ANewObjectOutsideAnEditorTakesTheAutomaticFont) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.fontSpec = VLayoutObjectFontSpec(VString("DejaVu Sans"), 30, 1, 9, -1, false);
  v.NormalizeDrawingSpec();
  EXPECT_TRUE(v.fontSpec.automatic);
  EXPECT_TRUE(v.fontSpec.fontName.IsEmpty());
  EXPECT_EQ(v.fontSpec.size, 12);
  EXPECT_EQ(v.fontSpec.style, 0);
  EXPECT_EQ(v.fontSpec.styleSheet, -1);
  sLONG line = 0, ascent = 0;
  v.ComputeTextMetrics(v.fontSpec, line, ascent);
  EXPECT_GT(line, 0);
  EXPECT_EQ(v.fontSpec.lineHeight, line);  // measured, not the stand-in
}

TEST(EditableProperties, FieldsAndVariablesAddTheirOwnRows) {
  PropertyDocument doc;
  AllPropertiesListed listed({12, 13, 28});
  FieldObject field(doc.d);
  // 247 only for a field whose entry attributes make it not enterable.
  EXPECT_EQ(field.IsPropertyApplicable(247), -1);
  field.SetEnterable(false);
  EXPECT_EQ(field.IsPropertyApplicable(247), 1);
  EXPECT_EQ(field.IsPropertyApplicable(534), -1);
  field.SetEnterable(true);
  EXPECT_EQ(field.IsPropertyApplicable(534), 1);
  EXPECT_EQ(field.IsPropertyApplicable(542), -1);
  field.value543 = 1;
  EXPECT_EQ(field.IsPropertyApplicable(542), 1);
  // A pop-up of the list's own items has no look rows; a text variable's drop row follows its entry.
  VarObject popup(doc.d);
  popup.SetDisplayType(5, false);
  popup.SetFormatString(VString("!"));
  EXPECT_EQ(popup.IsPropertyApplicable(231), 0);
  EXPECT_EQ(popup.IsPropertyApplicable(201), 1);
  VarObject text(doc.d);
  text.flag247 = 0;
  EXPECT_EQ(text.IsPropertyApplicable(536), -1);  // no entry attributes
  text.SetEnterable(true);
  EXPECT_EQ(text.IsPropertyApplicable(536), 1);
}

TEST(EditableProperties, AClearedTipIsNoTipAndShowsNoBadge) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  PropertyDocument doc;
  VarObject v(doc.d);
  RecordedDrawing drawing(100, 100);
  VRecordingGraphicContext* recording = drawing.recording.Get();
  ASSERT_TRUE(SetText(v, 246, "Helps"));
  LayoutObject::BadgePosition withTip;
  v.DrawDesignDecorations(*recording, v.bounds, withTip, 0x2);
  EXPECT_GT(withTip.h, 0);
  ASSERT_TRUE(SetText(v, 246, ""));
  EXPECT_TRUE(v.GetHelpTip().IsEmpty());
  LayoutObject::BadgePosition none;
  v.DrawDesignDecorations(*recording, v.bounds, none, 0x2);
  EXPECT_EQ(none.h, 0);
  // A menu entry the list does not have: no tip either.
  ASSERT_TRUE(Set(v, 246, 7, true));
  EXPECT_TRUE(v.GetHelpTip().IsEmpty());
}

TEST(EditableProperties, ALegacyPictureCodeReadsAsAPictureForEveryRow) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.dataKind = 4;
  SetFormatBytes(v, {1, 18});
  uBYTE peeked[256];
  ASSERT_TRUE(v.PeekBuiltInFormat(4, peeked));
  EXPECT_EQ(std::vector<uBYTE>(peeked, peeked + 5), (std::vector<uBYTE>{4, 0, 0, 2, 3}));
  EXPECT_EQ(FormatBytes(v), (std::vector<uBYTE>{1, 18}));  // the stored one is left as it is
  // The option row reads the picture's option, and the picture index row its index.
  EXPECT_FALSE(v.GetBooleanProperty(183));
  EXPECT_EQ(Get(v, 176), 2);
}

TEST(EditableProperties, VariableRowsByKindAndSettings) {
  PropertyDocument doc;
  AllPropertiesListed listed({13, 14, 16, 18, 20, 27, 28, 29, 32, 33, 34, 36, 40, 100});
  struct Case {
    sLONG displayType;
    const char* format;
    sWORD width, height;
    sLONG id, state;
  } cases[] = {
      // Thermometers: their own mode (bit 7 of part 5) hides the scale rows.
      {12, "0;100;10;10;0;0;0", 100, 20, 290, 1},   {12, "0;100;10;10;0;0;0", 100, 20, 292, 1},
      {12, "0;100;10;10;0;0;0", 100, 20, 296, 1},   {12, "0;100;10;10;0;0;0", 100, 20, 299, 1},
      {12, "0;100;10;10;0;0;0", 100, 20, 557, 0},   {12, "0;100;10;10;0;0;0", 100, 20, 294, -1},
      {12, "0;100;10;10;2;0;0", 100, 20, 294, 1},   {12, "0;100;10;10;16;0;0", 100, 20, 294, 1},
      {12, "0;100;10;10;2;0;0", 100, 20, 295, 0},   {12, "0;100;10;10;2;0;0", 100, 100, 294, 1},
      {12, "0;100;10;10;130;0;1", 100, 20, 290, 0}, {12, "0;100;10;10;130;0;1", 100, 20, 293, 0},
      {12, "0;100;10;10;130;0;1", 100, 20, 297, 0}, {12, "0;100;10;10;130;0;1", 100, 20, 294, 0},
      {12, "0;100;10;10;130;0;1", 100, 20, 299, 1}, {12, "0;100;10;10;0;0;1", 100, 20, 292, 1},
      // Rulers and dials: a mode in part 7 hides the step and tick rows.
      {13, "0;100;10;10;16;0;0", 20, 100, 295, 1},  {13, "0;100;10;10;16;0;0", 20, 100, 294, 0},
      {13, "0;100;10;10;16;0;0", 20, 100, 557, 1},  {13, "0;100;10;10;16;0;0", 20, 100, 299, 0},
      {13, "0;100;10;10;16;0;1", 20, 100, 295, 0},  {13, "0;100;10;10;16;0;1", 20, 100, 292, 0},
      {13, "0;100;10;10;16;0;1", 20, 100, 296, 0},  {13, "0;100;10;10;16;0;1", 20, 100, 291, 1},
      {14, "0;100;10;10;0;0;1", 50, 50, 297, 0},    {14, "0;100;10;10;2;0;1", 50, 50, 294, 1},
      {14, "0;100;10;10;0;0;1", 50, 50, 557, 0},    {32, "0;100;1;10;0;0;0", 100, 16, 293, 1},
      // The fill colour by object type.
      {2, "OK", 80, 20, 222, 0},                    {27, "1;2;:806;0;1", 40, 40, 222, 1},
      {27, "1;2;:806;64;1", 40, 40, 222, -1},       {25, "", 80, 20, 222, 0},
      {26, "", 80, 20, 222, 1},                     {17, "1;2;:899;0;0;0", 40, 40, 222, 1},
      {17, "1;2;:899;0;0;64", 40, 40, 222, -1},     {0, "", 80, 20, 222, 1},
      // Splitters, and invisible buttons only as splitters.
      {29, "", 5, 100, 511, 1},                     {7, "", 50, 50, 511, 0},
      {2, "OK", 80, 20, 511, 0},                    {4, "Yes", 80, 20, 510, 1},
      {2, "OK", 80, 20, 510, 0},                    {0, "", 80, 20, 543, 1},
      {2, "OK", 80, 20, 543, 0},                    {2, "OK", 80, 20, 542, -1},
      // A plug-in area's format names its kind: no format row then; no advanced properties
      // without a plug-in that offers them.
      {11, "", 100, 100, 202, 1},                   {11, "%TestArea", 100, 100, 202, 0},
      {11, "%TestArea", 100, 100, 203, 0},          {0, "", 80, 20, 203, 0},
  };
  for (const Case& c : cases) {
    VarObject v(doc.d);
    v.SetDisplayType(c.displayType, false);
    v.SetFormatString(VString(c.format));
    v.bounds = {10, 10, sWORD(10 + c.height), sWORD(10 + c.width)};
    EXPECT_EQ(v.IsPropertyApplicable(c.id), c.state)
        << "display type " << c.displayType << " \"" << c.format << "\" " << c.width << "x" << c.height << " row "
        << c.id;
  }
  // The rows that the object's own state decides.
  VarObject button(doc.d);
  button.SetDisplayType(2, false);
  button.rendererKind = 7;  // a button drawn with a background
  EXPECT_EQ(button.IsPropertyApplicable(222), 1);
  VarObject popup(doc.d);
  popup.SetDisplayType(26, false);
  popup.rendererKind = 4;
  EXPECT_EQ(popup.IsPropertyApplicable(222), 0);
  VarObject invisible(doc.d);
  invisible.SetDisplayType(7, false);
  invisible.actionCode = 16;
  EXPECT_EQ(invisible.IsPropertyApplicable(511), 1);
  VarObject text(doc.d);
  text.dataKind = 2;
  text.transparent = 1;
  EXPECT_EQ(text.IsPropertyApplicable(222), -1);
  text.transparent = 0;
  text.verticalScrollBar = 1;  // a text area with scroll bars has no transparency row, nor a fill
  EXPECT_EQ(text.IsPropertyApplicable(227), -1);
  EXPECT_EQ(text.IsPropertyApplicable(222), 0);
  EXPECT_EQ(text.IsPropertyApplicable(542), -1);
  text.value543 = 1;
  EXPECT_EQ(text.IsPropertyApplicable(542), 1);
  text.horizontalScrollBar = 1;
  EXPECT_EQ(text.IsPropertyApplicable(542), -1);
  VarObject scale(doc.d);
  scale.SetDisplayType(32, false);
  EXPECT_EQ(scale.IsPropertyApplicable(298), -1);  // without entry attributes
  scale.MakeEntryAttributes();
  EXPECT_EQ(scale.IsPropertyApplicable(298), 1);
  scale.SetEnterable(false);
  EXPECT_EQ(scale.IsPropertyApplicable(298), -1);
  // 590 only where the form's eighth option allows it.
  VarObject splitter(doc.d);
  splitter.SetDisplayType(29, false);
  EXPECT_EQ(splitter.IsPropertyApplicable(590), 0);
  EXPECT_EQ(text.IsPropertyApplicable(590), 0);
  doc.d->GetProperties().option[8] = 1;
  EXPECT_EQ(splitter.IsPropertyApplicable(590), 1);
  EXPECT_EQ(text.IsPropertyApplicable(590), 1);
  EXPECT_EQ(button.IsPropertyApplicable(590), 0);
}

TEST(EditableProperties, GaugeRowsLiveInTheFormatParts) {
  PropertyDocument doc;
  VarObject thermometer(doc.d);
  thermometer.SetDisplayType(12, false);
  thermometer.SetFormatString(VString("0;100;10;10;76;0;0"));
  PropertyDisplayer v;
  bool changed = false, redraw = false;
  v.SetNumber(200);
  ASSERT_TRUE(thermometer.SetPropertyValue(291, v, changed, redraw));
  EXPECT_TRUE(redraw);
  EXPECT_FALSE(changed);
  ASSERT_TRUE(Set(thermometer, 293, 5));
  EXPECT_EQ(Get(thermometer, 293), 5);
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;76;0;0");
  // The option rows keep only their own bits of part 5.
  ASSERT_TRUE(Set(thermometer, 294, 1, true));
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;1;0;0");
  EXPECT_EQ(Get(thermometer, 295), 1);
  ASSERT_TRUE(Set(thermometer, 297, 1));
  EXPECT_EQ(Get(thermometer, 297), 1);
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;17;0;0");
  // The thermometer's own mode: bit 7 and part 7; the option rows' masks leave bit 7 out.
  changed = redraw = false;
  v.SetChoice(3);
  ASSERT_TRUE(thermometer.SetPropertyValue(299, v, changed, redraw));
  EXPECT_TRUE(changed && redraw);
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;145;0;1");
  EXPECT_EQ(Get(thermometer, 299), 3);
  ASSERT_TRUE(Set(thermometer, 296, 1));
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;19;0;1");
  ASSERT_TRUE(Set(thermometer, 298, 1));
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;51;0;1");
  EXPECT_EQ(Get(thermometer, 299), 1);
  ASSERT_TRUE(Set(thermometer, 299, 1, true));
  EXPECT_EQ(thermometer.GetFormatString().ToUTF8(), "0;200;10;5;51;0;0");
  EXPECT_EQ(Get(thermometer, 299), 1);
  // Rulers: their mode in part 7; no thermometer row.
  VarObject ruler(doc.d);
  ruler.SetDisplayType(13, false);
  ruler.SetFormatString(VString("0;100;1;10;0;0;0"));
  EXPECT_EQ(Get(ruler, 557), 1);
  ASSERT_TRUE(Set(ruler, 557, 2, true));
  EXPECT_EQ(ruler.GetFormatString().ToUTF8(), "0;100;1;10;0;0;1");
  EXPECT_EQ(Get(ruler, 557), 2);
  EXPECT_FALSE(Set(ruler, 299, 2, true));
  EXPECT_FALSE(Set(thermometer, 557, 2, true));
  // Scroll bars: the page row reads back what it writes, the last row is part 6.
  VarObject bar(doc.d);
  bar.SetDisplayType(32, false);
  bar.SetFormatString(VString("0;100;1;10;0;0;0"));
  ASSERT_TRUE(Set(bar, 293, 7));
  ASSERT_TRUE(Set(bar, 298, 3));
  EXPECT_EQ(bar.GetFormatString().ToUTF8(), "0;100;1;7;0;3;0");
  EXPECT_EQ(Get(bar, 293), 7);
  EXPECT_EQ(Get(bar, 298), 3);
  // An empty format takes the parts up to the row's, the others "0".
  VarObject dial(doc.d);
  dial.SetDisplayType(14, false);
  dial.SetFormatString(VString());
  ASSERT_TRUE(Set(dial, 292, 4));
  EXPECT_EQ(dial.GetFormatString().ToUTF8(), "0;0;4");
}

TEST(EditableProperties, StyleSheetFontsComeFromTheDatabase) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  StyledDatabase styled;
  ASSERT_TRUE(styled.database);
  ASSERT_GT(styled.sheet, 0);
  VarObject v(styled.Document());
  v.bounds = {10, 10, 30, 110};
  v.fontSpec = VLayoutObjectFontSpec(VString("DejaVu Sans"), 9, 4, 0, -1, false);
  ASSERT_TRUE(SetText(v, 230, "Headline"));
  EXPECT_EQ(v.fontSpec.styleSheet, styled.sheet);
  EXPECT_EQ(v.fontSpec.fontName.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(v.fontSpec.size, 20);
  EXPECT_EQ(v.fontSpec.style, 1);
  EXPECT_EQ(Get(v, 230), styled.sheet);
  // Drawn with the sheet's font, the object's own style bits added to the sheet's face.
  v.fontSpec.style = 4;
  v.fontSpec.fontName = VString("Stale");
  v.fontSpec.size = 9;
  const LayoutObject::ResolvedFont resolved = v.ResolveFont(v.fontSpec);
  EXPECT_EQ(resolved.name.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(resolved.size, 20);
  EXPECT_EQ(resolved.style, 5);
  VFont* font = v.RetainFontFor(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetName().ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(font->GetSize(), 20);
  font->Release();
  VIObj info;
  v.dataKind = 2;
  v.transparent = 1;
  v.PrepareRenderInfo(info, kDrawFrame, VRect(0, 0, 100, 20), nullptr, nullptr);
  EXPECT_EQ(info.fontName.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(info.fontSize, 20);
  EXPECT_EQ(info.fontStyle, 5);
  EXPECT_EQ(info.valueType, 2);
  EXPECT_TRUE(info.transparent);
  EXPECT_TRUE(info.fontSet);
  EXPECT_EQ(info.layoutFlags, 0u);
  EXPECT_TRUE(info.designMode);
  // The style sheet badge.
  RecordedDrawing drawing(200, 100);
  LayoutObject::BadgePosition position;
  v.DrawDesignDecorations(*drawing.recording, v.bounds, position, 0x40);
  EXPECT_GT(position.h, 0);
  EXPECT_NE(drawing.recording->GetLog().find("DrawPictureData"), std::string::npos);
  // An unknown style sheet name is refused and changes nothing.
  EXPECT_FALSE(SetText(v, 230, "Footnote"));
  EXPECT_EQ(v.fontSpec.styleSheet, styled.sheet);
}

TEST(EditableProperties, KindDefaultsTakeTheStyleSheetOrAutomaticFontAsItIsNow) {
  StyledDatabase styled;
  ASSERT_TRUE(styled.database);
  ASSERT_GT(styled.sheet, 0);
  VLayoutDocument* d = styled.Document();
  VarObject kind(d);
  kind.bounds = {0, 0, 40, 120};
  // A stale copy of the sheet's font: another name, size and line height.
  kind.fontSpec = VLayoutObjectFontSpec(VString("Old"), 9, 0, 0, styled.sheet, false);
  kind.fontSpec.lineHeight = 3;
  VarObject made(d);
  made.bounds = {50, 60, 60, 70};
  made.ApplyKindDefaults(&kind);
  EXPECT_EQ(made.fontSpec.styleSheet, styled.sheet);
  EXPECT_EQ(made.fontSpec.fontName.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(made.fontSpec.size, 20);
  EXPECT_EQ(made.fontSpec.style, 1);
  sLONG line = 0, ascent = 0;
  made.ComputeTextMetrics(made.fontSpec, line, ascent);
  EXPECT_GT(line, 3);
  EXPECT_EQ(made.fontSpec.lineHeight, line);
  EXPECT_EQ(made.bounds, (LegacyRect{50, 60, 90, 180}));  // its corner kept, the kind's size taken
  // The automatic font: its own name, size, plain style and line height.
  kind.fontSpec = VLayoutObjectFontSpec(VString("Stale"), 30, 2, 0, -1, true);
  kind.fontSpec.lineHeight = 99;
  made.ApplyKindDefaults(&kind);
  EXPECT_TRUE(made.fontSpec.automatic);
  EXPECT_TRUE(made.fontSpec.fontName.IsEmpty());
  EXPECT_EQ(made.fontSpec.size, 12);
  EXPECT_EQ(made.fontSpec.style, 0);
  made.ComputeTextMetrics(made.fontSpec, line, ascent);
  EXPECT_EQ(made.fontSpec.lineHeight, line);
  EXPECT_LT(line, 99);
  // An explicit font is taken as it is, line height too.
  kind.fontSpec = VLayoutObjectFontSpec(VString("DejaVu Sans"), 14, 2, 0, -1, false);
  kind.fontSpec.lineHeight = 17;
  made.ApplyKindDefaults(&kind);
  EXPECT_EQ(made.fontSpec.fontName.ToUTF8(), "DejaVu Sans");
  EXPECT_EQ(made.fontSpec.lineHeight, 17);
}

// The format row: gauges keep their number format in part 6, 3D buttons their title in the first
// of thirteen settings, the others the whole format.
TEST(EditableProperties, TheFormatRowByKind) {
  PropertyDocument doc;
  struct Case {
    sLONG displayType;
    const char* before;
    const char* text;
    const char* after;
    const char* read;
    bool changed;
  };
  const Case cases[] = {
      {12, "0;100;10;10;76;0", "###", "0;100;10;10;76;###", "###", true},
      {14, "", "#0", "0;0;0;0;0;#0", "#0", true},
      {18, "Old;1;2;3;4;5;6;7;8;9;10;11;12", "Go", "Go;1;2;3;4;5;6;7;8;9;10;11;12", "Go;1;2;3;4;5;6;7;8;9;10;11;12",
       false},
      {0, "###.00", "0.0", "0.0", "0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayType);
    VarObject v(doc.d);
    v.SetDisplayType(c.displayType, false);
    v.SetFormatString(VString(c.before));
    PropertyDisplayer value;
    value.SetText(VString(c.text));
    bool changed = false, redraw = false;
    ASSERT_TRUE(v.SetPropertyValue(171, value, changed, redraw));
    EXPECT_TRUE(redraw);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(v.GetFormatString().ToUTF8(), c.after);
    PropertyDisplayer row;
    v.GetPropertyValue(171, row);
    EXPECT_EQ(row.GetText().ToUTF8(), c.read);
  }
}

TEST(EditableProperties, TheRenderStateSaysWhatTheEditorDraws) {
  PropertyDocument doc;
  VarObject v(doc.d);
  v.dataKind = 4;
  // An automatic font read with a stale name and size: drawn as the automatic font (the
  // painters' control font at 12 points), its style added.
  v.fontSpec = VLayoutObjectFontSpec(VString("Stale"), 30, 2, 0, -1, true);
  VIObj info;
  v.PrepareRenderInfo(info, kDrawFrame, VRect(0, 0, 100, 20), nullptr, nullptr);
  EXPECT_TRUE(info.fontName.IsEmpty());
  EXPECT_EQ(info.fontSize, 12);
  EXPECT_EQ(info.fontStyle, 2);
  EXPECT_EQ(info.valueType, 4);
  EXPECT_FALSE(info.transparent);
  EXPECT_TRUE(info.fontSet);
  EXPECT_EQ(info.layoutFlags, 0u);
  // An object without data entry marks the state as a layout object's.
  TextObject text(doc.d);
  VIObj plain;
  text.PrepareRenderInfo(plain, kDrawFrame, VRect(0, 0, 100, 20), nullptr, nullptr);
  EXPECT_EQ(plain.layoutFlags, 1u);
  EXPECT_FALSE(plain.fontSet);
}

TEST(EditableProperties, FontSettersLeaveStyleSheetsAndTheAutomaticFont) {
  StyledDatabase styled;
  ASSERT_TRUE(styled.database);
  VarObject v(styled.Document());
  v.bounds = {10, 10, 12, 10};
  v.SetStyleSheet(styled.sheet);
  ASSERT_EQ(v.fontSpec.styleSheet, styled.sheet);
  EXPECT_EQ(v.bounds.bottom - v.bounds.top, v.fontSpec.lineHeight);  // a text variable fits a line
  v.bounds = {10, 10, 10, 10};  // empty: an explicit font refits it to at least one pixel
  v.SetFontName(VString("DejaVu Sans"));
  EXPECT_EQ(v.fontSpec.fontName.ToUTF8(), "DejaVu Sans");
  EXPECT_EQ(v.fontSpec.styleSheet, -1);
  EXPECT_FALSE(v.fontSpec.automatic);
  EXPECT_EQ(v.fontSpec.size, 20);  // the sheet's size stays
  EXPECT_EQ(v.bounds, (LegacyRect{10, 10, 11, 11}));
  v.SetAutomaticFont(true);
  ASSERT_TRUE(v.fontSpec.automatic);
  v.SetFont(VString("DejaVu Serif"), 9, 14, 2);
  EXPECT_EQ(v.fontSpec.fontName.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(v.fontSpec.justification, 9);
  EXPECT_EQ(v.fontSpec.size, 14);
  EXPECT_EQ(v.fontSpec.style, 2);
  EXPECT_EQ(v.fontSpec.styleSheet, -1);
  EXPECT_FALSE(v.fontSpec.automatic);
  // The property rows: a name row on a derived font marks the change.
  v.SetStyleSheet(styled.sheet);
  PropertyDisplayer name;
  name.SetText(VString("DejaVu Sans Mono"));
  bool changed = false, redraw = false;
  ASSERT_TRUE(v.SetPropertyValue(231, name, changed, redraw));
  EXPECT_TRUE(changed && redraw);
  EXPECT_EQ(v.fontSpec.fontName.ToUTF8(), "DejaVu Sans Mono");
  changed = redraw = false;
  ASSERT_TRUE(v.SetPropertyValue(231, name, changed, redraw));
  EXPECT_FALSE(changed);  // already explicit
}

namespace {

// Whether the 12-pixel square at (x, y) is the same in both bitmaps, and not blank.
bool SameCell(VGraphicContext& a, VGraphicContext& b, sLONG x, sLONG y) {
  bool inked = false;
  for (sLONG dy = 0; dy < 12; ++dy)
    for (sLONG dx = 0; dx < 12; ++dx) {
      const VColor p = a.GetDrawSurface()->GetPixelColor(x + dx, y + dy);
      const VColor q = b.GetDrawSurface()->GetPixelColor(x + dx, y + dy);
      if (p.GetRed() != q.GetRed() || p.GetGreen() != q.GetGreen() || p.GetBlue() != q.GetBlue() ||
          p.GetAlpha() != q.GetAlpha())
        return false;
      inked = inked || p.GetAlpha() != 0;
    }
  return inked;
}

}  // namespace

TEST(EditableProperties, BadgesStandInTheirOrderEachWhereThePreviousEnds) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  ReleaseFormEditorKnobs();
  StyledDatabase styled;
  ASSERT_TRUE(styled.database);
  VLayoutDocument* d = styled.Document();
  d->AddPage();
  auto* v = new VarObject(d);
  v->bounds = {30, 40, 50, 140};
  d->AppendObject(v);
  v->objectMethodId = 5;                // 440
  ASSERT_TRUE(SetText(*v, 246, "Helps"));  // 430
  v->entryFilter = VString("&9");       // 442
  v->SetStyleSheet(styled.sheet);       // 439
  v->bounds = {30, 40, 50, 140};
  RecordedDrawing drawn(200, 100);
  LayoutObject::BadgePosition position;
  v->DrawDesignDecorations(*drawn.recording, v->bounds, position, 0x1 | 0x2 | 0x4 | 0x80 | 0x40);
  drawn.gc->Flush();
  EXPECT_EQ(position.h, 5 * 12);
  std::vector<std::string> pictures;
  for (const std::string& line : drawn.recording->GetLines())
    if (line.find("DrawPictureData") != std::string::npos) pictures.push_back(line);
  ASSERT_EQ(pictures.size(), 5u) << drawn.recording->GetLog();
  // The entry order badge third, with its number.
  const std::string log = drawn.recording->GetLog();
  EXPECT_NE(log.find("\"1\""), std::string::npos) << log;
  EXPECT_LT(log.find(pictures[2]), log.find("\"1\""));
  // Each badge is its own picture at 12 pixels after the one before, from 12 left of the corner.
  RecordedDrawing expected(200, 100);
  const struct {
    int cell, badge;
  } order[] = {{0, 440}, {1, 430}, {3, 442}, {4, 439}};
  for (const auto& o : order) {
    const VPicture* badge = GetFormEditorPicture("Images/FormEditor/Badges/" + std::to_string(o.badge) + ".png");
    ASSERT_NE(badge, nullptr) << o.badge;
    badge->Draw(expected.gc.Get(), VRect(28 + 12 * o.cell, 18, 12, 12));
  }
  expected.gc->Flush();
  for (const auto& o : order)
    EXPECT_TRUE(SameCell(*drawn.gc, *expected.gc, 28 + 12 * o.cell, 18)) << "badge " << o.badge << " cell " << o.cell;
  // The tip and filter badges differ, or the cells above would not tell them apart.
  RecordedDrawing swapped(200, 100);
  GetFormEditorPicture("Images/FormEditor/Badges/442.png")->Draw(swapped.gc.Get(), VRect(40, 18, 12, 12));
  swapped.gc->Flush();
  EXPECT_FALSE(SameCell(*drawn.gc, *swapped.gc, 40, 18));
  // Without their causes, none of them.
  v->objectMethodId = 0;
  v->SetHelpTip(VTipRef());
  v->entryFilter.Clear();
  v->SetFontName(VString("DejaVu Sans"));
  LayoutObject::BadgePosition entryOnly;
  v->DrawDesignDecorations(*drawn.recording, v->bounds, entryOnly, 0x1 | 0x2 | 0x80 | 0x40);
  EXPECT_EQ(entryOnly.h, 0);
}

TEST(EditableProperties, TheEntryOrderCountsPageZeroFirst) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  d->AddPage();  // page 0
  d->AddPage();  // page 1
  const auto add = [&](sWORD top) {
    auto* v = new VarObject(d);
    v->bounds = {top, 10, sWORD(top + 18), 100};
    d->AppendObject(v);
    return v;
  };
  d->GoToPage(0);
  VarObject* shared[] = {add(10), add(30)};
  d->GoToPage(1);
  VarObject* own[] = {add(10), add(30), add(50)};
  ASSERT_EQ(d->GetCurrentPage(), 1);
  EXPECT_EQ(d->EntryOrderIndex(own[0], true), 3);
  EXPECT_EQ(d->EntryOrderIndex(own[2], true), 5);
  EXPECT_EQ(d->EntryOrderIndex(own[0], false), 1);
  EXPECT_EQ(d->EntryOrderIndex(shared[1], true), 2);
  EXPECT_EQ(d->EntryOrderIndex(shared[1], false), -1);  // not on the page shown
  RecordedDrawing drawing(200, 100);
  LayoutObject::BadgePosition position;
  own[2]->DrawDesignDecorations(*drawing.recording, own[2]->bounds, position, 0x4);
  EXPECT_NE(drawing.recording->GetLog().find("\"5\""), std::string::npos) << drawing.recording->GetLog();
  // On page 0 itself its objects count once.
  d->GoToPage(0);
  EXPECT_EQ(d->EntryOrderIndex(shared[0], true), 1);
  d->Release();
}

TEST(EditableProperties, BuiltInFormatsReadByTheirNames) {
  ASSERT_EQ(LoadFormEditorTexts(), VE_OK);
  PropertyDocument doc;
  VarObject v(doc.d);
  struct Case {
    uBYTE dataKind;
    std::vector<uBYTE> format;
    const char* name;
  } cases[] = {
      {4, {4, 0, 0, 1, 4}, "System date short"},
      {4, {4, 0, 0, 7, 4}, "Short, four-digit year"},
      {3, {4, 0, 0, 2, 3}, "Scaled to fit"},
      {3, {1, 16 + 6}, "Scaled proportionally, centered"},  // a legacy picture code
      {11, {4, 0, 0, 2, 11}, "HH:MM"},
      {11, {1, 14}, "Time of an XML date"},  // legacy code 14: time format 8
      {4, {4, 0, 0, 99, 4}, ""},            // no such entry
  };
  for (const Case& c : cases) {
    v.dataKind = c.dataKind;
    SetFormatBytes(v, c.format);
    VString text;
    EXPECT_TRUE(v.GetFormatText(text));
    EXPECT_EQ(text.ToUTF8(), c.name) << c.name;
    EXPECT_EQ(FormatBytes(v), c.format);  // reading the name leaves the stored format as it is
  }
  // The property list's format row reads the same name.
  v.dataKind = 4;
  SetFormatBytes(v, {4, 0, 0, 3, 4});
  PropertyDisplayer row;
  v.GetPropertyValue(170, row);
  EXPECT_EQ(row.GetText().ToUTF8(), "System date long");
}

TEST(EditableProperties, TheListMenusNameTheDatabasesLists) {
  StyledDatabase styled;
  ASSERT_TRUE(styled.database);
  VEnumManager_resource* lists = GetDatabaseEnumManager(styled.database.Get());
  ASSERT_NE(lists, nullptr);
  for (auto [id, name] : {std::pair<sLONG, const char*>{7, "Colours"}, {3, "Sizes"}})
    lists->AddEnumInfo(VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, VString(name))).Get());
  const EditablePropertyMenus before = GetEditablePropertyMenus();
  FillEditablePropertyMenus(styled.database.Get());
  EXPECT_EQ(GetEditablePropertyMenus().listIds, (std::vector<sLONG>{-1, 3, 7}));
  VarObject v(styled.Document());
  ASSERT_TRUE(Set(v, 277, 3, true));
  EXPECT_EQ(v.GetChoiceListID(), 7);
  VString name;
  EXPECT_TRUE(v.GetChoiceListName(name));
  EXPECT_EQ(name.ToUTF8(), "Colours");
  ASSERT_TRUE(Set(v, 278, 2, true));
  EXPECT_EQ(v.GetRequiredListID(), 3);
  ASSERT_TRUE(Set(v, 279, 1, true));  // the menu's first entry: none
  EXPECT_EQ(v.GetExcludedListID(), -1);
  ASSERT_TRUE(Set(v, 277, 9, true));  // past the menu: none
  EXPECT_EQ(v.GetChoiceListID(), -1);
  // Without a database only none is left.
  FillEditablePropertyMenus(nullptr);
  EXPECT_EQ(GetEditablePropertyMenus().listIds, (std::vector<sLONG>{-1}));
  GetEditablePropertyMenus() = before;
}
