// The areas of a form that a component of the program draws and drives: the component found by
// the type in the area name, the instance of the kind asked for, its view placed, handed the
// input, the focus and the edit commands, and an area without its component inert.
#include <gtest/gtest.h>

#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/VAreaComponent.h"
#include "platform/components/VCodeEditorComponent.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFrame.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

constexpr OsType kTestType = MakeOsType('t', 's', 't', 'a');
std::vector<std::string>* gCalls = nullptr;
void Note(const std::string& call) {
  if (gCalls) gCalls->push_back(call);
}

class TestView : public VFrame {
 public:
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    gc->SetFillColor(VColor(200, 0, 0));
    gc->FillRect(VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
  }
  bool DoMouseDown(const VPoint& pos, VMouseEvent*) override {
    Note("down " + std::to_string(int(pos.GetX())) + "," + std::to_string(int(pos.GetY())));
    return true;
  }
  bool DoMouseUp(const VPoint&, VMouseEvent*) override {
    Note("up");
    return true;
  }
  bool DoKeyDown(VKeyEvent* event) override {
    Note("key " + event->GetText().ToUTF8());
    return true;
  }
  void DoFocusChanged(bool focused) override { Note(focused ? "focus" : "unfocus"); }
};

class TestInstance : public CAreaInstance {
 public:
  VFrame* GetView() override { return fView.Get(); }
  void AttachView() override { Note("AttachView"); }
  void RestoreState(VStream*) override { Note("RestoreState"); }
  void SaveState(VStream*) override { Note("SaveState"); }
  void DetachView() override { Note("DetachView"); }
  void CloseView() override { Note("CloseView"); }
  sLONG8 UpdateContent() override { return update; }
  void GetEditState(bool& cut, bool& copy, bool& paste, bool& selectAll, bool& clear, bool& undo, bool& redo) override {
    cut = true, copy = false, paste = true, selectAll = false, clear = true, undo = false, redo = true;
  }
  void Copy(VScrap* scrap) override { Note(scrap ? "Copy scrap" : "Copy"); }
  void Undo() override { Note("Undo"); }
  sLONG8 DoCommand(sLONG code, sLONG8 first, sLONG8) override { return code * 10 + first; }
  void GetTip(const VPoint& point, VRect& outArea, VString& outText) override {
    outArea = VRect(point.GetX() - 1, point.GetY() - 1, 2, 2);
    outText = VString("tip");
  }
  sLONG8 update = 1;

 private:
  VRefPtr<VFrame> fView = VRefPtr<VFrame>::Adopt(new TestView());
};

class TestComponent : public CAreaComponent {
 public:
  OsType GetComponentType() const override { return kTestType; }
  void BeginUse() override { Note("BeginUse"); }
  void EndUse() override { Note("EndUse"); }
  sLONG CountAreaKinds() const override { return 3; }
  void GetAreaKindName(sLONG kind, VString& out) const override { out = VString(kind == 1 ? "one" : "two"); }
  CAreaInstance* NewArea(const VString& kindName, const VUUID& identifier, const VUUID&, sLONG) override {
    Note("NewArea " + kindName.ToUTF8() + (identifier.IsNull() ? " null" : ""));
    return new TestInstance();
  }
};

CComponent* NewTestComponent() { return new TestComponent(); }

class ComponentArea : public formtests::FormObjectsFixture {
 protected:
  void SetUp() override {
    VComponentManager::RegisterComponentCreator(kTestType, &NewTestComponent);
    gCalls = &calls;
    Open(R"(<base name="Areas" uuid="5A1E0C0DE0000000000000000000F0E2">
      <table name="Person"><field name="name" type="10"/></table></base>)",
         std::map<std::string, std::string>{{"forms/Areas.json", R"({
      "name": "Areas", "width": 320, "height": 200,
      "pages": [{"objects": [
        {"class": "pluginArea", "name": "aOne", "rect": [10, 10, 60, 110], "format": "!tsta", "variable": "vOne"},
        {"class": "pluginArea", "name": "aTwo", "rect": [70, 10, 120, 110], "format": "!tsta:2"},
        {"class": "pluginArea", "name": "aBound", "rect": [130, 10, 180, 110], "format": "!tsta:3"},
        {"class": "pluginArea", "name": "aWord", "rect": [10, 120, 60, 220], "format": "!tsta:x"},
        {"class": "pluginArea", "name": "aMissing", "rect": [70, 120, 120, 220], "format": "!zzzz"},
        {"class": "pluginArea", "name": "aGraph", "rect": [130, 120, 180, 220], "format": "!mogr"}
      ]}]})"}});
    ASSERT_NE(Load("Areas", false), nullptr);
  }
  void TearDown() override {
    FormObjectsFixture::TearDown();
    VComponentManager::RegisterComponentCreator(kTestType, nullptr);
    gCalls = nullptr;
  }
  std::vector<std::string> calls;
};

}  // namespace

