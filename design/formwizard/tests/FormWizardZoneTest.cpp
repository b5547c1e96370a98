// The zone form that shows a plug-in area alone, and the external area windows of a process:
// each found by its area's data, never in another process.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "design/VFormProperties.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/formwizard/ExternalAreaWindows.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "platform/fenestra/VView.h"
#include "platform/winsys/WindowServerKeys.h"
#include "platform/fenestra/VWindow.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostWindows.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "platform/winsys/WindowServer.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;
namespace fs = std::filesystem;

TEST(FormWizardZone, TheZoneFormIsBuiltOnceAndHoldsOnePluginAreaThatGrowsWithItsWindow) {
  const std::vector<uBYTE>* zone = GetZoneForm();
  ASSERT_TRUE(zone);
  EXPECT_EQ(GetZoneForm(), zone) << "the same form every time";
  EXPECT_FALSE(zone->empty());
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ASSERT_EQ(document->LoadFromBytes(*zone, 0), 0);
  EXPECT_EQ(document->CountPages(), 1);
  EXPECT_EQ(document->GetPageFirstObject(0), nullptr);
  auto* area = dynamic_cast<VarObject*>(document->GetPageFirstObject(1));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->GetNext(), nullptr) << "one object";
  EXPECT_TRUE(area->IsPluginArea());
  EXPECT_EQ(area->name.ToUTF8(), kZoneAreaObjectName);
  EXPECT_EQ(area->variableName.ToUTF8(), "zone");
  EXPECT_EQ(area->GetFormatString().ToUTF8(), "zone");
  EXPECT_EQ(area->bounds, (LegacyRect{0, 0, 400, 400}));
  EXPECT_EQ(area->resizeFlags, 1 | 4);
  EXPECT_EQ(area->GetPackedFlags(), 0x0A);
  const VFormProperties& properties = document->GetProperties();
  EXPECT_EQ(properties.option[1], 1);
  EXPECT_EQ(properties.option[2], 0);
  EXPECT_EQ(properties.option[3], 0);
  EXPECT_EQ(properties.formHorizontalSize, 0);
  EXPECT_EQ(properties.formVerticalSize, 0);
  document->Release();
  // The form runtime shows it as any form.
  VFormContext context(nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(context.LoadFormFromLayout(*zone));
}

TEST(FormWizardZone, AnExternalWindowIsFoundByItsAreaDataInItsOwnProcessOnly) {
  const sLONG process = CurrentProcessNumber();
  struct Window {
    std::unique_ptr<saisierec> controller;
    sLONG process;
    std::uintptr_t data;
  };
  Window windows[] = {{std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process + 1, 7},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 7},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 8},
                      {std::make_unique<saisierec>(nullptr, nullptr, nullptr, 0), process, 0}};
  for (Window& w : windows) {
    w.controller->ownerProcess = w.process;
    RegisterProcessController(w.controller.get());
    if (w.data != 0) MarkExternalAreaWindow(w.controller.get(), w.data);
  }
  // The other process's window of the same data opened first; the current one's is answered.
  EXPECT_EQ(FindExternalAreaWindow(7), windows[1].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(8), windows[2].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(0), nullptr) << "an ordinary form window is no external window";
  EXPECT_EQ(FindExternalAreaWindow(9), nullptr);
  ForgetExternalAreaWindow(windows[1].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(7), nullptr) << "never the other process's";
  // A window that closed is not found, though still marked.
  UnregisterProcessController(windows[2].controller.get());
  EXPECT_EQ(FindExternalAreaWindow(8), nullptr);
  for (Window& w : windows) {
    ForgetExternalAreaWindow(w.controller.get());
    UnregisterProcessController(w.controller.get());
  }
}

