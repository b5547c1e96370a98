// One drawing path for a form wherever it goes: its window, a picture, a printed page. The calls
// come in the form's order (its background, then its objects in list order), the pixels match a
// golden, and a form larger than its window scrolls in it, redrawing only what changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/VPrintingFormContext.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/VFormScroller.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/VFOLinkManager.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Drawing" uuid="5A1E0C0DE0000000000000000000F1F6">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A red box, and a text over it partly.
const char* kTwoForm = R"j({"name": "Two", "width": 200, "height": 100,
  "pages": [{"objects": [
    {"class": "rectangle", "name": "Box", "rect": [10, 10, 60, 90], "fillColor": "#DC2828", "lineColor": "#000000"},
    {"class": "text", "name": "Label", "rect": [40, 50, 60, 190], "text": "Hello",
     "font": {"name": "Helvetica", "size": 12}}]}]})j";

// Taller than any screen: a field at its top and one near its bottom.
const char* kTallForm = R"j({"name": "Tall", "width": 300, "height": 2000, "resizable": false,
  "pages": [{"objects": [
    {"class": "variable", "name": "vTop", "rect": [10, 10, 30, 200], "variable": "vTop", "type": "text"},
    {"class": "variable", "name": "vBottom", "rect": [1900, 10, 1920, 200], "variable": "vBottom", "type": "text"}]}]})j";

// Two fields side by side in a wide form.
const char* kFieldsForm = R"j({"name": "Fields", "width": 500, "height": 300,
  "pages": [{"objects": [
    {"class": "variable", "name": "vOne", "rect": [10, 10, 30, 150], "variable": "vOne", "type": "text"},
    {"class": "variable", "name": "vTwo", "rect": [200, 10, 220, 150], "variable": "vTwo", "type": "text"}]}]})j";

// A one-line variable narrower than its text and a taller one that wraps; a text, a field and a
// button whose font gives a size and no name.
const char* kTextsForm = R"j({"name": "Texts", "width": 300, "height": 200,
  "pages": [{"objects": [
    {"class": "variable", "name": "vPhone", "rect": [10, 10, 30, 60], "variable": "vPhone", "type": "text"},
    {"class": "variable", "name": "vNote", "rect": [40, 10, 100, 60], "variable": "vNote", "type": "text"},
    {"class": "text", "name": "lBig", "rect": [110, 10, 140, 200], "text": "Big", "font": {"size": 18}},
    {"class": "variable", "name": "vBig", "rect": [110, 210, 140, 290], "variable": "vBig", "type": "text",
     "font": {"size": 18}},
    {"class": "button", "name": "bBig", "rect": [150, 10, 180, 120], "variable": "bBig", "title": "Press",
     "font": {"size": 18}}]}]})j";

class FormDrawing : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kStructure,
                std::map<std::string, std::string>{{"forms/Two.json", kTwoForm},
                                                   {"forms/Tall.json", kTallForm},
                                                   {"forms/Fields.json", kFieldsForm},
                                                   {"forms/Texts.json", kTextsForm}});
  }

  void TearDown() override {
    CloseSession();
  }

  // A project form loaded into the context, its objects ready.
  void Load(VFormContext& form, const char* name) {
    VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
    VFormInfo* info = database->GetProjectFormList()->NewFormInfoByName(VString(name));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(form.LoadForm(info, nullptr, true, true, false));
    info->Release();
    PrepareFormObjects(form);
  }
  std::unique_ptr<VFormContext> NewForm(const char* name) {
    auto form = std::make_unique<VFormContext>(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(),
                                               nullptr, 0);
    Load(*form, name);
    return form;
  }
};

// The index of the first line that holds the text; -1 when none.
long LineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return long(i);
  return -1;
}

