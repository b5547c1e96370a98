// Plug-in areas at work in a form shown for entry: the area of a test plug-in (built in the tree)
// initialised once, its reference in the area variable, drawn by the plug-in, a click handled by
// it and heard by the object's method; an area the plug-in gave up, and one no command serves,
// are called no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "legacy/compat/LegacyRect.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "language/interpreter/calcblock.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* kPluginAreasStructure = R"(<base name="Areas" uuid="5A1E0C0DE0000000000000000000A5B5">
  <table name="Mark"><field name="count" type="4"/></table>
</base>)";

const std::map<std::string, std::string> kFiles = {
    {"forms/Canvas.json", R"j({"name": "Canvas", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "pluginArea", "name": "area", "rect": [10, 10, 110, 230], "variable": "vArea",
         "format": "QzArea Square", "events": ["pluginArea", "clicked"]},
        {"class": "pluginArea", "name": "none", "rect": [120, 10, 140, 100], "variable": "vNone",
         "format": "Nothing Here"}]}]})j"},
    {"forms/Board.json", R"j({"name": "Board", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "pluginArea", "name": "area", "rect": [10, 10, 110, 230], "variable": "vArea",
         "format": "QzArea Square", "droppable": true, "events": ["dragOver", "drop"]}]}]})j"},
    {"forms/Board.area.txt", "vLog:=vLog+String(Form event code)+\" \"\r"},
    {"forms/Entry.json", R"j({"name": "Entry", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "variable", "name": "first", "rect": [10, 10, 30, 200], "variable": "vFirst", "type": "text"},
        {"class": "variable", "name": "second", "rect": [40, 10, 60, 200], "variable": "vSecond", "type": "text"},
        {"class": "field", "name": "count", "rect": [70, 10, 90, 200], "field": "[Mark]count"}]}]})j"},
    {"forms/Keys.json", R"j({"name": "Keys", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "pluginArea", "name": "area", "rect": [10, 10, 110, 230], "variable": "vArea",
         "format": "QzArea Square"},
        {"class": "defaultButton", "name": "bOK", "rect": [130, 150, 150, 230], "variable": "bOK", "title": "OK",
         "action": "accept"}]}]})j"},
    {"forms/Drags.json", R"j({"name": "Drags", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "pluginArea", "name": "area", "rect": [10, 10, 110, 230], "variable": "vArea",
         "format": "QzArea Square"},
        {"class": "variable", "name": "target", "rect": [130, 10, 150, 230], "variable": "vTarget", "type": "text",
         "droppable": true}]}]})j"},
    {"forms/Focus.json", R"j({"name": "Focus", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "variable", "name": "first", "rect": [10, 10, 30, 200], "variable": "vFirst", "type": "text"},
        {"class": "pluginArea", "name": "area", "rect": [40, 10, 140, 230], "variable": "vArea",
         "format": "QzArea Square"}]}]})j"},
    {"forms/Served.json", R"j({"name": "Served", "width": 240, "height": 170, "pages": [{"objects": [
        {"class": "pluginArea", "name": "editor", "rect": [10, 10, 110, 230], "variable": "editor",
         "format": "Nothing Here"},
        {"class": "defaultButton", "name": "bOK", "rect": [130, 150, 150, 230], "variable": "bOK", "title": "OK",
         "action": "accept"}]}]})j"},
    {"forms/Canvas.area.txt", "vLog:=vLog+String(Form event code)+\":\"+String(vArea)+\" \"\r"},
};