namespace {

// A session whose process has the area test plug-in (its "QzArea Square" area) and the chart
// plug-in loaded.
class ExternalAreaWindowSession : public FormSessionTest {
 protected:
  void SetUp() override {
    const fs::path build = fs::absolute(fs::path(QZ_BINARY_DIR));
    const std::string folders = (build / "testplugins" / "areas").string() + ":" +
                                (build / "testplugins" / "windowareas").string() + ":" + (build / "chartplugin").string();
    ::setenv("QZ_PLUGIN_FOLDERS", folders.c_str(), 1);
    OpenSession(R"(<base name="Zone" uuid="5A1E0C0DE0000000000000000000A5B6">
  <table name="Mark"><field name="count" type="4"/></table>
</base>)",
                {{"forms/Canvas.json", R"j({"name": "Canvas", "width": 240, "height": 170, "pages": [{"objects": [
  {"class": "pluginArea", "name": "area", "rect": [10, 10, 110, 230], "variable": "vArea", "format": "QzArea Square"},
  {"class": "button", "name": "bOK", "rect": [130, 150, 152, 230], "variable": "bOK", "title": "OK", "action": "accept"}]}]})j"},
                 {"forms/Charted.json", R"j({"name": "Charted", "width": 300, "height": 240, "pages": [{"objects": [
  {"class": "pluginArea", "name": "area", "rect": [10, 10, 200, 290], "variable": "vChart", "format": "QzChart"}]}]})j"}});
    InstallPluginHost();
    SetPluginsEnabled(true);
    plugins = VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
    ASSERT_TRUE(LoadAllPlugins(*plugins, fs::path(db->Folder()) / "Zone.QZB"));
    BroadcastToPlugins(-1, 0, 0);
  }
  void TearDown() override {
    CloseSession();
    UnloadPlugins();
    ::unsetenv("QZ_PLUGIN_FOLDERS");
  }
  static size_t CountWindows() {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    return windows.size();
  }
  static saisierec* Closed(saisierec* controller) {
    EndFormWindow(controller);
    FinishIfEnded(controller);
    return controller;
  }

  VRefPtr<VQzPluginList> plugins;
};

}  // namespace

// The plug-in's area in the zone form's window: one window per area, each found by the data its
// plug-in keeps, at the rectangle and with the title asked for, forgotten once it closes.
TEST_F(ExternalAreaWindowSession, EachAreaOpensInAWindowOfItsOwnFoundByItsDataUntilItCloses) {
  const size_t before = CountWindows();
  EXPECT_EQ(OpenExternalAreaWindow(VString("Nothing Here"), {100, 50, 400, 250}, VString("x")), nullptr);
  EXPECT_EQ(OpenExternalAreaWindow(VString(), {100, 50, 400, 250}, VString("x")), nullptr);
  EXPECT_EQ(CountWindows(), before) << "nothing left open";

  VFormObject_Plugin* first = OpenExternalAreaWindow(VString("QzArea Square"), {100, 50, 400, 250}, VString("Square"));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->IsInitialised());
  const std::uintptr_t firstData = std::uintptr_t(first->GetAreaReference());
  saisierec* firstWindow = FindExternalAreaWindow(firstData);
  ASSERT_NE(firstWindow, nullptr);
  EXPECT_EQ(firstWindow->GetFormContext(), first->GetFormContext());
  VWindow window = VWindow::FindByNativeWindow(WindowID(firstWindow->GetNativeWindow()));
  ASSERT_FALSE(window.IsNull());
  EXPECT_EQ(window.GetTitle(), VString("Square"));
  EXPECT_EQ(window.GetKind(), EWindowKind::Document);
  EXPECT_EQ(window.GetBounds(), VRect(100, 50, 300, 200));

  // The marked name, an empty rectangle: the zone form's own size.
  VFormObject_Plugin* marked = OpenExternalAreaWindow(VString("%QzArea Square"), {0, 0, 0, 0}, VString("Two"));
  ASSERT_NE(marked, nullptr);
  saisierec* markedWindow = marked->GetInputController();
  EXPECT_NE(markedWindow, firstWindow);
  EXPECT_EQ(VWindow::FindByNativeWindow(WindowID(markedWindow->GetNativeWindow())).GetContentRect().GetWidth(), 400);
  Closed(markedWindow);
  EXPECT_EQ(FindExternalAreaWindow(firstData), firstWindow) << "the other window of the same data stays";

  // Two areas of one kind whose plug-in keeps data of their own are told apart by it.
  const std::uintptr_t chart = OpenExternalAreaWindowData(VString("QzChart"), {10, 10, 310, 210}, VString("Chart"));
  const std::uintptr_t otherChart = OpenExternalAreaWindowData(VString("QzChart"), {20, 20, 320, 220}, VString("Chart 2"));
  ASSERT_NE(chart, 0u);
  ASSERT_NE(otherChart, 0u);
  EXPECT_NE(chart, otherChart);
  saisierec* chartWindow = FindExternalAreaWindow(chart);
  saisierec* otherChartWindow = FindExternalAreaWindow(otherChart);
  ASSERT_NE(chartWindow, nullptr);
  ASSERT_NE(otherChartWindow, nullptr);
  EXPECT_NE(chartWindow, otherChartWindow);
  Closed(chartWindow);
  EXPECT_EQ(FindExternalAreaWindow(chart), nullptr);
  EXPECT_EQ(FindExternalAreaWindow(otherChart), otherChartWindow);
  Closed(otherChartWindow);

  Closed(firstWindow);
  EXPECT_EQ(FindExternalAreaWindow(firstData), nullptr);
  EXPECT_EQ(CountWindows(), before);
}