// A form drawn through a recorder into a picture of its size: the calls and the pixels.
struct RecordedDrawing {
  RecordedDrawing(GReal width, GReal height)
      : surface(VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height))),
        target(VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()))),
        recorder(VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()))) {}
  // The lines of the drawing of the area.
  const std::vector<std::string>& Draw(VFormContext& form, const VRect& area) {
    recorder->ClearLog();
    form.Draw(recorder.Get(), area);
    return recorder->GetLines();
  }
  // The whole form "Two" drawn: where it painted its background, its box and its text.
  bool DrawTwoForm(VFormContext& form, long& outBackground, long& outBox, long& outText) {
    const std::vector<std::string>& lines = Draw(form, VRect(0, 0, 200, 100));
    outBackground = LineWith(lines, "FillRect 0 0 200 100");
    outBox = LineWith(lines, "FillRect 10 10 80 50");
    outText = LineWith(lines, "\"Hello\"");
    return outBackground >= 0 && outBox >= 0 && outText >= 0;
  }
  VRefPtr<VDrawSurface> surface;
  VRefPtr<VGraphicContext> target;
  VRefPtr<VRecordingGraphicContext> recorder;
};

}  // namespace

TEST_F(FormDrawing, TheCallsComeBackgroundFirstThenTheObjectsInTheirOrder) {
  std::unique_ptr<VFormContext> two = NewForm("Two");
  VFormContext& form = *two;
  RecordedDrawing drawing(200, 100);
  auto& recorder = drawing.recorder;
  long background, box, text;
  ASSERT_TRUE(drawing.DrawTwoForm(form, background, box, text)) << recorder->GetLog();
  const std::vector<std::string>& lines = recorder->GetLines();
  EXPECT_LT(background, box);
  EXPECT_LT(box, text);
  // Only the box meets a part of the form away from the text: the text draws nothing there.
  drawing.Draw(form, VRect(0, 0, 45, 30));
  EXPECT_GE(LineWith(lines, "FillRect 10 10 80 50"), 0) << recorder->GetLog();
  EXPECT_EQ(LineWith(lines, "\"Hello\""), -1) << recorder->GetLog();
}

TEST_F(FormDrawing, AnObjectThatPaintsItselfComesLastAndTheOthersPaintAroundIt) {
  std::unique_ptr<VFormContext> two = NewForm("Two");
  VObjectRecord* boxRecord = two->FindObjectRecordByName(VString("Box"));
  GetRecordFormObject(boxRecord)->SetSelfPainting(true);
  EXPECT_EQ(two->ComputeObjectsRegion(true).GetBounds(), VRect(10, 10, 80, 50));
  RecordedDrawing drawing(200, 100);
  long background, box, text;
  ASSERT_TRUE(drawing.DrawTwoForm(*two, background, box, text)) << drawing.recorder->GetLog();
  VFormContext& form = *two;
  auto& recorder = drawing.recorder;
  const std::vector<std::string>& lines = recorder->GetLines();
  // The text, later in the list, is drawn first: the box is not painted over.
  EXPECT_LT(background, text);
  EXPECT_LT(text, box);
  EXPECT_EQ(LineWith(std::vector<std::string>(lines.begin() + box + 1, lines.end()), "FillRect 10 10 80 50"), -1);
  // Its pixels are the box's, the background around it white.
  EXPECT_TRUE(PixelIs(*drawing.surface, 30, 30, VColor(220, 40, 40), 8));
  EXPECT_TRUE(PixelIs(*drawing.surface, 5, 5, VColor(255, 255, 255), 0));

  // An area inside the box alone: no background, no other object, the box in the second pass.
  drawing.Draw(form, VRect(15, 15, 20, 15));
  EXPECT_EQ(LineWith(lines, "FillRect 0 0"), -1) << recorder->GetLog();
  EXPECT_EQ(LineWith(lines, "FillRect 15 15"), -1) << recorder->GetLog();
  EXPECT_GE(LineWith(lines, "FillRect 10 10 80 50"), 0) << recorder->GetLog();

  // A record left out of the drawing passes is neither drawn nor part of the region.
  boxRecord->flags |= 2;
  EXPECT_TRUE(form.ComputeObjectsRegion(true).IsEmpty());
  drawing.Draw(form, VRect(0, 0, 200, 100));
  EXPECT_EQ(LineWith(lines, "FillRect 10 10 80 50"), -1) << recorder->GetLog();
  EXPECT_GE(LineWith(lines, "\"Hello\""), 0) << recorder->GetLog();
}