class PluginAreas : public FormSessionTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qzareas-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ::setenv("QZ_AREA_PLUGIN_LOG", (folder / "events.log").c_str(), 1);
    ::setenv("QZ_PLUGIN_FOLDERS", fs::absolute(fs::path(QZ_BINARY_DIR) / "testplugins" / "areas").c_str(), 1);
    OpenSession(kPluginAreasStructure, kFiles);
    InstallPluginHost();
    plugins = VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
    SetPluginsEnabled(true);
    ASSERT_TRUE(LoadAllPlugins(*plugins, folder / "db" / "Base.QZB"));
    BroadcastToPlugins(-1, 0, 0);
    ASSERT_GT(VQzPluginHost::Get().FindPluginCommandByName(VString("%QzArea Square")), 0);
  }
  void TearDown() override {
    CloseSession();
    UnloadPlugins();
    ::unsetenv("QZ_PLUGIN_FOLDERS");
    ::unsetenv("QZ_AREA_PLUGIN_LOG");
    fs::remove_all(folder);
  }
  static VFormObject_Plugin* Area(const char* name) {
    saisierec* form = GetWindowFormController(Front());
    VObjectRecord* record = form ? form->GetFormContext()->FindObjectRecordByName(VString(name)) : nullptr;
    return record ? dynamic_cast<VFormObject_Plugin*>(GetRecordFormObject(record)) : nullptr;
  }
  std::string Events() const {
    std::ifstream in(folder / "events.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder;
  VRefPtr<VQzPluginList> plugins;
};

TEST_F(PluginAreas, ThePlugInDrawsItsAreaAndHandlesItsClicksUntilItGivesItUp) {
  bool served = false, unserved = true, activeWithout = true;
  QzAreaCommandEvent probe{};
  std::string afterInit;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    VFormObject_Plugin* none = Area("none");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(none, nullptr);
    served = area->IsInitialised();
    area->InitializeArea(0);  // once only
    afterInit = Events();
    // No command of that name: nothing is called, the message says so.
    unserved = none->SendAreaEvent(probe);
    activeWithout = none->IsActiveKind();
    server.InjectClick(Front(), 30, 30);
  });
  // The click gave the area the focus: it is selected, and deselected when the focus leaves it.
  std::string selected, deselected;
  actions.push_back([&] {
    selected = Events();
    EXPECT_TRUE(Area("area")->CanLoseFocus(true));
    deselected = Events();
  });
  // "x" makes the plug-in give its area up: no call after that.
  actions.push_back([&] { server.InjectText("x"); });
  actions.push_back([&] {
    QzAreaCommandEvent late{};
    late.what = QZ_AREA_CMD_MOUSE_DOWN;
    EXPECT_FALSE(Area("area")->SendAreaEvent(late));
    const uint32_t answer = late.message;  // a packed field: copied before it is compared
    EXPECT_EQ(answer, uint32_t(QZ_AREA_CMD_NOT_CALLED));
    EXPECT_EQ(Area("area")->GetAreaReference(), -2);
    present = false;
  });
  // A number in the area's variable names no code: the area without a command stays unserved.
  ASSERT_EQ(db->Run("vNone:=4198400\rvLog:=\"\"\rForm dialog(\"Canvas\")"), 0);
  EXPECT_TRUE(served);
  EXPECT_FALSE(unserved);
  const uint32_t unservedAnswer = probe.message;
  EXPECT_EQ(unservedAnswer, uint32_t(QZ_AREA_CMD_NOT_CALLED));
  EXPECT_FALSE(activeWithout);
  // Initialised once (16 then 20), shown on its page (71), drawn (6).
  EXPECT_EQ(afterInit.rfind("16 ", 0), 0u) << afterInit;
  EXPECT_EQ(afterInit.find(" flags 2\n"), afterInit.find('\n') - 8) << "started in a form: " << afterInit;
  EXPECT_EQ(afterInit.find("16 ", 1), std::string::npos) << afterInit;
  EXPECT_NE(afterInit.find("20 0,0\n71 1,1\n"), std::string::npos) << afterInit;
  // The click at the window's (30, 30) reached the plug-in there; it answered 301: event 19, with
  // the reference it counted the click in; the variable holds what it set last (-2).
  const std::string all = Events();
  EXPECT_NE(all.find("1 30,30\n"), std::string::npos) << all;
  EXPECT_NE(all.find("6 0,0"), std::string::npos) << all;
  EXPECT_EQ(db->Text("vLog"), "19:101 ");
  EXPECT_EQ(db->Number("vArea"), -2);
  EXPECT_NE(selected.find("\n21 0,0\n"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("\n22 "), std::string::npos) << selected;
  EXPECT_NE(deselected.find("\n22 0,0\n", selected.size() - 1), std::string::npos) << deselected;
  // A given-up area is not even told of its release.
  EXPECT_EQ(all.find("17 "), std::string::npos) << all;
}

TEST_F(PluginAreas, TheAreasAreReleasedOnceAsTheEntryEnds) {
  bool keptForRows = false, released = false;
  std::string atRelease;
  actions.push_back([&] {
    saisierec* form = GetWindowFormController(Front());
    VFormObject_Plugin* area = Area("area");
    ASSERT_TRUE(area && area->IsInitialised());
    // Mode 1 releases the areas of a list's rows only: a form that is not a list keeps its own.
    form->GetFormContext()->NotifyPluginAreas(1);
    keptForRows = area->IsInitialised();
    form->NotifyPluginAreas();
    released = !area->IsInitialised();
    atRelease = Events();
    present = false;
  });
  ASSERT_EQ(db->Run("Form dialog(\"Canvas\")"), 0);
  EXPECT_TRUE(keptForRows);
  EXPECT_TRUE(released);
  EXPECT_NE(atRelease.find("\n17 "), std::string::npos) << atRelease;
  // Closing the form does not release it again.
  const std::string all = Events();
  EXPECT_EQ(all.find("\n17 ", atRelease.find("\n17 ") + 1), std::string::npos) << all;
}