// A plug-in asking the host for its area in a window of its own gets the zone form's window, the
// area's data as its reference: the window is found again by it.
TEST_F(ExternalAreaWindowSession, APlugInsAreaWindowIsTheZoneFormsWindow) {
  SetExternalAreaWindowOpener([](const VString& area, const std::array<int16_t, 4>& rect, const VString& title,
                                 const ExternalWindowStyle&) -> sLONG {
    return sLONG(OpenExternalAreaWindowData(area, rect, title));
  });
  QzHostCallBlock b{};
  const int16_t rect[4] = {10, 20, 210, 320};  // top, left, bottom, right
  std::memcpy(&b.long1, rect, sizeof rect);
  const std::string area = "QzChart", title = "Chart";
  b.string[0] = uint8_t(area.size());
  std::memcpy(b.string + 1, area.data(), area.size());
  b.name[0] = uint8_t(title.size());
  std::memcpy(b.name + 1, title.data(), title.size());
  ASSERT_TRUE(DispatchWindowSelector(67, &b));
  const auto reference = std::uintptr_t(reinterpret_cast<intptr_t>(b.handle));
  ASSERT_NE(reference, 0u);
  saisierec* window = FindExternalAreaWindow(reference);
  ASSERT_NE(window, nullptr);
  VWindow shown = VWindow::FindByNativeWindow(WindowID(window->GetNativeWindow()));
  EXPECT_EQ(shown.GetTitle(), VString("Chart"));
  EXPECT_EQ(shown.GetBounds(), VRect(20, 10, 300, 200));
  // The plug-in names the window by that reference to set its title.
  SetExternalAreaWindowFinder(&FindExternalAreaWindowReference);
  QzHostCallBlock retitle{};
  retitle.handle = b.handle;
  const std::string renamed = "Renamed";
  retitle.name[0] = uint8_t(renamed.size());
  std::memcpy(retitle.name + 1, renamed.data(), renamed.size());
  ASSERT_TRUE(DispatchWindowSelector(66, &retitle));
  EXPECT_EQ(shown.GetTitle(), VString("Renamed"));
  SetExternalAreaWindowFinder(nullptr);
  SetExternalAreaWindowOpener(nullptr);
  Closed(window);
  EXPECT_EQ(FindExternalAreaWindow(reference), nullptr);
}