TEST(ComponentAreaNames, TheTypeAndTheKindComeFromTheAreaName) {
  struct Case {
    const char* name;
    OsType type;
    sLONG kind;
  };
  const Case cases[] = {
      {"!cecm", MakeOsType('c', 'e', 'c', 'm'), 1}, {"!cec", 0, 1},      {"", 0, 1},
      {"!tsta:2", kTestType, 2},                   {"!tsta:x", kTestType, 0}, {"!tsta:0", kTestType, 0},
      {"!tsta:", kTestType, 1},                    {"!tsta-2", kTestType, 1}, {"!tsta:12", kTestType, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VFormObject_CPlugin::AreaComponentType(VString(c.name)), c.type) << c.name;
    EXPECT_EQ(VFormObject_CPlugin::AreaKindNumber(VString(c.name)), c.kind) << c.name;
  }
}

TEST_F(ComponentArea, EachAreaGetsAnInstanceOfItsKindAndItsViewWhereItLies) {
  // One component use and one instance per area; a kind out of the component's bound, or not a
  // number, asks for the default kind (an empty name); a new identifier, no database's.
  for (const char* kind : {"one", "two", ""})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("NewArea ") + kind), kind[0] ? 1 : 2) << kind;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginUse"), 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "AttachView"), 4);
  // The monitor's graph keeps its own object; a name of another type is a component area.
  EXPECT_NE(Object<VFormObject_MonitorGraph>("aGraph"), nullptr);
  auto* one = Object<VFormObject_CPlugin>("aOne");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(one->GetView(), nullptr);
  EXPECT_EQ(one->GetView()->GetBounds(), VRect(10, 10, 100, 50));
  EXPECT_NE(one->GetDataSource(), nullptr) << "the area is bound to its variable";

  // Loading again makes no second instance; detaching saves the state, then lets the view go,
  // attaching restores it, after the view is attached.
  calls.clear();
  CAreaInstance* instance = one->GetAreaInstance();
  one->Loaded(0);
  EXPECT_EQ(one->GetAreaInstance(), instance);
  one->Detach(0);
  one->Attach(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"SaveState", "DetachView", "CloseView", "AttachView", "RestoreState"}));
  EXPECT_EQ(one->GetObjectType(), 38);

  // Drawn where it lies when the form draws without a window.
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  one->Draw(gc.Get(), 1);
  gc->EndUsingContext();
  EXPECT_EQ(surface->GetPixelColor(50, 30), VColor(200, 0, 0));
  EXPECT_EQ(surface->GetPixelColor(50, 70).GetAlpha(), 0) << "nothing outside the area";

  // Hidden with the object.
  one->SetHidden(true, false);
  one->HiddenChanged(true, false);
  EXPECT_FALSE(one->GetView()->IsVisible());
  one->SetHidden(false, false);
  one->HiddenChanged(false, false);
  EXPECT_TRUE(one->GetView()->IsVisible());
}