// The plug-in's own edit states stand for the area's; Select All reaches it; a drag of text is
// taken (the method hearing it pass, then the drop), one without text refused; on paper the area
// is printed in the height the plug-in asks for.
TEST_F(PluginAreas, EditCommandsDragsAndPrintingGoToThePlugIn) {
  uint8_t states[41];
  std::fill(std::begin(states), std::end(states), uint8_t(255));
  bool selected = false, takesText = false, takesPicture = true, highlighted = false, highlightAfter = true;
  sLONG afterSelect = 0, afterDrop = 0;
  std::vector<std::string> printed;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    bool defaults = false;
    area->GetEditCommandStates(states, &defaults);
    selected = area->SelectAll();
    afterSelect = area->GetAreaReference();
    auto text = VRefPtr<VScrap>::Adopt(new VScrap);
    text->PutText(VString("hello"));
    auto picture = VRefPtr<VScrap>::Adopt(new VScrap);
    picture->PutPicture({1, 2, 3});
    takesPicture = area->DoCanAcceptDrag(picture.Get(), true);
    takesText = area->DoCanAcceptDrag(text.Get(), true);
    sLONG answer = 1;
    area->DoDragEnter(text.Get(), &answer);
    area->DoDragOver(text.Get(), &answer);
    highlighted = area->IsDropHighlighted();
    area->DoReceiveDrag(text.Get(), &answer);
    highlightAfter = area->IsDropHighlighted();
    afterDrop = area->GetAreaReference();
    // Printed: into a page (a PDF document), recorded.
    auto page = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreatePDF(VFilePath(VString((folder / "p.pdf").c_str())), 240, 170));
    ASSERT_TRUE(page);
    auto target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(page.Get()));
    auto gc = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
    gc->BeginUsingContext();
    area->Draw(gc.Get(), 1);
    gc->EndUsingContext();
    for (const std::string& line : gc->GetLines())
      if (line.rfind("DrawPictureData", 0) == 0) printed.push_back(line);
    present = false;
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Board\")"), 0);
  // Copy and Select All only, as the plug-in answered (positions 1 undo to 7 select all).
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 0, 1, 0, 0, 1}));
  EXPECT_TRUE(selected);
  EXPECT_EQ(afterSelect, 1100);
  EXPECT_FALSE(takesPicture);
  EXPECT_TRUE(takesText);
  EXPECT_TRUE(highlighted);
  EXPECT_FALSE(highlightAfter);
  EXPECT_EQ(afterDrop, 1100 + 5 * 10000);  // five characters dropped
  EXPECT_NE(db->Text("vLog").find("21 "), std::string::npos) << db->Text("vLog");
  EXPECT_NE(db->Text("vLog").find("16 "), std::string::npos) << db->Text("vLog");
  const std::string all = Events();
  for (const char* event : {"35 ", "80 ", "83 ", "81 ", "82 ", "28 ", "29 "})
    EXPECT_NE(all.find(std::string("\n") + event), std::string::npos) << event << all;
  // The picture printed is 40 high (the plug-in's answer), not the area's 100.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find(" 220 40 "), std::string::npos) << printed[0];
}

// One selector of a plug-in running in the form, the block as the plug-in filled it; the
// Unicode block goes to the legacy toolbox's dispatcher.
template <class Block>
int16_t FormBlockCall(void* form, int16_t selector, Block& b) {
  calcblock call(nullptr, nullptr, static_cast<VFormContext*>(form));
  HostCallFrame frame;
  frame.block = &b;
  frame.selector = selector;
  frame.calc = &call;
  if constexpr (std::is_same_v<Block, QzHostCallBlockUni>) {
    b.legacy.error = 0;
    DispatchEngineSelector(&frame);
    return b.legacy.error;
  } else {
    DispatchEngineSelectorExtended(&frame, nullptr);
    return b.error;
  }
}

// A selector of a plug-in running in the form: the form is the call's.
int16_t FormCall(VFormContext* form, int16_t selector, const char* name, int16_t table = 0, int16_t field = 0) {
  QzHostCallBlock b{};
  b.name[0] = uint8_t(std::strlen(name));
  std::memcpy(b.name + 1, name, b.name[0]);
  b.param1 = table;
  b.param2 = field;
  return FormBlockCall(form, selector, b);
}