TEST_F(FormDrawing, APictureOfTheFormMatchesItsGoldenAndItsWindow) {
  VFormContext form(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
  Load(form, "Two");
  auto picture = VRefPtr<VDrawSurface>::Adopt(DrawFormPicture(form));
  ASSERT_TRUE(picture);
  ExpectMatchesGolden(*picture, QZ_TEST_DATA_DIR, "two_objects", 8, 40);
  // Probes, so that a golden made from a broken drawing cannot pass.
  EXPECT_TRUE(PixelIs(*picture, 30, 20, VColor(0xDC, 0x28, 0x28), 2));
  EXPECT_TRUE(PixelIs(*picture, 150, 20, VColor(255, 255, 255), 0));
  // The same form in a window shows the same pixels.
  sLONG8 different = -2;
  actions.push_back([&] {
    VWindow window = VWindowMgr::Get()->GetFrontWindow();
    window.Update();
    auto shown = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreateCopy(*window.GetBackSurface()));
    auto again = VRefPtr<VDrawSurface>::Adopt(DrawFormPicture(*GetWindowFormController(Front())->GetFormContext()));
    different = VDrawSurface::CountDifferentPixels(*shown, *again, 2, nullptr);
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Two\")"), 0);
  EXPECT_EQ(different, 0);
}

TEST_F(FormDrawing, APrintedFormLiesAtItsOffsetOnItsPage) {
  VPrintingFormContext form(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
  Load(form, "Two");
  form.SetPrintOffset(30, 40);
  // Drawn into a page-sized picture, the box is moved by the offset.
  auto page = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(260, 180));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(page.Get()));
  gc->BeginUsingContext();
  form.Draw(gc.Get(), VRect(0, 0, 260, 180));
  gc->EndUsingContext();
  EXPECT_TRUE(PixelIs(*page, 30 + 30, 40 + 20, VColor(0xDC, 0x28, 0x28), 2));
  EXPECT_TRUE(PixelIs(*page, 30 + 5, 40 + 5, VColor(255, 255, 255), 0));
  // As a PDF document: written whole, nothing left beside it.
  const std::string folder = PictorTempFolder();
  const std::string path = folder + "/two.pdf";
  ASSERT_EQ(PrintFormToPDF(form, VFilePath(VString(path.c_str()))), VE_OK);
  std::ifstream in(path, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  std::filesystem::remove_all(folder);
}

TEST_F(FormDrawing, AFormWithoutAWindowDrawsThroughAViewOfItsSize) {
  VDisplayRecordFormContext never(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
  EXPECT_EQ(never.GetContentView(), nullptr);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  for (bool printing : {false, true}) {
    std::unique_ptr<VFormContext> form;
    if (printing)
      form = std::make_unique<VPrintingFormContext>(database, db->LanguageContext(), nullptr, 0);
    else
      form = std::make_unique<VDisplayRecordFormContext>(database, db->LanguageContext(), nullptr, 0);
    Load(*form, "Two");
    VContentView* view = form->GetContentView();
    ASSERT_NE(view, nullptr) << printing;
    EXPECT_EQ(view->GetBounds(), VRect(0, 0, 200, 100)) << printing;
    EXPECT_TRUE(view->IsVisible() && view->IsEnabled());
    // The view draws the form: its box over its background.
    auto picture = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(200, 100));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(picture.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(0, 0, 0));
    gc->FillRect(VRect(0, 0, 200, 100));
    view->DoDraw(gc.Get(), VRect(0, 0, 200, 100));
    gc->EndUsingContext();
    EXPECT_TRUE(PixelIs(*picture, 30, 20, VColor(0xDC, 0x28, 0x28), 2)) << printing;
    EXPECT_TRUE(PixelIs(*picture, 150, 20, VColor(255, 255, 255), 0)) << printing;
  }
}

