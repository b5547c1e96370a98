// Pictures in forms as an application meets them: picture variables shown in each display format
// from PNG, JPEG and SVG data, scrolled, moved, edited through the clipboard and the keys,
// exported and imported, dropped; picture buttons and menus; bevel buttons; static pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "forms/objects/controls/VFormObject_BevelButton.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VFormObject_PictureMenuButtonBase.h"
#include "forms/objects/controls/VPictureViewer.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/static/PictureReferences.h"
#include "forms/objects/static/VFromObject_StaticPicture.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;
using namespace formtests;

namespace {

const char* kFormPicturesStructure = R"(<base name="Pictures" uuid="5A1E0C0DE0000000000000000000F1F1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="photo" type="3"/></table>
</base>)";

// A picture variable of 100 x 60 at (10, 10) in the window, one to drop on, one that is not
// enterable.
const char* kPictureForm = R"({
  "name": "Pictures", "width": 300, "height": 200,
  "pages": [{"objects": [
    {"class": "variable", "name": "vPhoto", "rect": [10, 10, 70, 110], "variable": "vPhoto", "type": "picture",
     "events": [4, 13, 14, 15, 16, 20, 21, 45, 46, 59]},
    {"class": "variable", "name": "vFixed", "rect": [80, 10, 140, 110], "variable": "vFixed", "type": "picture",
     "enterable": false, "events": [4, 13, 14, 15, 16, 20, 21, 45, 46, 59]}
  ]}]
})";

// Picture buttons and menus over the picture of vCells (3 columns, 2 rows), bevel buttons.
const char* kButtonsForm = R"({
  "name": "Buttons", "width": 300, "height": 200,
  "pages": [{"objects": [
    {"class": "pictureButton", "name": "pButton", "rect": [10, 10, 30, 30], "variable": "pButton",
     "format": "3;2;vCells;0;0"},
    {"class": "pictureButton", "name": "pDisabled", "rect": [10, 40, 30, 60], "variable": "pDisabled",
     "format": "3;2;vCells;128;0"},
    {"class": "pictureButton", "name": "pAnimated", "rect": [10, 70, 30, 90], "variable": "pAnimated",
     "format": "4;1;vCells;0;30"},
    {"class": "pictureMenu", "name": "pMenu", "rect": [10, 100, 30, 120], "variable": "pMenu",
     "format": "3;2;vCells;1;1;0"},
    {"class": "button3D", "name": "bPush", "rect": [40, 10, 70, 110], "variable": "bPush",
     "format": "Push;vCells;;1;1;1;0;;;;1", "events": [4, 38]},
    {"class": "checkBox3D", "name": "bToggle", "rect": [80, 10, 100, 110], "variable": "bToggle",
     "format": "Toggle"},
    {"class": "radioButton3D", "name": "rOne", "rect": [110, 10, 130, 110], "variable": "rOne", "format": "One"},
    {"class": "radioButton3D", "name": "rTwo", "rect": [110, 120, 130, 220], "variable": "rTwo", "format": "Two"},
    {"class": "button3D", "name": "bDead", "rect": [140, 10, 160, 110], "variable": "bDead",
     "format": "Dead;;;;;;2020"}
  ]}]
})";

// 40 x 20: the left half red, the right half blue.
const char* kHalvesSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect x="0" y="0" width="20" height="20" )"
    R"(fill="#ff0000"/><rect x="20" y="0" width="20" height="20" fill="#0000ff"/></svg>)";

VPicture SvgPicture(const std::string& svg) {
  VPicture picture;
  picture.FromData(svg.data(), svg.size());
  return picture;
}

// The picture encoded by a codec and read back as that encoding alone.
VPicture Encoded(const VPicture& source, const char* identifier) {
  std::vector<uBYTE> bytes;
  EXPECT_EQ(VPictureCodecFactoryRef()->Encode(source, VString(identifier), bytes), VE_OK) << identifier;
  VPicture picture;
  picture.FromData(bytes.data(), bytes.size());
  return picture;
}

// A picture of cells wide x high cells of 10 x 10, each filled with its own grey (cell n: 20 n).
VPicture CellsPicture(sLONG across, sLONG down) {
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << across * 10 << R"(" height=")" << down * 10 << R"(">)";
  for (sLONG row = 0; row < down; ++row)
    for (sLONG column = 0; column < across; ++column) {
      const int grey = 20 * int(row * across + column + 1);
      svg << "<rect x=\"" << column * 10 << "\" y=\"" << row * 10 << "\" width=\"10\" height=\"10\" fill=\"rgb(" << grey
          << "," << grey << "," << grey << ")\"/>";
    }
  svg << "</svg>";
  return Encoded(SvgPicture(svg.str()), ".png");
}

void SetPictureVariable(DatabaseCommandRunner& db, const char* name, const VPicture& picture) {
  auto* variable = new VDataSource_variable(db.LanguageContext(), 1, name, kDataSourceConvert);
  variable->SetPicture(picture);
  variable->Release();
}

VPicture PictureVariable(DatabaseCommandRunner& db, const char* name) {
  VPicture picture;
  auto* variable = new VDataSource_variable(db.LanguageContext(), 1, name, 0);
  variable->GetPicture(picture);
  variable->Release();
  return picture;
}