// A plug-in's drag from its area (180) while it handles the press: a release within 3 pixels
// starts none, and the area still hears the release; 4 pixels start one, which drops the text
// the plug-in gave on the object under the release, unless that object takes other content.
TEST_F(PluginAreas, APlugInDragsItsTextFromThePressOntoAnObjectThatTakesItsContent) {
  struct Press {
    int16_t error = 0;
    int32_t effect = 0;
  };
  std::vector<Press> presses;
  int releases = 0;
  int32_t content = 1;
  const auto press = [this](sLONG toX, sLONG toY) {
    actions.push_back([=, this] {
      server.InjectMouseButton(Front(), 30, 30, 1, true, 0);
      server.InjectMouseMove(Front(), toX, toY);
      server.InjectMouseButton(Front(), toX, toY, 1, false, 0);
    });
  };
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    VFormContext* form = area->GetFormContext();
    area->SetAreaHandler([&, form](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      if (event->what == QZ_AREA_CMD_MOUSE_UP) ++releases;
      if (event->what != QZ_AREA_CMD_MOUSE_DOWN) return;
      QzHostCallBlock b{};
      static const char kText[] = "carried";
      b.variableArea[0] = uint8_t(sizeof kText - 1);
      std::memcpy(b.variableArea + 1, kText, sizeof kText - 1);
      b.longValue = content;
      FormBlockCall(form, 180, b);
      presses.push_back({b.error, b.param3});
    });
    // The target takes content of the second bit only.
    VObjectRecord* target = form->FindObjectRecordByName(VString("target"));
    ASSERT_NE(target, nullptr);
    GetRecordFormObject(target)->GetDragDropSettingsForEdit(true)->acceptedContent = 2;
  });
  press(32, 33);   // within 3 pixels: a click
  press(30, 140);  // onto the target, content 1: refused
  std::string afterRefused = "?";
  actions.push_back([&] {
    VString text;
    saisierec* controller = GetWindowFormController(Front());
    VObjectRecord* target = controller->GetFormContext()->FindObjectRecordByName(VString("target"));
    GetRecordFormObject(target)->GetText(text, false);
    afterRefused = text.ToUTF8();
    content = 3;
  });
  press(30, 140);  // content 3: taken
  actions.push_back([&] {
    Area("area")->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("vTarget:=\"\"\rForm dialog(\"Drags\")\rvAfter:=vTarget"), 0);
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].error, -1);
  EXPECT_EQ(releases, 1) << "the click's release reached the area";
  EXPECT_EQ(presses[1].error, 0);
  EXPECT_EQ(afterRefused, "");
  EXPECT_EQ(presses[2].error, 0);
  EXPECT_NE(presses[2].effect, 0);
  EXPECT_EQ(db->Text("vAfter"), "carried");
}

// A press tells the area which button went down: the right one comes as a bit of its own, apart
// from Control's.
TEST_F(PluginAreas, APressTellsTheAreaTheRightButton) {
  std::vector<uint16_t> presses;
  const auto press = [this](sLONG button, uLONG modifiers) {
    actions.push_back([=, this] {
      server.InjectMouseButton(Front(), 30, 30, button, true, modifiers);
      server.InjectMouseButton(Front(), 30, 30, button, false, modifiers);
    });
  };
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    area->SetAreaHandler([&](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      if (event->what == QZ_AREA_CMD_MOUSE_DOWN) presses.push_back(event->modifiers);
    });
  });
  press(kWSButtonRight, 0);
  press(kWSButtonLeft, 0);
  actions.push_back([&] {
    Area("area")->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("vTarget:=\"\"\rForm dialog(\"Drags\")"), 0);
  EXPECT_EQ(presses, (std::vector<uint16_t>{QZ_AREA_CMD_MOD_RIGHT_BUTTON, 0}));
}

// An area the program serves itself hears the mouse pass over it, at the mouse's place in the
// window.
TEST_F(PluginAreas, AnAreaTheProgramServesHearsTheMouseOverIt) {
  std::vector<std::pair<int, int>> moves;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    area->SetAreaHandler([&](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      if (event->what == QZ_AREA_CMD_CURSOR) moves.emplace_back(event->h, event->v);
    });
  });
  actions.push_back([this] { server.InjectMouseMove(Front(), 40, 50); });
  actions.push_back([&] {
    Area("area")->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("vTarget:=\"\"\rForm dialog(\"Drags\")"), 0);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), std::make_pair(40, 50));
}