TEST_F(FormDrawing, TheBackgroundIsThePaintersWhiteInTheFlatLookAndTheWindowColourInWindowsOnes) {
  GCVI_Handler flat;
  GCVI_Handler_WindowsClassic classic;
  classic.Init();
  for (GCVI_Handler* painter : {&flat, static_cast<GCVI_Handler*>(&classic)}) {
    auto picture = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(40, 40));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(picture.Get()));
    gc->BeginUsingContext();
    PaintFormBackground(gc.Get(), VRect(0, 0, 40, 40), painter);
    gc->EndUsingContext();
    const VColor expected = painter == &flat ? VColor(255, 255, 255) : VColor(0xF0, 0xF0, 0xF0);
    EXPECT_TRUE(PixelIs(*picture, 20, 20, expected, 0)) << (painter == &flat ? "flat" : "classic");
  }
  classic.Deinit();
}

namespace {

// Joins the link of group 4 for every record it builds, dropping the flag as a list box's
// factory may: the context alone keeps a measured form out of the links.
VFormContext::FormObjectFactory gLinkingPrevious = nullptr;
struct LinkingMember : IFOLinkMember {
  void SelectLinkedRow(sLONG) override {}
  void TakeLinkedViewChange(sLONG, sLONG, sLONG) override {}
  void NotifyLinked(sLONG) override {}
  bool HandleLinked(sLONG, sLONG, sLONG) override { return false; }
  State GetLinkState() const override { return State{}; }
  void TakeLinkState(const State&) override {}
} gLinkingMember;
VObject* LinkingFactory(VFormContext& context, VObjectRecord& record, sLONG page, bool measureOnly) {
  std::unique_ptr<VListBoxRecord> box(NewListBoxRecord());
  box->grouped = true;
  box->groupNumber = 4;
  JoinLinkManager(context, *box, &gLinkingMember, false);
  return gLinkingPrevious ? gLinkingPrevious(context, record, page, measureOnly) : nullptr;
}

}  // namespace