// What a static picture of the form shows for a reference.
VPicture StaticPictureOf(VFormContext& context, const char* reference) {
  std::unique_ptr<VStaticPictureRecord> record(NewStaticPictureRecord(kRecordLibraryPicture));
  record->bounds = LegacyRect{0, 0, 20, 40};
  record->referenceText = VString(reference);
  VFromObject_StaticPicture picture(&context, record.get(), 1);
  picture.Loaded(0);
  picture.Attach(0);
  return picture.GetPicture();
}

class FormPictures : public FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kFormPicturesStructure, {{"forms/Pictures.json", kPictureForm}, {"forms/Buttons.json", kButtonsForm}});
    VScrap::GetPublicScrap()->Clear();
  }

  // The form's objects drawn on white.
  VRefPtr<VDrawSurface> DrawForm(sLONG width = 300, sLONG height = 200) {
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, width, height));
    DrawFormObjects(*form, gc.Get());
    gc->EndUsingContext();
    return surface;
  }

  VFormObject_Picture* Photo() { return Object<VFormObject_Picture>("vPhoto"); }

  // The photo in a format, drawn; the window's origin is the form's.
  VRefPtr<VDrawSurface> ShowPhoto(const VPicture& picture, sLONG format) {
    SetPictureVariable(*db, "vPhoto", picture);
    Photo()->SetDisplayFormat(format);
    Photo()->Update(true);
    return DrawForm();
  }

  static VFormMouseEvent MouseAt(sLONG h, sLONG v, sLONG clicks = 1) {
    VFormMouseEvent event;
    event.where.h = sWORD(h);
    event.where.v = sWORD(v);
    event.clickCount = clicks;
    return event;
  }

  static VFormPoint PointAt(sLONG h, sLONG v) {
    VFormPoint point;
    point.h = sWORD(h);
    point.v = sWORD(v);
    return point;
  }
};

}  // namespace

TEST_F(FormPictures, APictureVariableIsShownByAPictureField) {
  ASSERT_TRUE(Load("Pictures", false));
  ASSERT_NE(Photo(), nullptr);
  EXPECT_EQ(Photo()->GetObjectType(), 4);
  ASSERT_NE(Photo()->GetViewer(), nullptr);  // attached when the form was prepared
  // No format given: scaled to fit.
  EXPECT_EQ(Photo()->GetDisplayFormat(), 2);
}

TEST_F(FormPictures, EveryDisplayFormatPlacesPngJpegAndSvgPictures) {
  ASSERT_TRUE(Load("Pictures", false));
  const VPicture svg = SvgPicture(kHalvesSVG);
  const VColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
  struct Probe {
    sLONG x, y;
    VColor color;
  };
  // The field spans x 10..110 and y 10..70; the picture is 40 x 20.
  struct Case {
    sLONG format;
    std::vector<Probe> probes;
  } cases[] = {
      {1, {{45, 35, red}, {75, 35, blue}, {15, 15, white}, {105, 65, white}}},        // centred
      {2, {{15, 65, red}, {105, 15, blue}, {55, 40, red}, {65, 40, blue}}},           // stretched
      {3, {{15, 15, red}, {45, 25, blue}, {55, 35, white}}},                          // at its end position
      {4, {{15, 15, red}, {45, 25, blue}, {55, 35, white}, {105, 65, white}}},        // natural size, top left
      {5, {{15, 15, red}, {105, 55, blue}, {55, 65, white}}},                         // proportional
      {6, {{15, 40, red}, {105, 40, blue}, {55, 12, white}, {55, 68, white}}},        // proportional, centred
      {7, {{15, 15, red}, {45, 15, blue}, {55, 15, red}, {55, 35, red}, {85, 55, blue}}},  // repeated
  };
  for (const char* kind : {"svg", ".png", ".jpg"}) {
    const VPicture picture = std::string(kind) == "svg" ? svg : Encoded(svg, kind);
    const sLONG tolerance = std::string(kind) == ".jpg" ? 60 : 8;
    for (const Case& c : cases) {
      VRefPtr<VDrawSurface> surface = ShowPhoto(picture, c.format);
      for (const Probe& p : c.probes)
        EXPECT_PIXEL(*surface, p.x, p.y, p.color, tolerance) << kind << " in format " << c.format;
    }
  }
}

TEST_F(FormPictures, ThePictureFieldsSnapshotMatchesItsGolden) {
  ASSERT_TRUE(Load("Pictures", false));
  SetPictureVariable(*db, "vFixed", Encoded(SvgPicture(kHalvesSVG), ".png"));
  Object<VFormObject_Picture>("vFixed")->SetDisplayFormat(7);
  VRefPtr<VDrawSurface> surface = ShowPhoto(SvgPicture(kHalvesSVG), 6);
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "picture_fields", 24, 40);
}