// The language's external window is the zone form's window in the calling process: its
// reference is that window's, its area found again by its data; a dialog type opens a dialog
// window; a name no plug-in offers opens nothing.
TEST_F(ExternalAreaWindowSession, TheLanguagesExternalWindowIsTheZoneFormsWindow) {
  const size_t before = CountWindows();
  ASSERT_EQ(db->Run("vNone:=Open external window(60;80;360;280;8;\"None\";\"NoSuchArea\")"), 0);
  EXPECT_EQ(db->Number("vNone"), 0);
  EXPECT_EQ(CountWindows(), before);

  struct Case {
    sLONG type;
    EWindowKind kind;
  } cases[] = {{8, EWindowKind::Document}, {1, EWindowKind::Dialog}};
  for (const Case& c : cases) {
    ASSERT_EQ(db->Run("vWindow:=Open external window(60;80;360;280;" + std::to_string(c.type) +
                      ";\"Chart window\";\"QzChart\")"),
              0);
    const sLONG reference = sLONG(db->Number("vWindow"));
    ASSERT_NE(reference, 0) << "type " << c.type;
    saisierec* shown = nullptr;
    for (saisierec* controller : GetProcessControllers(CurrentProcessNumber()))
      if (controller->GetNativeWindow() == reference) shown = controller;
    ASSERT_NE(shown, nullptr) << "a form controller shows the window";
    VFormContext* form = shown->GetFormContext();
    ASSERT_NE(form, nullptr);
    VObjectRecord* record = form->FindObjectRecordByName(VString(kZoneAreaObjectName));
    auto* area = record ? dynamic_cast<VFormObject_Plugin*>(record->object) : nullptr;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(FindExternalAreaWindow(std::uintptr_t(area->GetAreaReference())), shown);
    VWindow window = VWindow::FindByNativeWindow(WindowID(reference));
    EXPECT_EQ(window.GetTitle(), VString("Chart window"));
    EXPECT_EQ(window.GetKind(), c.kind);
    EXPECT_EQ(window.GetBounds(), VRect(60, 80, 300, 200));
    // The area fills the window asked for: the form never holds the window at its own size.
    VRect areaBounds;
    area->GetWindowBounds(areaBounds);
    EXPECT_EQ(areaBounds.GetWidth(), 300);
    EXPECT_EQ(areaBounds.GetHeight(), 200);
    Closed(shown);
    EXPECT_EQ(CountWindows(), before);
  }
}