TEST_F(FormDrawing, AFormLoadedToBeMeasuredJoinsNoLinks) {
  gLinkingPrevious = VFormContext::GetFormObjectFactory();
  VFormContext::SetFormObjectFactory(LinkingFactory);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  for (bool measureOnly : {true, false}) {
    VFormContext form(database, db->LanguageContext(), nullptr, 0);
    VFormInfo* info = database->GetProjectFormList()->NewFormInfoByName(VString("Two"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(form.LoadForm(info, nullptr, true, false, measureOnly));
    info->Release();
    EXPECT_EQ(form.IsMeasureOnly(), measureOnly);
    EXPECT_EQ(form.GetLinkManagers().empty(), measureOnly);
    // The measured form has its size all the same.
    sWORD width = 0, height = 0;
    form.GetSize(&width, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
  }
  VFormContext::SetFormObjectFactory(gLinkingPrevious);
}

TEST_F(FormDrawing, AFormTallerThanItsWindowScrollsToWhatIsTypedInto) {
  sLONG afterWheel = -1, afterTab = -1, windowHeight = 0, bottomAfterTab = -1;
  actions.push_back([&] {
    windowHeight = sLONG(VWindowMgr::Get()->GetFrontWindow().GetContentRect().GetHeight());
    server.InjectWheel(Front(), 100, 100, 5);
  });
  actions.push_back([&] {
    afterWheel = GetWindowFormController(Front())->GetFormContext()->GetVerticalScroll();
    server.InjectKey(kKeyTab, 0);  // to the field at the bottom
  });
  actions.push_back([&] {
    VFormContext* form = GetWindowFormController(Front())->GetFormContext();
    afterTab = form->GetVerticalScroll();
    VRect bounds;
    GetRecordFormObject(form->FindObjectRecordByName(VString("vBottom")))->GetWindowBounds(bounds);
    bottomAfterTab = sLONG(bounds.GetBottom());
    server.InjectText("deep");
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("vBottom:=\"\"\rForm dialog(\"Tall\")\rvOK:=OK"), 0);
  // The window fits the screen, smaller than the form.
  EXPECT_GT(windowHeight, 100);
  EXPECT_LT(windowHeight, 2000);
  EXPECT_EQ(afterWheel, 5 * 30);
  // The field typed into came into view, ten pixels above the window's bottom.
  EXPECT_GT(afterTab, afterWheel);
  EXPECT_EQ(bottomAfterTab, windowHeight - 10);
  EXPECT_EQ(db->Text("vBottom"), "deep");
}

TEST_F(FormDrawing, AFormTallerThanTheScreenHasAScrollBarBesideItThatScrollsIt) {
  auto view = [] { return dynamic_cast<VSaisierecContentView*>(VWindowMgr::Get()->GetFrontWindow().GetContentView()); };
  bool vertical = false, horizontal = true;
  GReal windowWidth = 0, frameWidth = 0, frameHeight = 0;
  sLONG afterPress = -1, afterTwoPresses = -1;
  actions.push_back([&] {
    VFormScroller* scroller = view()->GetScroller();
    if (scroller) {
      vertical = scroller->HasVerticalBar();
      horizontal = scroller->HasHorizontalBar();
    }
    windowWidth = VWindowMgr::Get()->GetFrontWindow().GetContentRect().GetWidth();
    const VRect frame = GetWindowFormController(Front())->GetFormContext()->GetFrameRect();
    frameWidth = frame.GetWidth();
    frameHeight = frame.GetHeight();
    // A press low on the bar pages down.
    const sLONG x = sLONG(frame.GetRight() + 8), y = sLONG(frame.GetBottom() - 40);
    server.InjectMouseButton(Front(), x, y, 1, true, 0);
    server.InjectMouseButton(Front(), x, y, 1, false, 0);
  });
  actions.push_back([&] {
    afterPress = GetWindowFormController(Front())->GetFormContext()->GetVerticalScroll();
    // Then high on it, above the thumb: back up.
    const VRect frame = GetWindowFormController(Front())->GetFormContext()->GetFrameRect();
    const sLONG x = sLONG(frame.GetRight() + 8), y = sLONG(frame.GetY() + 24);
    server.InjectMouseButton(Front(), x, y, 1, true, 0);
    server.InjectMouseButton(Front(), x, y, 1, false, 0);
  });
  actions.push_back([&] {
    afterTwoPresses = GetWindowFormController(Front())->GetFormContext()->GetVerticalScroll();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Tall\")"), 0);
  EXPECT_TRUE(vertical);
  EXPECT_FALSE(horizontal) << "the window is widened by the bar: the form's width still fits";
  EXPECT_EQ(frameWidth, 300);
  EXPECT_EQ(windowWidth, 300 + VScrollBar::kThickness);
  // A press pages by the frame's height at most.
  EXPECT_GT(afterPress, 0);
  EXPECT_LE(afterPress, sLONG(frameHeight));
  EXPECT_LT(afterTwoPresses, afterPress);
}

TEST_F(FormDrawing, AKeystrokeRedrawsItsFieldNotTheWindow) {
  VRect drawn;
  sLONG before = 0, after = 0;
  auto view = [] { return dynamic_cast<VSaisierecContentView*>(VWindowMgr::Get()->GetFrontWindow().GetContentView()); };
  actions.push_back([&] {
    before = view()->GetDrawCount();
    server.InjectText("a");
  });
  actions.push_back([&] {
    after = view()->GetDrawCount();
    drawn = view()->GetLastUpdateRect();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Fields\")"), 0);
  // The first field and its surroundings, far from the whole 500 by 300 window.
  EXPECT_GT(after, before);
  EXPECT_GT(drawn.GetWidth(), 0);
  EXPECT_LE(drawn.GetWidth() * drawn.GetHeight(), 200 * 40);
  EXPECT_LT(drawn.GetTop(), 40);
}

TEST_F(FormDrawing, TheSavedGeometryHoldsTheObjectsOnlyWhenAskedFor) {
  std::string without, with;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    VFormContext* form = controller->GetFormContext();
    GetRecordFormObject(form->FindObjectRecordByName(VString("vTwo")))->SetHidden(true, false);
    auto plain = VRefPtr<VJSONObject>::Adopt(BuildGeometryJSON(*controller, false));
    auto full = VRefPtr<VJSONObject>::Adopt(BuildGeometryJSON(*controller, true));
    VString text;
    VJSONValue(plain.Get()).Stringify(text, 0);
    without = text.ToUTF8();
    VJSONValue(full.Get()).Stringify(text, 0);
    with = text.ToUTF8();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Fields\")"), 0);
  const nlohmann::json plain = nlohmann::json::parse(without), full = nlohmann::json::parse(with);
  EXPECT_FALSE(plain.contains("objects"));
  EXPECT_FALSE(plain.contains("page"));
  EXPECT_EQ(full["page"], 1);
  EXPECT_EQ(full["objects"]["vOne"], (nlohmann::json{{"top", 10}, {"left", 10}, {"bottom", 30}, {"right", 150}}));
  EXPECT_EQ(full["objects"]["vTwo"]["hidden"], true);
  EXPECT_TRUE(full.contains("bounds"));
  EXPECT_TRUE(full.contains("geometryStamp"));
}

// A one-line object holds its text on one line cut at its edge, on screen as on paper; a taller
// one wraps. A font that gives only a size draws the standard family at that size.
TEST_F(FormDrawing, OneLineObjectsCutTheirTextAndASizeWithoutANameApplies) {
  db->SetText("vPhone", "(555) 010-0001");
  db->SetText("vNote", "a note long enough to wrap");
  db->SetText("vBig", "Sized");
  std::unique_ptr<VFormContext> texts = NewForm("Texts");
  RecordedDrawing drawing(300, 200);
  const std::vector<std::string>& lines = drawing.Draw(*texts, VRect(0, 0, 300, 200));
  const std::string log = drawing.recorder->GetLog();
  const long phone = LineWith(lines, "DrawTextBox \"(555) 010-0001\"");
  const long note = LineWith(lines, "DrawTextBox \"a note long enough to wrap\"");
  ASSERT_GE(phone, 0) << log;
  ASSERT_GE(note, 0) << log;
  // The text box's layout mode ends its line.
  const auto mode = [&](long line) { return std::stoul(lines[size_t(line)].substr(lines[size_t(line)].rfind(' ') + 1)); };
  EXPECT_EQ(mode(phone), uLONG(TLM_DONT_WRAP)) << lines[size_t(phone)];
  EXPECT_EQ(mode(note), uLONG(TLM_WORDS_ONLY)) << "it wraps between words: " << lines[size_t(note)];
  // The font set last before each sized text is 18 points.
  for (const char* text : {"\"Big\"", "\"Sized\"", "\"Press\""}) {
    const long at = LineWith(lines, text);
    ASSERT_GE(at, 0) << text << "\n" << log;
    long font = at;
    while (font >= 0 && lines[size_t(font)].rfind("SetFont", 0) != 0) --font;
    ASSERT_GE(font, 0) << text << "\n" << log;
    EXPECT_NE(lines[size_t(font)].find(" 18 "), std::string::npos) << text << ": " << lines[size_t(font)];
  }
}

// An object hidden when the frames were made (the form opening, a page change) and shown later by
// code of its own (a dialog's, which does not go through the language's command) gets a frame
// where it lies, which takes a click; hidden again, it loses it.
TEST_F(FormDrawing, AnObjectShownLaterIsFoundByItsFrameAndTakesClicks) {
  auto view = [] { return dynamic_cast<VSaisierecContentView*>(VWindowMgr::Get()->GetFrontWindow().GetContentView()); };
  auto object = [] {
    return GetRecordFormObject(GetWindowFormController(Front())->GetFormContext()->FindObjectRecordByName(VString("vTwo")));
  };
  bool framedWhileHidden = true, framedWhenShown = false, framedWhenHiddenAgain = true, focused = false;
  VRect frameBounds, objectBounds;
  actions.push_back([&] {
    object()->SetHidden(true, true);
    view()->RebuildFrames();
    framedWhileHidden = view()->FindFrameByName(VString("vTwo")) != nullptr;
  });
  actions.push_back([&] { object()->SetHidden(false, true); });
  actions.push_back([&] {
    VFrame* frame = view()->FindFrameByName(VString("vTwo"));
    framedWhenShown = frame && frame->IsVisible();
    if (!frame) {
      server.InjectKey(kKeyEscape, 0);
      return;
    }
    frameBounds = frame->GetWindowBounds();
    object()->GetWindowBounds(objectBounds);
    server.InjectMouseButton(Front(), sLONG(frameBounds.GetX() + 5), sLONG(frameBounds.GetY() + 5), 1, true, 0);
    server.InjectMouseButton(Front(), sLONG(frameBounds.GetX() + 5), sLONG(frameBounds.GetY() + 5), 1, false, 0);
  });
  actions.push_back([&] {
    focused = GetWindowFormController(Front())->GetCurrentObject() == object()->GetRecord();
    object()->SetHidden(true, true);
  });
  actions.push_back([&] {
    framedWhenHiddenAgain = view()->FindFrameByName(VString("vTwo")) != nullptr;
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Fields\")"), 0);
  EXPECT_FALSE(framedWhileHidden);
  ASSERT_TRUE(framedWhenShown);
  EXPECT_EQ(frameBounds, objectBounds);
  EXPECT_TRUE(focused) << "the click on the shown field gives it the focus";
  EXPECT_FALSE(framedWhenHiddenAgain);
}

// Tab moves the focus from one field to the next: the rings around both, outside their frames,
// are drawn again whole (the one coming and the one going).
TEST_F(FormDrawing, TheFocusRingsComingAndGoingAreRedrawnWhole) {
  std::vector<VRect> drawn;
  auto view = [] { return dynamic_cast<VSaisierecContentView*>(VWindowMgr::Get()->GetFrontWindow().GetContentView()); };
  sLONG draws = 0;
  actions.push_back([&] {
    draws = view()->GetDrawCount();
    server.InjectKey(kKeyTab, 0);
  });
  actions.push_back([&] {
    if (view()->GetDrawCount() > draws) drawn.push_back(view()->GetLastUpdateRect());
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Fields\")"), 0);
  ASSERT_FALSE(drawn.empty());
  const VRect& update = drawn.back();
  // vOne's ring (x 7 to 153, y 7 to 33) and vTwo's (x 7 to 153, y 197 to 223).
  for (const VRect& ring : {VRect(7, 7, 146, 26), VRect(7, 197, 146, 26)}) {
    EXPECT_LE(update.GetLeft(), ring.GetLeft()) << ring.GetTop();
    EXPECT_LE(update.GetTop(), ring.GetTop()) << ring.GetTop();
    EXPECT_GE(update.GetRight(), ring.GetRight()) << ring.GetTop();
    EXPECT_GE(update.GetBottom(), ring.GetBottom()) << ring.GetTop();
  }
}