TEST_F(FormPictures, ExportedToPngAndImportedTheSamePixelsComeBack) {
  ASSERT_TRUE(Load("Pictures", false));
  const std::string folder = PictorTempFolder();
  const VFile file(VString((folder + "/halves.png").c_str()));
  for (const char* kind : {"svg", ".jpg"}) {
    const VPicture source = std::string(kind) == "svg" ? SvgPicture(kHalvesSVG) : Encoded(SvgPicture(kHalvesSVG), kind);
    SetPictureVariable(*db, "vPhoto", source);
    Photo()->Update(true);
    ASSERT_EQ(Photo()->ExportPictureFile(file, VString(".png")), VE_OK);
    VRefPtr<VDrawSurface> before = ShowPhoto(source, 4);
    SetPictureVariable(*db, "vPhoto", VPicture());
    Photo()->Update(true);
    RecordEvents();
    events.clear();
    ASSERT_TRUE(Photo()->ImportPictureFile(file));
    EXPECT_EQ(events, std::vector<std::string>{"vPhoto:45"});
    const VPicture imported = PictureVariable(*db, "vPhoto");
    ASSERT_FALSE(imported.IsEmpty());
    EXPECT_EQ(imported.GetWidth(), 40);
    EXPECT_EQ(imported.GetHeight(), 20);
    Photo()->Update(true);
    VRefPtr<VDrawSurface> after = DrawForm();
    EXPECT_EQ(VDrawSurface::CountDifferentPixels(*before, *after, 0, nullptr), 0) << kind;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(FormPictures, AnExportThatCannotBeEncodedLeavesTheFileItWouldReplace) {
  ASSERT_TRUE(Load("Pictures", false));
  const std::string folder = PictorTempFolder();
  const std::string path = folder + "/kept.png";
  const VFile file{VString(path.c_str())};
  auto content = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::ofstream(path, std::ios::binary) << "the old picture";
  // Nothing to encode, and a kind no codec writes: the old content stays, and no temporary
  // file is left beside it.
  SetPictureVariable(*db, "vPhoto", VPicture());
  EXPECT_NE(Photo()->ExportPictureFile(file, VString(".png")), VE_OK);
  EXPECT_EQ(content(), "the old picture");
  SetPictureVariable(*db, "vPhoto", SvgPicture(kHalvesSVG));
  EXPECT_NE(Photo()->ExportPictureFile(file, VString(".nosuchkind")), VE_OK);
  EXPECT_EQ(content(), "the old picture");
  // A picture that encodes replaces it.
  EXPECT_EQ(Photo()->ExportPictureFile(file, VString(".png")), VE_OK);
  EXPECT_EQ(content().substr(1, 3), "PNG");
  sLONG files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1);
  // A file that is not a picture is not imported and changes nothing.
  const std::string text = folder + "/notes.txt";
  std::ofstream(text) << "not a picture";
  EXPECT_FALSE(Photo()->ImportPictureFile(VFile(VString(text.c_str()))));
  EXPECT_EQ(PictureVariable(*db, "vPhoto").GetWidth(), 40);
  std::filesystem::remove_all(folder);
}

TEST_F(FormPictures, ClipboardAndKeysEditTheValueAndLeavingReportsTheChange) {
  ASSERT_TRUE(Load("Pictures", false));
  RecordEvents();
  SetPictureVariable(*db, "vPhoto", SvgPicture(kHalvesSVG));
  Photo()->Update(true);
  ASSERT_TRUE(Photo()->GiveFocus(2));
  events.clear();
  EXPECT_TRUE(Photo()->Copy());
  EXPECT_TRUE(VScrap::GetPublicScrap()->HasPicture());
  // Backspace empties the field; two pastes bring the picture back; leaving tells of it once.
  Photo()->KeyDown(VFormKeyEvent{0, 8, false});
  EXPECT_TRUE(PictureVariable(*db, "vPhoto").IsEmpty());
  Photo()->Paste();
  Photo()->Paste();
  EXPECT_EQ(PictureVariable(*db, "vPhoto").GetWidth(), 40);
  Photo()->LostFocus(true);
  EXPECT_EQ(events, (std::vector<std::string>{"vPhoto:45", "vPhoto:45", "vPhoto:45", "vPhoto:20", "vPhoto:14"}))
      << ::testing::PrintToString(events);
  // Not enterable: Delete, cut and paste change nothing, copy still copies.
  VFormObject_Picture* fixed = Object<VFormObject_Picture>("vFixed");
  SetPictureVariable(*db, "vFixed", Encoded(SvgPicture(kHalvesSVG), ".png"));
  events.clear();
  fixed->KeyDown(VFormKeyEvent{0, 46, false});
  fixed->Cut();
  fixed->Paste();
  EXPECT_EQ(PictureVariable(*db, "vFixed").GetWidth(), 40);
  EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
  uint8_t states[41] = {};
  bool defaults = true;
  fixed->GetEditCommandStates(states, &defaults);
  EXPECT_EQ(states[3], 0);  // cut
  EXPECT_EQ(states[4], 1);  // copy
  EXPECT_EQ(states[5], 0);  // paste
  EXPECT_FALSE(defaults);
}

TEST_F(FormPictures, TopLeftShowsScrollBarsOnlyWhenThePictureDoesNotFit) {
  ASSERT_TRUE(Load("Pictures", false));
  const auto bars = [&](sLONG width, sLONG height, sLONG format) {
    std::ostringstream svg;
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width << R"(" height=")" << height
        << R"("><rect width="100%" height="100%" fill="#00ff00"/></svg>)";
    SetPictureVariable(*db, "vPhoto", SvgPicture(svg.str()));
    Photo()->SetDisplayFormat(format);
    Photo()->Update(true);
    bool across = false, down = false;
    Photo()->GetScrollBars(&across, &down);
    return std::string(across ? "H" : "-") + (down ? "V" : "-");
  };
  // The viewer is 100 x 60; a bar takes 16.
  EXPECT_EQ(bars(50, 30, 4), "--");
  EXPECT_EQ(bars(110, 40, 4), "H-");  // wider, and low enough to leave room for the bar
  EXPECT_EQ(bars(110, 50, 4), "HV");  // wider, and too high once the bar is there
  EXPECT_EQ(bars(90, 200, 4), "-V");
  EXPECT_EQ(bars(90, 200, 2), "--");  // any other format shows none
  Photo()->SetScrollBars(0, 1, 0);
  EXPECT_EQ(bars(50, 30, 4), "-V");
}