// A form's plug-in area run alone in the form's window: the zone form takes the window over with
// the same area (not started again), the form waiting under it; when it ends the form has its
// window, its content and its area back, and no window was opened.
TEST_F(ExternalAreaWindowSession, AFormsAreaShownAloneGoesOnInItsWindowAndComesBack) {
  // An area of a plug-in called with the form's parameters, and one of the event block.
  for (const char* formName : {"Canvas", "Charted"}) {
  SCOPED_TRACE(formName);
  struct Seen {
    bool shown = false, zoneInWindow = false, sameArea = false, formStopped = false, formSuspended = false;
    bool filled = false, formBack = false, areaBack = false, contentBack = false, resumed = false;
    size_t windowsBefore = 0, windowsInside = 0;
    bool followed = false;
    sLONG wider = 0, formWidth = 0;
  } seen;
  actions.push_back([&] {
    VWindow window = VWindowMgr::Get()->GetFrontWindow();
    saisierec* canvas = GetWindowFormController(window.GetNativeWindow());
    VObjectRecord* record = canvas ? canvas->GetFormContext()->FindObjectRecordByName(VString("area")) : nullptr;
    auto* area = record ? dynamic_cast<VFormObject_Plugin*>(record->object) : nullptr;
    if (!area || !area->IsInitialised()) {
      server.InjectKey(kKeyEscape, 0);  // the form ends; seen.shown stays false
      return;
    }
    const sLONG reference = area->GetAreaReference();
    VContentView* content = window.GetContentView();
    seen.windowsBefore = CountWindows();
    actions.push_back([&, canvas, area, reference, window] {
      saisierec* alone = GetWindowFormController(window.GetNativeWindow());
      seen.zoneInWindow = alone && alone != canvas;
      VObjectRecord* zone = alone ? alone->GetFormContext()->FindObjectRecordByName(VString(kZoneAreaObjectName)) : nullptr;
      auto* zoneArea = zone ? dynamic_cast<VFormObject_Plugin*>(zone->object) : nullptr;
      seen.sameArea = zoneArea && zoneArea->IsInitialised() && zoneArea->GetAreaReference() == reference;
      VRect bounds;
      if (zoneArea) zoneArea->GetWindowBounds(bounds);
      seen.filled = bounds.GetWidth() == window.GetContentRect().GetWidth() &&
                    bounds.GetHeight() == window.GetContentRect().GetHeight();
      seen.formStopped = !area->IsInitialised();
      seen.formSuspended = canvas->suspended;
      seen.windowsInside = CountWindows();
      // Made larger meanwhile: the area follows, and so does the form once it is back.
      VRect larger = window.GetBounds();
      larger.SetWidth(larger.GetWidth() + 60);
      larger.SetHeight(larger.GetHeight() + 40);
      server.SetWindowBounds(window.GetNativeWindow(), larger);
      seen.wider = sLONG(window.GetContentRect().GetWidth());
      actions.push_back([&, zoneArea] {
        VRect grown;
        if (zoneArea) zoneArea->GetWindowBounds(grown);
        seen.followed = sLONG(grown.GetWidth()) == seen.wider;
        server.InjectKey(kKeyEscape, 0);
      });
    });
    seen.shown = ShowPluginAreaAlone(area);
    seen.formBack = GetWindowFormController(window.GetNativeWindow()) == canvas;
    seen.areaBack = area->IsInitialised() && area->GetAreaReference() == reference;
    seen.contentBack = window.GetContentView() == content;
    seen.resumed = !canvas->suspended;
    seen.formWidth = sLONG(canvas->GetFormContext()->GetFrameRect().GetWidth());
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run(std::string("Form dialog(\"") + formName + "\")"), 0);
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.zoneInWindow) << "the zone form shows in the form's window";
  EXPECT_TRUE(seen.sameArea) << "its area is the form's, not a new one";
  EXPECT_TRUE(seen.filled) << "the area fills the window";
  EXPECT_TRUE(seen.formStopped);
  EXPECT_TRUE(seen.formSuspended);
  EXPECT_EQ(seen.windowsInside, seen.windowsBefore) << "no window of its own";
  EXPECT_TRUE(seen.formBack);
  EXPECT_TRUE(seen.areaBack) << "the form's area goes on";
  EXPECT_TRUE(seen.contentBack);
  EXPECT_TRUE(seen.resumed);
  EXPECT_TRUE(seen.followed) << "the area grows with the window";
  EXPECT_EQ(seen.formWidth, seen.wider) << "the form is laid out for the window it gets back";
  }
  EXPECT_FALSE(ShowPluginAreaAlone(nullptr));
}