// The drag settings of an area as its plug-in reads and sets them (540-543, 546, 597), kept by
// the area's object, which the form's drags then go by.
TEST_F(PluginAreas, APlugInSetsAndReadsItsAreasDragSettings) {
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    void* form = area->GetFormContext();
    const int32_t reference = area->GetAreaReference();
    const auto byLong = [&](int16_t selector, int32_t list, void* handle = nullptr) {
      QzHostCallBlock b{};
      b.long1 = reference;
      b.long2 = list;
      b.handle = handle;
      FormBlockCall(form, selector, b);
      return b;
    };
    // The form made the area droppable: draggable, automatic drag, droppable, automatic drop.
    QzHostCallBlock flags{};
    flags.handle = reinterpret_cast<void*>(intptr_t(reference));
    EXPECT_EQ(FormBlockCall(form, 546, flags), 0);
    EXPECT_EQ((std::array<int32_t, 4>{flags.long1, flags.long2, flags.long3, flags.long4}),
              (std::array<int32_t, 4>{0, 0, 1, 0}));
    // A list of types from the plug-in's array, read back as a new array.
    std::vector<uint16_t> one = {'t', 'e', 'x', 't'}, two = {'p', 'n', 'g'};
    QzUniText texts[3] = {{4, one.data(), 4, 0}, {0, nullptr, 0, 0}, {3, two.data(), 3, 0}};
    QzArray in{QZ_ARRAY_TEXT, 3, texts};
    EXPECT_EQ(byLong(540, 2, &in).error, 0);
    EXPECT_EQ(byLong(540, 3, &in).error, -1) << "no third list";
    QzArray bad{QZ_ARRAY_LONGINT, 3, texts};
    EXPECT_EQ(byLong(540, 1, &bad).error, -1) << "not texts";
    QzArray out{};
    EXPECT_EQ(byLong(541, 2, &out).error, 0);
    ASSERT_EQ(out.count, 2);
    std::vector<std::string> read;
    for (int32_t i = 0; i < out.count; ++i) {
      const QzUniText& t = static_cast<QzUniText*>(out.elements)[i];
      read.emplace_back(t.units, t.units + t.length);
      std::free(t.units);
    }
    std::free(out.elements);
    EXPECT_EQ(read, (std::vector<std::string>{"text", "png"}));
    // The option word: the content the area takes.
    EXPECT_EQ(byLong(542, 6).error, 0);
    EXPECT_EQ(area->GetDragDropSettings()->acceptedContent, 6);
    EXPECT_EQ(byLong(543, 0).long2, 6);
    // The area's own option.
    QzHostCallBlock option{};
    option.handle = reinterpret_cast<void*>(intptr_t(reference));
    option.flag = 1;
    EXPECT_EQ(FormBlockCall(form, 597, option), 0);
    EXPECT_TRUE(area->GetAreaOption());
    // From another form, or for a reference no area has, nothing is found.
    int other = 0;
    QzHostCallBlock elsewhere{};
    elsewhere.long1 = reference;
    elsewhere.long2 = 1;
    EXPECT_EQ(FormBlockCall(&other, 542, elsewhere), -1);
    EXPECT_EQ(area->GetDragDropSettings()->acceptedContent, 6);
    QzHostCallBlock none{};
    none.handle = reinterpret_cast<void*>(intptr_t(reference + 1));
    none.long1 = none.long2 = 5;
    EXPECT_EQ(FormBlockCall(form, 546, none), -1);
    EXPECT_EQ((std::array<int32_t, 2>{none.long1, none.long2}), (std::array<int32_t, 2>{0, 0}));
    present = false;
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Board\")"), 0);
}

// A plug-in in the form has objects drawn again by their variable's name (alike) or by their
// field; what matches nothing changes nothing.
TEST_F(PluginAreas, APlugInRedrawsObjectsOfItsForm) {
  std::string drawn;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    ASSERT_NE(controller, nullptr);
    VFormContext* form = controller->GetFormContext();
    const auto rectOf = [&](const char* name) {
      const LegacyRect& r = form->FindObjectRecordByName(VString(name))->bounds;
      return VRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    const auto redrawn = [&](int16_t selector, const char* name, int16_t table, int16_t field) {
      form->TakeInvalidRect();
      EXPECT_EQ(FormCall(form, selector, name, table, field), 0);
      const VRect rect = form->TakeInvalidRect();
      std::string out;
      for (const char* object : {"first", "second", "count"})
        if (!rect.IsEmpty() && rect.Contains(rectOf(object))) out += object + std::string(" ");
      return out + "| ";
    };
    drawn = redrawn(511, "vSec@", 0, 0) + redrawn(511, "vNone@", 0, 0) + redrawn(512, "", 1, 1) +
            redrawn(512, "", 1, 2) + redrawn(511, "v@", 0, 0);
    present = false;
  });
  ASSERT_EQ(db->Run("vFirst:=\"a\"\rvSecond:=\"b\"\rForm dialog(\"Entry\")"), 0);
  EXPECT_EQ(drawn, "second | | count | | first second | ");
}

}  // namespace