TEST_F(FormPictures, KeysAndTheWheelScrollATopLeftPictureAndReportIt) {
  ASSERT_TRUE(Load("Pictures", false));
  RecordEvents();
  SetPictureVariable(*db, "vPhoto", SvgPicture(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><rect width="400" height="300" fill="#0f0"/></svg>)"));
  Photo()->SetDisplayFormat(4);
  Photo()->Update(true);
  ASSERT_TRUE(Photo()->GiveFocus(2));
  const auto position = [&] {
    sLONG v = -1, h = -1;
    Photo()->GetScrollPosition(&v, &h);
    return std::to_string(h) + "," + std::to_string(v);
  };
  struct Case {
    sLONG key;
    bool shift;
    std::string after;
    bool scrolled;
  } cases[] = {
      {40, false, "0,16", true},     // down a line
      {34, true, "68,16", true},     // Page Down with Shift: a page across (the area is 84 wide)
      {35, false, "68,256", true},   // End: the bottom
      {35, false, "68,256", false},  // already there: no event
      {36, false, "68,0", true},     // Home: the top
      {37, false, "52,0", true},     // left a line
      {65, false, "52,0", false},    // not a scrolling key
  };
  for (const Case& c : cases) {
    events.clear();
    Photo()->KeyDown(VFormKeyEvent{0, c.key, c.shift});
    EXPECT_EQ(position(), c.after) << "key " << c.key;
    EXPECT_EQ(std::count(events.begin(), events.end(), "vPhoto:59"), c.scrolled ? 1 : 0) << "key " << c.key;
  }
  events.clear();
  EXPECT_TRUE(Photo()->MouseWheel(VFormWheelEvent{PointAt(50, 40), 0, 2}));
  EXPECT_EQ(position(), "52,32");
  EXPECT_EQ(events, std::vector<std::string>{"vPhoto:59"});
  // Scrolling by the language: a point already in view does not move the picture.
  Photo()->SetScrollPosition(40, 60, false);
  EXPECT_EQ(position(), "52,32");
  Photo()->SetScrollPosition(200, -1, false);
  EXPECT_EQ(position(), "52,200");
  // Other formats do not scroll.
  Photo()->SetDisplayFormat(2);
  EXPECT_FALSE(Photo()->MouseWheel(VFormWheelEvent{PointAt(50, 40), 0, 2}));
  EXPECT_FALSE(Photo()->KeyDown(VFormKeyEvent{0, 40, false}));
  EXPECT_EQ(position(), "0,0");
}

TEST_F(FormPictures, OnItsBackgroundThePictureFollowsTheMouseAndKeepsItsPlace) {
  ASSERT_TRUE(Load("Pictures", false));
  SetPictureVariable(*db, "vPhoto", SvgPicture(kHalvesSVG));
  Photo()->SetDisplayFormat(3);
  Photo()->Update(true);
  Photo()->MouseDownWithDrag(MouseAt(20, 20), false);
  Photo()->TrackMouse(PointAt(25, 23));
  Photo()->TrackMouse(PointAt(30, 30));
  Photo()->MouseUp(MouseAt(30, 30));
  const VPicture moved = PictureVariable(*db, "vPhoto");
  EXPECT_EQ(moved.GetPicEnd_PosX(), 10);
  EXPECT_EQ(moved.GetPicEnd_PosY(), 10);
  VRefPtr<VDrawSurface> surface = DrawForm();
  EXPECT_PIXEL(*surface, 15, 15, VColor(255, 255, 255), 8);
  EXPECT_PIXEL(*surface, 25, 25, VColor(255, 0, 0), 8);
  // In any other format a press moves nothing.
  Photo()->SetDisplayFormat(4);
  Photo()->MouseDownWithDrag(MouseAt(20, 20), false);
  Photo()->TrackMouse(PointAt(40, 40));
  Photo()->MouseUp(MouseAt(40, 40));
  EXPECT_EQ(PictureVariable(*db, "vPhoto").GetPicEnd_PosX(), 10);
}

TEST_F(FormPictures, TheMouseOverThePictureIsGivenInPictureCoordinates) {
  ASSERT_TRUE(Load("Pictures", false));
  SetPictureVariable(*db, "vPhoto", SvgPicture(kHalvesSVG));
  struct Case {
    sLONG format, h, v, x, y;
  } cases[] = {
      {4, 15, 13, 5, 3},    // natural size from the corner
      {4, 80, 50, -1, -1},  // beside the picture
      {2, 60, 40, 20, 10},  // stretched 2.5 across, 3 down
      {1, 50, 35, 10, 5},   // centred: the picture starts at (40, 30)
  };
  for (const Case& c : cases) {
    Photo()->SetDisplayFormat(c.format);
    Photo()->Update(true);
    Photo()->MouseMove(PointAt(c.h, c.v));
    EXPECT_EQ(db->Number("Mousex"), c.x) << c.format << " at " << c.h << "," << c.v;
    EXPECT_EQ(db->Number("Mousey"), c.y) << c.format << " at " << c.h << "," << c.v;
  }
}

TEST_F(FormPictures, TheMenusFormatsAreStoredAsTheFieldsFormat) {
  ASSERT_TRUE(Load("Pictures", false));
  struct Case {
    const char* command;
    sLONG format;
  } cases[] = {{"dfTile", 7}, {"dfCenter", 1}, {"dfScaleEven", 5}, {"dfTopLeft", 4}, {"dfOnBackground", 3},
               {"dfScaleCenter", 6}, {"dfScaleToFit", 2}};
  for (const Case& c : cases) {
    Photo()->DoContextMenuCommand(VString(c.command));
    EXPECT_EQ(Photo()->GetDisplayFormat(), c.format) << c.command;
    VString format;
    Photo()->GetFormat(format, 0);
    ASSERT_EQ(format.GetLength(), 1);
    EXPECT_EQ(sLONG(format[0]), 16 + c.format);
    EXPECT_EQ(Photo()->GetViewer()->GetArea()->GetDisplayFormat(), c.format);
  }
  // A format that is no picture format reads as scaled to fit.
  Photo()->SetFormat(VString("###"), 0);
  EXPECT_EQ(Photo()->GetDisplayFormat(), 2);
}

TEST_F(FormPictures, ADroppedPictureReplacesTheValueWithOrWithoutTheDropEvent) {
  ASSERT_TRUE(Load("Pictures", false));
  RecordEvents();
  VDragDropSettings* settings = Photo()->GetDragDropSettingsForEdit(true);
  settings->droppable = true;
  VRefPtr<VScrap> drag = VRefPtr<VScrap>::Adopt(new VScrap());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Encoded(SvgPicture(kHalvesSVG), ".png").SaveToBlob(bytes), VE_OK);
  drag->PutPicture(bytes);
  // Automatic: taken at once, no drop event.
  settings->automaticDrop = true;
  events.clear();
  ASSERT_TRUE(Photo()->DoCanAcceptDrag(drag.Get(), true));
  sLONG answer = 3;
  Photo()->DoDragOver(drag.Get(), &answer);
  EXPECT_EQ(answer, 2);
  Photo()->DoReceiveDrag(drag.Get(), &answer);
  EXPECT_EQ(PictureVariable(*db, "vPhoto").GetWidth(), 40);
  EXPECT_EQ(events, std::vector<std::string>{"vPhoto:45"});
  // Through the methods: drag over, drop, and the drop position in picture coordinates.
  settings->automaticDrop = false;
  SetPictureVariable(*db, "vPhoto", VPicture());
  Photo()->Update(true);
  events.clear();
  ASSERT_TRUE(Photo()->DoCanAcceptDrag(drag.Get(), true));
  answer = 2;
  Photo()->DoDragOver(drag.Get(), &answer);
  Photo()->DoReceiveDrag(drag.Get(), &answer);
  EXPECT_EQ(PictureVariable(*db, "vPhoto").GetWidth(), 40);
  EXPECT_EQ(events, (std::vector<std::string>{"vPhoto:21", "vPhoto:16", "vPhoto:45"})) << ::testing::PrintToString(events);
  // A drag that carries no picture changes nothing.
  VRefPtr<VScrap> text = VRefPtr<VScrap>::Adopt(new VScrap());
  text->PutText(VString("words"));
  SetPictureVariable(*db, "vPhoto", VPicture());
  answer = 2;
  Photo()->DoDragOver(text.Get(), &answer);
  Photo()->DoReceiveDrag(text.Get(), &answer);
  EXPECT_TRUE(PictureVariable(*db, "vPhoto").IsEmpty());
}