namespace {

// The compatibility layer's resource files as a chain that holds 'WNVS' 1 alone, counting the
// lookups of the whole chain and of the current file.
class LayerChainWithWindowResource final : public vuzorere::ResourceFileKeeper {
 public:
  int asked = 0, askedOne = 0;
  vuzorere::Handle GetResource(vuzorere::ResType type, int16_t id) override {
    ++asked;
    return type == MakeOsType('W', 'N', 'V', 'S') && id == 1 ? &fData : nullptr;
  }
  vuzorere::Handle Get1Resource(vuzorere::ResType, int16_t) override {
    ++askedOne;
    return nullptr;
  }
  int16_t CurResFile() override { return -1; }
  void UseResFile(int16_t) override {}
  int16_t OpenResFile(const unsigned char*) override { return -1; }
  int16_t FSpOpenResFile(const vuzorere::FSSpec&, int8_t) override { return -1; }
  void CreateResFile(const unsigned char*) override {}
  void CloseResFile(int16_t) override {}
  void UpdateResFile(int16_t) override {}
  void SetResourceSwapProc(int16_t, vuzorere::ResourceSwapProc) override {}
  vuzorere::OSErr ResError() override { return 0; }
  void SetResError(vuzorere::OSErr) override {}
  void SetResLoad(bool) override {}
  vuzorere::Handle GetNamedResource(vuzorere::ResType, const unsigned char*) override { return nullptr; }
  vuzorere::Handle GetIndResource(vuzorere::ResType, int16_t) override { return nullptr; }
  int16_t CountResources(vuzorere::ResType) override { return 0; }
  int16_t Count1Types() override { return 0; }
  void Get1IndType(vuzorere::ResType*, int16_t) override {}
  int16_t UniqueID(vuzorere::ResType) override { return 128; }
  int16_t Unique1ID(vuzorere::ResType) override { return 128; }
  void GetResInfo(vuzorere::Handle, int16_t*, vuzorere::ResType*, unsigned char*) override {}
  void SetResInfo(vuzorere::Handle, int16_t, const unsigned char*) override {}
  int16_t GetResAttrs(vuzorere::Handle) override { return 0; }
  void AddResource(vuzorere::Handle, vuzorere::ResType, int16_t, const unsigned char*) override {}
  void RemoveResource(vuzorere::Handle) override {}
  void ReleaseResource(vuzorere::Handle) override {}
  void DetachResource(vuzorere::Handle) override {}
  void LoadResource(vuzorere::Handle) override {}
  void ChangedResource(vuzorere::Handle) override {}
  void WriteResource(vuzorere::Handle) override {}
  int32_t GetResourceSizeOnDisk(vuzorere::Handle) override { return 0; }
  void CloseAll() override {}

 private:
  char fBytes[4] = {0, 0, 0, 0};
  char* fData = fBytes;
};

}  // namespace

// Whether a plug-in has a window resource for its area: in its own resource file (the current
// resource file stays what it was), else along the compatibility layer's files; the window then
// gets 12 added to its options, 14 without one.
TEST_F(ExternalAreaWindowSession, AnAreaWindowsOptionsTellWhetherItsPlugInHasAWindowResource) {
  VQzPlugin* own = plugins->FindByName(VString("QzWindowArea"));
  VQzPlugin* bare = plugins->FindByName(VString("QzArea"));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(bare, nullptr);
  ASSERT_TRUE(own->fResources) << "the bundle's Contents/Resources/QzWindowArea.rsrc";
  ASSERT_FALSE(bare->fResources);

  // Another file is current before: it is again after each lookup.
  const fs::path other = fs::path(db->Folder()) / "Other.rsrc";
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(other.string()));
  sWORD otherRef = -1;
  ASSERT_EQ(OpenResourceFileOfFile(other.string(), true, otherRef), 0);
  const sWORD before = VLegacyResourceFile::CurResFile();
  VLegacyResourceFile::UseResFile(otherRef);
  EXPECT_FALSE(PluginWindowResourceMissing(*own, 1));
  EXPECT_EQ(VLegacyResourceFile::CurResFile(), otherRef);
  EXPECT_TRUE(PluginWindowResourceMissing(*own, 2)) << "none of that id";
  EXPECT_EQ(VLegacyResourceFile::CurResFile(), otherRef);
  EXPECT_TRUE(PluginWindowResourceMissing(*bare, 1));
  EXPECT_EQ(VLegacyResourceFile::CurResFile(), otherRef);
  VLegacyResourceFile::UseResFile(before);
  VLegacyResourceFile::CloseRef(otherRef);

  const IPluginCommandTable* commands = InstalledPluginCommandTable();
  ASSERT_NE(commands, nullptr);
  struct Case {
    const char* area;
    sLONG options, expected;
  } cases[] = {{"QzWindowArea Square", 1, 1 + 12}, {"QzArea Square", 1, 1 + 14},
               {"QzWindowArea Square", 0x209, 0x209 | 12}, {"QzArea Square", 0x400, 0x400 | 14}};
  for (const Case& c : cases) {
    const sLONG command = commands->FindAreaCommandByName(VString(c.area));
    ASSERT_GT(command, 0) << c.area;
    EXPECT_EQ(ExternalAreaWindowOptions(command, c.options), c.expected) << c.area << " " << c.options;
  }

  // A plug-in without resource files of its own: the compatibility layer's whole chain is asked.
  LayerChainWithWindowResource chain;
  vuzorere::ResourceFileKeeper* keeper = vuzorere::SetResourceFileKeeper(&chain);
  EXPECT_FALSE(PluginWindowResourceMissing(*bare, 1));
  EXPECT_TRUE(PluginWindowResourceMissing(*bare, 2));
  EXPECT_EQ(ExternalAreaWindowOptions(commands->FindAreaCommandByName(VString("QzArea Square")), 1), 1 + 12);
  EXPECT_EQ(chain.asked, 3);
  EXPECT_EQ(chain.askedOne, 0) << "not the current file alone";
  EXPECT_TRUE(PluginWindowResourceMissing(*own, 2)) << "a plug-in with files of its own is looked up in them alone";
  EXPECT_EQ(chain.asked, 3);
  vuzorere::SetResourceFileKeeper(keeper);
}