// An area the program drives itself (its handler in place of the plug-in's command), focused by a
// click: Control comes with the command key's bit, Return reaches it before the default button,
// and an input method's composition reaches it with its text and caret.
TEST_F(PluginAreas, AFocusedAreaHearsControlAsCommandReturnAndCompositions) {
  struct Heard {
    uint16_t what, modifiers;
    uint32_t message;
    std::string composed;
    int32_t caret;
  };
  std::vector<Heard> heard;
  bool stillOpen = false;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    area->SetAreaHandler([&heard](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      Heard h{event->what, event->modifiers, event->message, std::string(), 0};
      if (event->what == QZ_AREA_CMD_COMPOSITION) {
        const auto* composition = static_cast<const QzAreaCommandComposition*>(parameters[6]);
        if (composition) h.composed.assign(composition->text, size_t(composition->length)), h.caret = composition->caret;
        event->message = 0;
      }
      if (event->what != QZ_AREA_CMD_IDLE && event->what != QZ_AREA_CMD_DRAW) heard.push_back(h);
    });
    server.InjectClick(Front(), 30, 30);
  });
  actions.push_back([&] { server.InjectKey('B', kWSModControl); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back([&] { server.InjectComposition("\xE3\x81\x8B", 1); });
  actions.push_back([&] {
    stillOpen = Area("area") != nullptr;
    Area("area")->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("Form dialog(\"Keys\")"), 0);
  EXPECT_TRUE(stillOpen) << "Return did not press the default button";
  auto find = [&heard](uint16_t what) {
    return std::find_if(heard.begin(), heard.end(), [what](const Heard& h) { return h.what == what; });
  };
  std::vector<const Heard*> keys;
  for (const Heard& h : heard)
    if (h.what == QZ_AREA_CMD_KEY_DOWN) keys.push_back(&h);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0]->modifiers & (QZ_AREA_CMD_MOD_COMMAND | QZ_AREA_CMD_MOD_CONTROL),
            QZ_AREA_CMD_MOD_COMMAND | QZ_AREA_CMD_MOD_CONTROL);
  EXPECT_EQ(keys[1]->message & 0xFF, 13u) << "Return went to the area";
  EXPECT_EQ(keys[1]->modifiers & QZ_AREA_CMD_MOD_COMMAND, 0);
  const auto composition = find(QZ_AREA_CMD_COMPOSITION);
  ASSERT_NE(composition, heard.end());
  EXPECT_EQ(composition->composed, "\xE3\x81\x8B");
  EXPECT_EQ(composition->caret, 1);
}

// Keys that type nothing reach the area as the keyboard's control characters (or, for an F-key,
// the function-key character with the key above it), never as their key code read as a character.
TEST_F(PluginAreas, KeysWithoutACharacterReachTheAreaAsControlCharacters) {
  std::vector<uint32_t> keys;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    area->SetAreaHandler([&keys](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      const uint32_t message = event->message;
      if (event->what == QZ_AREA_CMD_KEY_DOWN) keys.push_back(message);
    });
    server.InjectClick(Front(), 30, 30);
  });
  static const uint32_t kTyped[] = {kKeyLeft, kKeyHome, kKeyPageDown, kKeyDelete, kKeyF1 + 4};
  for (const uint32_t key : kTyped) actions.push_back([this, key] { server.InjectKey(key, 0); });
  actions.push_back([&] { server.InjectText("x%"); });
  actions.push_back([&] {
    Area("area")->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("Form dialog(\"Keys\")"), 0);
  const std::vector<uint32_t> expected = {28, 1, 12, 127, (116u << 8) | 16u, 'x', '%'};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i] & 0xFFFF, expected[i]) << "key " << i;
}