TEST_F(FormPictures, DraggingAPictureOutCarriesThePicture) {
  ASSERT_TRUE(Load("Pictures", false));
  SetPictureVariable(*db, "vPhoto", SvgPicture(kHalvesSVG));
  Photo()->SetDraggable(true);
  VFormMouseEvent press = MouseAt(20, 20);
  press.altKey = true;
  Photo()->MouseDownWithDrag(press, true);
  VScrap* scrap = VDragAndDrop::GetScrap();
  ASSERT_NE(scrap, nullptr);
  VPicture carried;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(scrap->GetPicture(bytes));
  ASSERT_EQ(carried.ReadFromBlob(bytes.data(), bytes.size()), VE_OK);
  EXPECT_EQ(carried.GetWidth(), 40);
  VDragAndDrop::SetScrap(nullptr);
}

TEST_F(FormPictures, PictureButtonsShowTheCellOfTheirValue) {
  SetPictureVariable(*db, "vCells", CellsPicture(3, 2));
  ASSERT_TRUE(Load("Buttons", false));
  auto* button = Object<VFormObject_PictureButton>("pButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetObjectType(), 19);
  EXPECT_EQ(button->GetInfoBlock().columns, 3);
  EXPECT_EQ(button->GetInfoBlock().rows, 2);
  struct Case {
    sLONG value;
    sLONG grey;  // the grey the button shows; -1: nothing drawn (white)
  } cases[] = {{0, 20}, {1, 40}, {5, 120}, {6, -1}};
  for (const Case& c : cases) {
    button->SetLongValue(c.value);
    VRefPtr<VDrawSurface> surface = DrawForm();
    const uBYTE g = c.grey < 0 ? 255 : uBYTE(c.grey);
    EXPECT_PIXEL(*surface, 20, 20, VColor(g, g, g), 6) << "value " << c.value;
  }
  // Read-only: the last cell when the options say so, else the current one in grey.
  auto* disabled = Object<VFormObject_PictureButton>("pDisabled");
  disabled->SetEntryState(false, false);
  disabled->SetEnabled(false);
  bool grey = false;
  EXPECT_EQ(disabled->GetDrawnCell(&grey), 6);
  EXPECT_FALSE(grey);
  button->SetEnabled(false);
  button->SetLongValue(1);
  EXPECT_EQ(button->GetDrawnCell(&grey), 2);
  EXPECT_TRUE(grey);
}

TEST_F(FormPictures, AClickStepsAPictureButtonAndAnAnimatedOneStepsOnItsOwn) {
  SetPictureVariable(*db, "vCells", CellsPicture(4, 1));
  VVirtualClock clock;
  StClockInstaller installed(&clock);
  ASSERT_TRUE(Load("Buttons", false));
  RecordEvents();
  auto* button = Object<VFormObject_PictureButton>("pButton");
  const auto click = [&](VFormObject_Control* object) {
    VRect bounds;
    object->GetWindowBounds(bounds);
    const VFormMouseEvent at = MouseAt(sLONG(bounds.GetCenter().GetX()), sLONG(bounds.GetCenter().GetY()));
    object->MouseDownWithDrag(at, false);
    object->MouseUp(at);
  };
  // 6 cells: a click goes to the next one.
  click(button);
  EXPECT_EQ(button->GetValueAsLong(), 1);
  EXPECT_EQ(events, std::vector<std::string>{"pButton:4"});
  // Released outside, the value stays.
  button->MouseDownWithDrag(MouseAt(20, 20), false);
  button->MouseUp(MouseAt(200, 200));
  EXPECT_EQ(button->GetValueAsLong(), 1);
  // Animated: a cell every 30 ticks, round its 4 cells; a click changes nothing but raises the event.
  auto* animated = Object<VFormObject_PictureButton>("pAnimated");
  const sLONG steps[] = {0, 1, 2, 3, 0};
  for (sLONG expected : steps) {
    EXPECT_EQ(animated->GetValueAsLong(), expected);
    clock.AdvanceTicks(20);
    animated->Idle();
    EXPECT_EQ(animated->GetValueAsLong(), expected) << "before the interval";
    clock.AdvanceTicks(11);
    animated->Idle();
  }
  events.clear();
  const sLONG before = animated->GetValueAsLong();
  click(animated);
  EXPECT_EQ(animated->GetValueAsLong(), before);
  EXPECT_EQ(events, std::vector<std::string>{"pAnimated:4"});
}

TEST_F(FormPictures, StepsOfPictureButtonsFollowTheirOptions) {
  VPictureButtonInfoBlock block;
  struct Case {
    sLONG columns, rows;
    uLONG options;
    sLONG value, next;
  } cases[] = {
      {1, 1, 0, 0, 1},      {1, 1, 0, 1, 0},        // one cell toggles like two
      {2, 1, 0, 1, 0},                              // two cells toggle
      {4, 1, 0, 2, 3},      {4, 1, 0, 3, 3},        // steps and stops at the last
      {4, 1, 2, 3, 0},                              // wraps
      {4, 1, 1, 3, 3},                              // held: stops at the last
      {4, 1, 0x80, 2, 2},                           // the last cell is the disabled one
      {4, 2, 0x90, 5, 5},                           // and the one before is the rollover one
  };
  for (const Case& c : cases) {
    block.columns = c.columns;
    block.rows = c.rows;
    block.options = c.options;
    EXPECT_EQ(StepPictureButtonValue(block, c.value, false), c.next)
        << c.columns << "x" << c.rows << " options " << c.options << " from " << c.value;
  }
  VString reference;
  ParsePictureButtonFormat(VString("2;3;\u25CAshared;16;-5"), false, block, reference);
  EXPECT_EQ(block.columns, 2);
  EXPECT_EQ(block.rows, 3);
  EXPECT_EQ(block.options, 16u);
  EXPECT_EQ(block.frameInterval, 0);
  EXPECT_EQ(reference.ToUTF8(), "<>shared");
  ParsePictureButtonFormat(VString("4;1;file:Images/grid.png;3;2;144"), true, block, reference);
  EXPECT_EQ(block.horizontalMargin, 3);
  EXPECT_EQ(block.verticalMargin, 2);
  EXPECT_EQ(block.options, 144u);
  EXPECT_EQ(reference.ToUTF8(), "file:Images/grid.png");
}

TEST_F(FormPictures, AChosenCellBecomesThePictureMenusValue) {
  SetPictureVariable(*db, "vCells", CellsPicture(3, 2));
  ASSERT_TRUE(Load("Buttons", false));
  RecordEvents();
  auto* menu = Object<VFormObject_PictureMenu>("pMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetObjectType(), 14);
  // Value 0 shows no cell.
  VRefPtr<VDrawSurface> surface = DrawForm();
  EXPECT_PIXEL(*surface, 110, 20, VColor(255, 255, 255), 6);
  menu->ChooseCell(3, kFormEventClick);
  EXPECT_EQ(menu->GetValueAsLong(), 3);
  EXPECT_EQ(events, std::vector<std::string>{"pMenu:4"});
  surface = DrawForm();
  EXPECT_PIXEL(*surface, 110, 20, VColor(60, 60, 60), 6);
  // Headless, without a window, nothing pops up and nothing changes.
  events.clear();
  EXPECT_FALSE(menu->PopUpCells(kFormEventClick));
  EXPECT_TRUE(events.empty());
}

TEST_F(FormPictures, BevelButtonsPushToggleAndGroupAndTheirPopupPartHasItsOwnEvent) {
  SetPictureVariable(*db, "vCells", CellsPicture(3, 2));
  ASSERT_TRUE(Load("Buttons", false));
  RecordEvents();
  const auto clickAt = [&](VFormObject_Control* object, sLONG h) {
    VRect bounds;
    object->GetWindowBounds(bounds);
    const VFormMouseEvent at = MouseAt(h < 0 ? sLONG(bounds.GetCenter().GetX()) : h, sLONG(bounds.GetCenter().GetY()));
    if (object->HitTest(at.where, -1)) object->MouseDownWithDrag(at, false);
    object->MouseUp(at);
  };
  auto* push = Object<VFormObject_BevelButton>("bPush");
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->GetObjectType(), 16);
  EXPECT_FALSE(push->GetPicture().IsEmpty());
  clickAt(push, -1);
  EXPECT_EQ(events, std::vector<std::string>{"bPush:4"});
  EXPECT_EQ(push->GetValueAsLong(), 0);  // back to 0 once its click ran
  // The pop-up part (the last 16 points): event 38 alone, no value.
  events.clear();
  clickAt(push, 105);
  EXPECT_EQ(events, std::vector<std::string>{"bPush:38"});
  EXPECT_EQ(push->GetForcedState(), -1);
  auto* toggle = Object<VFormObject_BevelButton>("bToggle");
  clickAt(toggle, -1);
  EXPECT_EQ(toggle->GetValueAsLong(), 1);
  clickAt(toggle, -1);
  EXPECT_EQ(toggle->GetValueAsLong(), 0);
  auto* one = Object<VFormObject_BevelButton>("rOne");
  auto* two = Object<VFormObject_BevelButton>("rTwo");
  clickAt(one, -1);
  clickAt(two, -1);
  EXPECT_EQ(one->GetValueAsLong(), 0);
  EXPECT_EQ(two->GetValueAsLong(), 1);
  clickAt(two, -1);
  EXPECT_EQ(two->GetValueAsLong(), 1);
  // Style 2020 takes no click at all.
  events.clear();
  clickAt(Object("bDead"), -1);
  EXPECT_TRUE(events.empty());
}

TEST_F(FormPictures, ABevelButtonsNewFormatKeepsTheParametersItLeavesEmpty) {
  ASSERT_TRUE(Load("Buttons", false));
  auto* push = Object<VFormObject_BevelButton>("bPush");
  // The form keeps all 13 parameters, the ones its source left out as 0.
  VString format;
  push->GetFormat(format, 0);
  EXPECT_EQ(format.ToUTF8(), "Push;vCells;0;1;1;1;0;0;0;0;1;0;0");
  push->SetFormat(VString("Pressed;;;2"), 0);
  push->GetFormat(format, 0);
  EXPECT_EQ(format.ToUTF8(), "Pressed;vCells;0;2;1;1;0;0;0;0;1;0;0");
  EXPECT_EQ(push->GetArrangement(), 2);
  push->SetTitle(VString("Go"), 0);
  VString title;
  push->GetTitle(title);
  EXPECT_EQ(title.ToUTF8(), "Go");
  push->GetFormat(format, 0);
  EXPECT_EQ(format.ToUTF8(), "Go;vCells;0;2;1;1;0;0;0;0;1;0;0");
  // An arrangement out of range reads 4.
  push->SetFormat(VString(";;;9"), 0);
  EXPECT_EQ(push->GetArrangement(), 4);
  // Duplicated onto a text variable it is refused.
  db->SetText("vWords", "words");
  auto* words = new VDataSource_variable(db->LanguageContext(), 1, "vWords", 0);
  VDuplicateFromObjectParam parameters(VString("bCopy"), nullptr, words, nullptr);
  words->Release();
  EXPECT_EQ(push->Duplicate(parameters), nullptr);
}

TEST_F(FormPictures, StaticPicturesShowPicturesOfTheLibraryByNumber) {
  std::vector<uBYTE> png;
  ASSERT_EQ(VPictureCodecFactoryRef()->Encode(SvgPicture(kHalvesSVG), VString(".png"), png), VE_OK);
  VPicture stored;
  stored.FromData(png.data(), png.size());
  SetPictureVariable(*db, "vPhoto", stored);
  ASSERT_EQ(db->Run("Set picture to library(vPhoto;7;\"Seven\")"), 0);
  VFormContext context(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
  struct Case {
    const char* reference;
    bool shown;
  } cases[] = {{"pictlib:7", true}, {"?7", true}, {"?8", false}, {"pictlib:seven", false}, {"?", false}};
  for (const Case& c : cases) {
    const VPicture shown = StaticPictureOf(context, c.reference);
    EXPECT_EQ(!shown.IsEmpty(), c.shown) << c.reference;
    if (c.shown) {
      EXPECT_EQ(shown.GetWidth(), stored.GetWidth()) << c.reference;
    }
  }
  EXPECT_EQ(MakePictureReference(3, VString("7")).ToUTF8(), "pictlib:7");
}

TEST_F(FormPictures, StaticPicturesShowTheirOwnBytesOrAFileOfTheResourcesFolder) {
  // The picture file in the application's Resources folder, and one outside it.
  const std::string resources = db->Folder() + "/Resources/Images";
  std::filesystem::create_directories(resources);
  std::vector<uBYTE> png;
  ASSERT_EQ(VPictureCodecFactoryRef()->Encode(SvgPicture(kHalvesSVG), VString(".png"), png), VE_OK);
  std::ofstream(resources + "/halves.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::ofstream(db->Folder() + "/outside.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  VFormContext context(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
  struct Case {
    const char* reference;
    bool shown;
  } cases[] = {{"file:Images/halves.png", true},
               {"file:../outside.png", false},
               {"file:/etc/passwd", false},
               {"file:Images/none.png", false},
               {"var:vNone", false}};
  for (const Case& c : cases) EXPECT_EQ(!StaticPictureOf(context, c.reference).IsEmpty(), c.shown) << c.reference;
  // Its own bytes, drawn stretched (display mode 0) or centred.
  std::unique_ptr<VStaticPictureRecord> record(NewStaticPictureRecord(kRecordPicture));
  record->bounds = LegacyRect{0, 0, 40, 80};
  record->picture = std::make_shared<const std::vector<uBYTE>>(png);
  VFromObject_StaticPicture own(&context, record.get(), 1);
  own.Loaded(0);
  own.Attach(0);
  ASSERT_EQ(own.GetPicture().GetWidth(), 40);
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(80, 40));
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 80, 40));
    own.Draw(gc.Get(), 0);
    gc->EndUsingContext();
  }
  EXPECT_PIXEL(*surface, 5, 35, VColor(255, 0, 0), 8);
  EXPECT_PIXEL(*surface, 75, 5, VColor(0, 0, 255), 8);
  // A text that is no reference leaves it as it is.
  own.SetFormat(VString("nothing"), 0);
  EXPECT_EQ(own.GetPicture().GetWidth(), 40);
  record->object = nullptr;
}