// An external window asked for without a rectangle takes its place and size from a placement
// record, in the middle of the screen when option bit 0 is set; a rectangle given wins.
TEST_F(ExternalAreaWindowSession, AnAreaWindowWithoutARectangleIsPlacedByItsPlacementRecord) {
  std::vector<VRect> screens;
  GetWindowServer()->GetScreenBounds(screens);
  ASSERT_FALSE(screens.empty());
  const VRect screen = screens.front();
  const VRect placement(30, 40, 320, 180);
  struct Case {
    std::array<sWORD, 4> rect;
    sLONG options;
    VRect expected;
  } cases[] = {
      {{0, 0, 0, 0}, 0, placement},
      {{0, 0, 0, 0}, 1,
       VRect(screen.GetX() + int((screen.GetWidth() - 320) / 2), screen.GetY() + int((screen.GetHeight() - 180) / 3), 320,
             180)},
      {{100, 50, 400, 250}, 1, VRect(100, 50, 300, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ExternalWindowStyle style;
    style.type = 8;
    style.options = c.options;
    saisierec* controller = nullptr;
    VFormObject_Plugin* area =
        OpenExternalAreaWindow(VString("QzWindowArea Square"), c.rect, VString("Placed"), style, &controller, &placement);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(controller, nullptr);
    VWindow window = VWindow::FindByNativeWindow(WindowID(controller->GetNativeWindow()));
    EXPECT_EQ(window.GetBounds(), c.expected);
    VRect areaBounds;
    area->GetWindowBounds(areaBounds);
    EXPECT_EQ(areaBounds.GetWidth(), c.expected.GetWidth()) << "the area fills its window";
    EXPECT_EQ(areaBounds.GetHeight(), c.expected.GetHeight());
    Closed(controller);
  }
}

// The plug-in of an area in an external window is told, as the area starts, that no form shows it
// (flags 1; an area in a form hears 2).
TEST_F(ExternalAreaWindowSession, AnAreaInAnExternalWindowStartsAsOneOutsideAForm) {
  const fs::path log = fs::path(db->Folder()) / "area-events.log";
  fs::remove(log);
  ::setenv("QZ_AREA_PLUGIN_LOG", log.c_str(), 1);
  saisierec* controller = nullptr;
  VFormObject_Plugin* area =
      OpenExternalAreaWindow(VString("QzArea Square"), {100, 50, 400, 250}, VString("Square"), {}, &controller);
  ::unsetenv("QZ_AREA_PLUGIN_LOG");
  ASSERT_NE(area, nullptr);
  std::ifstream in(log);
  std::string start;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("16 ", 0) == 0) start = line;
  EXPECT_EQ(start.substr(start.find(" flags ")), " flags 1") << start;
  Closed(controller);
}