// The toolbox hands the focus to its area while the area's flag is clear; once the flag is set,
// handing over 0 tells the entry of a change instead.
TEST_F(PluginAreas, TheToolboxHandsTheFocusToItsAreaByItsFlag) {
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    saisierec* controller = area->GetInputController();
    ASSERT_NE(controller, nullptr);
    VFormContext* form = area->GetFormContext();
    VObjectRecord* first = form->FindObjectRecordByName(VString("first"));
    ASSERT_EQ(controller->GetCurrentObject(), first) << "the text has the focus first";
    QzHostCallBlockUni u{};
    u.objects[1] = reinterpret_cast<void*>(intptr_t(area->GetAreaReference()));
    u.legacy.long1 = 0;
    EXPECT_EQ(FormBlockCall(form, 661, u), 0);
    EXPECT_EQ(controller->GetCurrentObject(), first) << "0 with the flag clear hands nothing";
    u.legacy.long1 = 1;
    EXPECT_EQ(FormBlockCall(form, 661, u), 0);
    EXPECT_EQ(controller->GetCurrentObject(), area->GetRecord());
    // The flag set: 0 marks a change, the focus stays.
    u.legacy.long1 = 1;
    EXPECT_EQ(FormBlockCall(form, 718, u), 0);
    EXPECT_TRUE(area->GetAreaOption());
    controller->focusChanged = false;
    u.legacy.long1 = 0;
    EXPECT_EQ(FormBlockCall(form, 661, u), 0);
    EXPECT_TRUE(controller->focusChanged);
    EXPECT_EQ(controller->GetCurrentObject(), area->GetRecord());
    u.legacy.long1 = 0;
    EXPECT_EQ(FormBlockCall(form, 718, u), 0);
    EXPECT_FALSE(area->GetAreaOption());
    // Another form, or no area of that reference: refused.
    int other = 0;
    u.legacy.long1 = 1;
    EXPECT_EQ(FormBlockCall(&other, 661, u), -1);
    EXPECT_EQ(FormBlockCall(&other, 718, u), -1);
    EXPECT_FALSE(area->GetAreaOption());
    u.objects[1] = reinterpret_cast<void*>(intptr_t(area->GetAreaReference() + 1));
    EXPECT_EQ(FormBlockCall(form, 661, u), -1);
    present = false;
  });
  ASSERT_EQ(db->Run("Form dialog(\"Focus\")"), 0);
}

// While the plug-in hears of a drag, the drag's reference names it to the host: its scrap is the
// drag's, and the action the plug-in sets is the drag's answer, passing and at the drop.
TEST_F(PluginAreas, APlugInSetsTheActionOfADragItHears) {
  std::vector<int32_t> scrapsFound;
  sLONG overAnswer = 0, dropAnswer = 0;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("area");
    ASSERT_NE(area, nullptr);
    void* form = area->GetFormContext();
    auto text = VRefPtr<VScrap>::Adopt(new VScrap);
    text->PutText(VString("hello"));
    area->SetAreaHandler([&, form](void* const parameters[7]) {
      auto* event = static_cast<QzAreaCommandEvent*>(parameters[0]);
      const auto* drag = static_cast<const QzAreaCommandDrag*>(parameters[6]);
      if (!drag || (event->what != QZ_AREA_CMD_DRAG_PHASE && event->what != QZ_AREA_CMD_DROP)) return;
      QzHostCallBlockUni u{};
      u.objects[1] = reinterpret_cast<void*>(intptr_t(drag->dragReference));
      scrapsFound.push_back(FormBlockCall(form, 631, u) == 0 && u.objects[2] == text.Get() ? 1 : 0);
      u.objects[1] = reinterpret_cast<void*>(intptr_t(drag->dragReference));
      u.legacy.long2 = event->what == QZ_AREA_CMD_DROP ? 2 : 1;  // alias at the drop, else copy
      FormBlockCall(form, 634, u);
    });
    sLONG answer = kDragEffectMove;
    area->DoDragEnter(text.Get(), &answer);
    answer = kDragEffectMove;
    area->DoDragOver(text.Get(), &answer);
    overAnswer = answer;
    area->DoReceiveDrag(text.Get(), &answer);
    dropAnswer = answer;
    area->SetAreaHandler(nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Board\")"), 0);
  ASSERT_GE(scrapsFound.size(), 3u);
  EXPECT_EQ(std::count(scrapsFound.begin(), scrapsFound.end(), 0), 0) << "the host knows each drag by its reference";
  EXPECT_EQ(overAnswer, kDragEffectCopy);
  EXPECT_EQ(dropAnswer, kDragEffectLink);
}