TEST_F(FormPictures, ThreeDButtonsShowTheirPressThroughThePaintersTracker) {
  SetPictureVariable(*db, "vCells", CellsPicture(3, 2));
  ASSERT_TRUE(Load("Buttons", false));
  auto* toggle = Object<VFormObject_BevelButton>("bToggle");
  ASSERT_NE(toggle, nullptr);
  const VColor rest(221, 221, 221), pressed(187, 187, 187);
  EXPECT_PIXEL(*DrawForm(), 15, 84, rest, 2);
  // Pressed inside, the face shows pressed; the mouse out, at rest again; back in, pressed.
  toggle->MouseDownWithDrag(MouseAt(60, 90), false);
  EXPECT_PIXEL(*DrawForm(), 15, 84, pressed, 2);
  toggle->HandleTrackMouse({200, 200});
  EXPECT_PIXEL(*DrawForm(), 15, 84, rest, 2);
  toggle->HandleTrackMouse({90, 60});
  EXPECT_PIXEL(*DrawForm(), 15, 84, pressed, 2);
  toggle->MouseUp(MouseAt(60, 90));
  EXPECT_EQ(toggle->GetValueAsLong(), 1);
  // On, it stays down; a second click lets it up.
  EXPECT_PIXEL(*DrawForm(), 15, 84, pressed, 2);
  toggle->MouseDownWithDrag(MouseAt(60, 90), false);
  toggle->MouseUp(MouseAt(60, 90));
  EXPECT_EQ(toggle->GetValueAsLong(), 0);
  EXPECT_PIXEL(*DrawForm(), 15, 84, rest, 2);
  // Released outside: no change.
  toggle->MouseDownWithDrag(MouseAt(60, 90), false);
  toggle->HandleTrackMouse({200, 200});
  toggle->MouseUp(MouseAt(200, 200));
  EXPECT_EQ(toggle->GetValueAsLong(), 0);
  EXPECT_PIXEL(*DrawForm(), 15, 84, rest, 2);
}