TEST_F(ComponentArea, TheViewTakesTheInputAndTheInstanceTheEditCommands) {
  auto* one = Object<VFormObject_CPlugin>("aOne");
  ASSERT_NE(one, nullptr);
  calls.clear();
  // The press reaches the view in its own coordinates; the release follows when the form's
  // tracking ends, not at once.
  VFormMouseEvent press;
  press.where = VFormPoint{sWORD(25), sWORD(40)};
  one->MouseDown(press);
  EXPECT_EQ(calls, (std::vector<std::string>{"down 30,15"}));
  EXPECT_EQ(controller->GetTrackingObject(), one);
  one->MouseUp(press);
  EXPECT_EQ(calls.back(), "up");
  EXPECT_EQ(controller->GetTrackingObject(), nullptr);

  VFormKeyEvent key;
  key.character = u'q';
  EXPECT_TRUE(one->KeyDown(key));
  EXPECT_EQ(calls.back(), "key q");
  EXPECT_TRUE(one->KeepsKey(13)) << "Return and Tab are the view's";
  std::set<sLONG> moveKeys{9};
  one->GetFocusMoveKeys(moveKeys);
  EXPECT_TRUE(moveKeys.empty());
  one->GotFocus(0);
  EXPECT_EQ(calls.back(), "focus");
  one->LostFocus(false);
  EXPECT_EQ(calls.back(), "unfocus");

  // Edit commands and their states are the instance's (positions 1 to 7: undo, redo, cut,
  // copy, paste, clear, select all); a command of the host's comes back as answered.
  EXPECT_TRUE(one->Copy());
  EXPECT_EQ(calls.back(), "Copy scrap");
  EXPECT_TRUE(one->Undo());
  EXPECT_EQ(calls.back(), "Undo");
  uint8_t states[41] = {};
  bool defaults = false;
  one->GetEditCommandStates(states, &defaults);
  EXPECT_TRUE(defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(one->DoAreaCommand(4, 2, 0), 42);

  // The tip of a point, in the window.
  VRect area;
  VString tip;
  ASSERT_TRUE(one->GetTip(VFormPoint{sWORD(25), sWORD(40)}, area, tip));
  EXPECT_EQ(tip.ToUTF8(), "tip");
  EXPECT_EQ(area, VRect(39, 24, 2, 2));

  // An update answered 0 draws the area again; another answer only when forced.
  auto* instance = static_cast<TestInstance*>(one->GetAreaInstance());
  form->TakeInvalidRect();
  EXPECT_TRUE(one->Update(false));
  EXPECT_EQ(form->TakeInvalidRect().GetWidth(), 0);
  instance->update = 0;
  EXPECT_TRUE(one->Update(false));
  EXPECT_GT(form->TakeInvalidRect().GetWidth(), 0);
}

TEST_F(ComponentArea, AnAreaWithoutItsComponentIsInert) {
  auto* missing = Object<VFormObject_CPlugin>("aMissing");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetAreaInstance(), nullptr);
  EXPECT_EQ(missing->GetView(), nullptr);
  EXPECT_FALSE(missing->Copy());
  EXPECT_FALSE(missing->Undo());
  EXPECT_FALSE(missing->Update(true));
  VFormKeyEvent key;
  key.character = u'q';
  EXPECT_FALSE(missing->KeyDown(key));
  EXPECT_FALSE(missing->KeepsKey(13));
  uint8_t states[41] = {};
  states[3] = 7;
  bool defaults = false;
  missing->GetEditCommandStates(states, &defaults);
  EXPECT_TRUE(defaults);
  EXPECT_EQ(states[3], 7) << "nothing filled";
  // Without a method the event mask stays.
  uint64_t mask = 5;
  EXPECT_FALSE(missing->GetEventMask(&mask, 0));
  EXPECT_FALSE(missing->SetEventMask(0xFF, 0));
  missing->GetEventMask(&mask, 0);
  EXPECT_NE(mask, 0xFFu);
  missing->Draw(nullptr, 1);
}

TEST_F(ComponentArea, ThePressOfAnAreaNobodyTracksIsReleasedAtOnceAndTheComponentReleasedWithTheArea) {
  // Outside an input form nobody tracks the press: the view gets its release at once.
  VFormContext bare(nullptr, nullptr, nullptr, 0);
  std::unique_ptr<VComponentAreaRecord> record(NewComponentAreaRecord());
  record->bounds = LegacyRect{10, 10, 60, 110};
  record->kindName = VString("!tsta");
  calls.clear();
  {
    VFormObject_CPlugin area(&bare, record.get(), 0);
    area.Loaded(0);
    area.Attach(0);
    VFormMouseEvent press;
    press.where = VFormPoint{sWORD(20), sWORD(20)};
    area.MouseDown(press);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"down 10,10", "up"}));
    calls.clear();
  }
  // Going, it lets its view go, then the component.
  EXPECT_EQ(calls, (std::vector<std::string>{"SaveState", "DetachView", "CloseView", "EndUse"}));
}

TEST(CodeEditorArea, TheCodeEditorsAreaEditsItsTextInAForm) {
  RegisterCodeEditorComponent();
  VFormContext bare(nullptr, nullptr, nullptr, 0);
  std::unique_ptr<VComponentAreaRecord> record(NewComponentAreaRecord());
  record->bounds = LegacyRect{10, 10, 110, 310};
  record->kindName = VString("!cecm");
  {
    VFormObject_CPlugin area(&bare, record.get(), 0);
    area.Loaded(0);
    area.Attach(0);
    auto* code = dynamic_cast<ICodeEditorArea*>(area.GetAreaInstance());
    ASSERT_NE(code, nullptr);
    for (UniChar c : std::u16string(u"Alert")) {
      VFormKeyEvent key;
      key.character = c;
      EXPECT_TRUE(area.KeyDown(key));
    }
    VString text;
    code->GetDocument().GetText(text);
    EXPECT_EQ(text.ToUTF8(), "Alert");
    // The form's edit commands reach the text.
    EXPECT_TRUE(area.SelectAll());
    EXPECT_TRUE(area.Cut());
    code->GetDocument().GetText(text);
    EXPECT_EQ(text.ToUTF8(), "");
    EXPECT_TRUE(area.Paste());
    code->GetDocument().GetText(text);
    EXPECT_EQ(text.ToUTF8(), "Alert");
    // Read-only, the keys change nothing.
    code->GetDocument().SetReadOnly(true);
    VFormKeyEvent key;
    key.character = u'x';
    area.KeyDown(key);
    code->GetDocument().GetText(text);
    EXPECT_EQ(text.ToUTF8(), "Alert");
  }
  RegisterCodeEditorComponent(false);
}