namespace {

// What an area served in the process heard: each event's code, and the press, key and drawing
// details an in-process editor takes.
struct ServedLog {
  std::vector<uint16_t> codes;
  std::vector<uint16_t> pressModifiers;
  std::vector<bool> pressHadNativeEvent;
  std::vector<uint32_t> keys;
  bool drewIntoAContext = false;
  VRect drawnBounds;
  int releases = 0;
  bool takeNextRelease = true;
};

void ServeArea(void* data, InProcessAreaEvent& event) {
  auto& log = *static_cast<ServedLog*>(data);
  log.codes.push_back(event.record.what);
  switch (event.record.what) {
    case QZ_AREA_CMD_AFTER_INIT: event.record.message = QZ_AREA_CMD_ANSWER_HANDLES_CLICKS; break;
    case QZ_AREA_CMD_DRAW:
      log.drewIntoAContext = log.drewIntoAContext || event.context != nullptr;
      log.drawnBounds = event.bounds;
      break;
    case QZ_AREA_CMD_MOUSE_DOWN:
      log.pressModifiers.push_back(event.record.modifiers);
      log.pressHadNativeEvent.push_back(event.mouse != nullptr);
      // 0: the editor followed the press to its release itself.
      event.record.message = log.takeNextRelease ? 1 : 0;
      log.takeNextRelease = false;
      break;
    case QZ_AREA_CMD_MOUSE_UP: ++log.releases; break;
    case QZ_AREA_CMD_KEY_DOWN:
      log.keys.push_back(event.record.message & 0xFFFF);
      event.record.message = event.record.message == 27 ? QZ_AREA_CMD_ANSWER_NOT_HANDLED : 0;
      break;
    default: break;
  }
}

}  // namespace

// An area the program serves in its own process (an editor's): started once its callback is set,
// it is drawn straight into the window's context, hears presses with the window's event and the
// legacy modifiers (Control as command 0x100, Alt as option 0x800), hears a release only when the
// editor left it to the form, and takes Return, Tab and Escape itself: the dialog's OK is not run.
TEST_F(PluginAreas, AnAreaServedInTheProcessDrawsIntoTheWindowAndKeepsTheKeys) {
  ServedLog log;
  actions.push_back([&] {
    VFormObject_Plugin* area = Area("editor");
    ASSERT_NE(area, nullptr);
    ASSERT_FALSE(area->IsInitialised()) << "no plug-in serves it";
    area->SetInProcessCallback(&ServeArea, &log);
    EXPECT_TRUE(area->HostsEditor());
    area->InitializeArea(0);
    EXPECT_TRUE(area->IsInitialised());
    area->Invalidate(true, false);
    server.InjectMouseButton(Front(), 30, 30, kWSButtonLeft, true, kWSModControl | kWSModAlt);
    server.InjectMouseButton(Front(), 30, 30, kWSButtonLeft, false, kWSModControl | kWSModAlt);
  });
  actions.push_back([&] {
    server.InjectMouseButton(Front(), 40, 40, kWSButtonRight, true, 0);
    server.InjectMouseButton(Front(), 40, 40, kWSButtonRight, false, 0);
  });
  for (const uint32_t key : {kKeyReturn, kKeyTab, kKeyEscape})
    actions.push_back([this, key] { server.InjectKey(key, 0); });
  bool stillOpen = false;
  actions.push_back([&] {
    stillOpen = Area("editor") != nullptr;
    Area("editor")->SetInProcessCallback(nullptr, nullptr);
    present = false;
  });
  ASSERT_EQ(db->Run("OK:=7\rForm dialog(\"Served\")\rvOK:=OK"), 0);
  ASSERT_GE(log.codes.size(), 2u);
  EXPECT_EQ(log.codes[0], QZ_AREA_CMD_INIT);
  EXPECT_EQ(log.codes[1], QZ_AREA_CMD_AFTER_INIT);
  EXPECT_TRUE(log.drewIntoAContext);
  EXPECT_EQ(log.drawnBounds, VRect(10, 10, 220, 100)) << "the area's place in the window";
  EXPECT_EQ(log.pressModifiers, (std::vector<uint16_t>{0x100 | 0x800, 0x1000}));
  EXPECT_EQ(log.pressHadNativeEvent, (std::vector<bool>{true, true}));
  EXPECT_EQ(log.releases, 1) << "the second press's release was the editor's";
  EXPECT_EQ(log.keys, (std::vector<uint32_t>{13, 9, 27}));
  EXPECT_TRUE(stillOpen) << "Return reached the area, not the dialog's OK";
}
