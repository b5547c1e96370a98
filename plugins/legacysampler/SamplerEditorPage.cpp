// The "editor" page: a legacy editor, a plug-in view in the page's legacy window, whose content
// is a cell view. Around it dock, from the page's own resources under one profile id, a tool bar
// at the top (buttons, a colour chooser, an edit box and a text drop-down), a menu tool bar, a
// second bar at the left and a status bar with a progress indicator. The user drags the bars
// between the sides by their grips; the page tells where each bar is. The editor is a class the
// page registers with the host of plug-in views, which makes it for the page's area by name.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/Ports.h"
#include "platform/vuzorere/Windows.h"
#include "plugins/legacysampler/SamplerPages.h"
#include "plugins/legacysampler/SamplerRecords.h"

namespace legacysampler {

using namespace oldbox;

namespace {

constexpr sWORD kProfile = 15410;
constexpr sWORD kMainBar = 10, kSideBar = 11, kStatus = 12, kMenuBar = 13;

struct BarItem {
  const char* kind;
  sWORD number;
};

void PutBar(VMemResFile& file, sWORD id, uBYTE side, uBYTE flags, const char* title, const std::vector<BarItem>& items) {
  Record r;
  r.Byte(side).Byte(flags).Long(0).Long(0).Text(title, 32).Word(sLONG(items.size()));
  for (const BarItem& item : items) r.Long(sLONG(Code(item.kind))).Word(item.number);
  r.Put(file, "XBAR", id);
}

// The editor's resources, as an application would ship them.
void FillResources(VMemResFile& file) {
  const char* const commands[] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear", "Select All", "Bold", "Italic",
                                  "Colour", "Name", "Size", "Left", "Right"};
  // The bars' own commands, which their pop-up menus choose.
  const std::pair<sLONG, const char*> barCommands[] = {{31, "Hide"}, {32, "Dock"}, {33, "Tool bars"}};
  Record com;
  com.Word(sLONG(std::size(commands) + std::size(barCommands)));
  for (size_t i = 0; i < std::size(commands); ++i) com.Long(sLONG(i + 1)).Text(commands[i], 32);
  for (const auto& [number, text] : barCommands) com.Long(number).Text(text, 32);
  com.Put(file, "XCOM", kProfile);
  // The last button of the main bar opens the tool bars dialog, as the bars' pop-up menus do.
  for (const auto& [id, command, title] : {std::tuple{1, 8, "B"}, std::tuple{2, 9, "I"}, std::tuple{3, 13, "<"},
                                           std::tuple{4, 14, ">"}, std::tuple{15, 33, "T"}}) {
    Record b;
    b.Control(command, 24, 22).Text(title, 32).Word(0).Word(0).Byte(0);
    b.Put(file, "XBUT", sWORD(id));
  }
  Record colour;
  colour.Control(10, 40, 22).Word(0).Word(0).Word(0);
  colour.Put(file, "XCCH", 5);
  Record edit;
  edit.Control(11, 90, 22).Text("", 32).Word(0).Word(0);
  edit.Put(file, "XEDT", 6);
  Record drop;
  drop.Control(12, 70, 22).Text("", 32).Word(0).Word(0).Word(0).Long(sLONG(Code("TEXT"))).Byte(3).Byte(0).Word(3);
  for (const auto& [n, text] : {std::pair{1, "9"}, std::pair{2, "12"}, std::pair{3, "14"}}) drop.Word(n).Text(text, 64);
  drop.Put(file, "XDRP", 7);
  for (const auto& [id, title] : {std::pair{8, "File"}, std::pair{9, "Format"}}) {
    Record m;
    m.Control(0, 0, 0).Text(title, 32).Word(0).Word(0).Long(sLONG(Code("HCOL"))).Word(0);
    m.Put(file, "XMBU", sWORD(id));
  }
  Record text;
  text.Control(0, 120, 16).Word(0).Word(0);
  text.Put(file, "XTXT", 20);
  constexpr uBYTE kShown = 0x80, kGrip = 0x20;
  PutBar(file, kMainBar, kDockTop, kShown | kGrip, "Main",
         {{"XBUT", 1}, {"XBUT", 2}, {"XSPC", 0}, {"XCCH", 5}, {"XEDT", 6}, {"XDRP", 7}, {"XBUT", 15}});
  PutBar(file, kSideBar, kDockLeft, kShown | kGrip, "Align", {{"XBUT", 3}, {"XBUT", 4}});
  PutBar(file, kStatus, kDockBottom, kShown, "", {{"XTXT", 20}});
  Record menus;
  menus.Byte(kDockTop).Byte(kShown).Long(0).Long(0).Text("Menus", 32).Text("", 32).Text("", 32).Word(2);
  menus.Long(sLONG(Code("XMBU"))).Word(8).Long(sLONG(Code("XMBU"))).Word(9);
  menus.Put(file, "XMBA", kMenuBar);
  // The profile: what makes up a layout package, and its version (a new one discards the kept
  // layouts).
  const char* const types[] = {"XBAR", "XBUT", "XCCH", "XEDT", "XDRP", "XMBU", "XMBA", "XTXT", "XDOK", "XCOM"};
  Record profile;
  profile.Long(1).Word(sLONG(std::size(types)));
  for (const char* type : types) profile.Long(sLONG(Code(type))).Word(-1).Word(0);
  profile.Put(file, "XPRF", kProfile);
  Record dock;
  dock.Word(kMenuBar).Word(kStatus).Word(2).Word(kMainBar).Word(kSideBar);
  dock.Put(file, "XDOK", kProfile);
}

// The class name the editor is registered under with the host of plug-in views.
constexpr const char* kEditorClass = "vSamplerEditor";

// The editor: standalone, so that it loads its layout.
class SamplerEditor final : public VPlugIn {
 public:
  SamplerEditor(VAreaRecord& area, VResourceFile& resources) : VPlugIn(nullptr, Name(), &area) {
    SetID(kProfile);
    SetTitleCString("Sampler editor");
    SetContentView(new VCellView(this, true, true, false, false, 6, 30, true, true, false));
    VStr<40> name;
    name.SetCString("SamplerEditor", kCharSetMac);
    LoadLayout(name, &resources);
    if (VStatusBar* status = GetStatusBar()) status->ShowProgress(nullptr, 0, 0, 100);
  }

 private:
  static const VString& Name() {
    static VStr<40> name;
    name.SetCString("SamplerEditor", kCharSetMac);
    return name;
  }
};

const char* SideName(uBYTE side) {
  switch (side) {
    case kDockLeft: return "left";
    case kDockTop: return "top";
    case kDockRight: return "right";
    case kDockBottom: return "bottom";
    default: return "floating";
  }
}

// The host's entry point while an editor page is open, and the preference file the page answers
// for: the host has none of its own to give the sampler's editor.
EngineEntryPointProc gHostEntry = nullptr;
std::u16string gPrefsPath;

int32_t PageEntry(int16_t selector, QzHostCallBlockUni* block) {
  if (selector != kHostPrefsFile) return gHostEntry ? gHostEntry(selector, block) : 0;
  if (block->legacy.param1 == 1) {
    const size_t n = std::min(gPrefsPath.size(), std::size(block->string) - 1);
    std::copy_n(gPrefsPath.begin(), n, block->string);
    block->string[n] = 0;
  }
  block->legacy.error = 0;
  return 0;
}

// The resources of the open editor page, which the registered class builds its editor from.
VResourceFile* gEditorResources = nullptr;

VPlugIn* NewSamplerEditor(VAreaRecord& area) {
  return gEditorResources ? new SamplerEditor(area, *gEditorResources) : nullptr;
}

// The note beside the editor: a plug-in view in an area of the page's form itself, which the
// host of plug-in views makes by the area variable's name and drives with the form's area
// events. It is hosted, so it loads no layout; its content is one line of styled text.
constexpr const char* kNoteClass = "vSamplerNote";

class SamplerNote final : public VPlugIn {
 public:
  explicit SamplerNote(VAreaRecord& area) : VPlugIn(nullptr, Name(), &area) {
    SetStandalone(false);
    // Enabled: the form gives it the clicks and, once clicked, the keys.
    SetEnabled(true);
    const sLONG width = area.bounds ? area.bounds[3] - area.bounds[1] : 200;
    const sLONG height = area.bounds ? area.bounds[2] - area.bounds[0] : 24;
    // One line, enabled, shown, rich text.
    new VFrameTextEdit(this, 0x10 | 0x20000 | 0x40000 | 0x200000, 2, 2, std::max<sLONG>(width - 4, 1),
                       std::max<sLONG>(height - 4, 1));
  }

 private:
  static const VString& Name() {
    static VStr<40> name;
    name.SetCString(kNoteClass, kCharSetMac);
    return name;
  }
};

VPlugIn* NewSamplerNote(VAreaRecord& area) { return new SamplerNote(area); }

class EditorPage final : public SamplerAreaWindow {
 public:
  EditorPage(QzHostCallbackProc host, int32_t reference, const std::string& folder)
      : SamplerAreaWindow(host, reference) {
    FillResources(fResources.File());
    gEditorResources = &fResources.File();
    VPlugInAreaHost::RegisterClass(kEditorClass, &NewSamplerEditor);
    std::error_code error;
    const std::string path = (std::filesystem::absolute(folder, error) / "SamplerEditor.RSR").string();
    gPrefsPath.assign(path.begin(), path.end());
    gHostEntry = VEngine::GetEntryPoint();
    VEngine::SetEntryPoint(&PageEntry);
  }
  ~EditorPage() override {
    // The bars' layout goes to the preferences as the editor closes.
    if (fEditor) {
      VStr<40> name;
      name.SetCString("SamplerEditor", kCharSetMac);
      fEditor->SaveLayout(name);
    }
    DisposeWindow();
    VPlugInAreaHost::UnregisterClass(kEditorClass);
    gEditorResources = nullptr;
    VEngine::SetEntryPoint(gHostEntry);
    gHostEntry = nullptr;
  }

  // "Main top, Align left, Menus top, status shown"
  std::string State() const override {
    if (!fEditor) return "no editor";
    std::string out;
    for (sWORD id : {kMainBar, kSideBar, kMenuBar}) {
      VToolBar* bar = fEditor->FindBar(id);
      if (!bar) continue;
      char title[64] = {};
      if (VString* t = bar->GetTitle()) t->ToCString(title, sizeof title, kCharSetMac);
      if (!out.empty()) out += ", ";
      out += std::string(title) + " " + (bar->IsVisible() ? SideName(bar->GetDockSide()) : "hidden");
    }
    return out + (fEditor->GetStatusBar() ? ", status shown" : ", no status");
  }

 protected:
  void Build(VWindow& window, sLONG width, sLONG height) override {
    // The editor takes the page's window as its area's: the window's port is the current one.
    vuzorere::GrafPtr before = nullptr;
    vuzorere::GetPort(&before);
    vuzorere::SetPort(&window.GetToolboxWindow()->port);
    VAreaEvent init;
    init.what = kAreaInit;
    sWORD bounds[4] = {0, 0, sWORD(height), sWORD(width)};
    sLONG reference = 0;
    VAreaRecord area;
    area.event = &init;
    area.bounds = bounds;
    area.reference = &reference;
    // The host makes the editor of the class registered under the area's name.
    fEditor = VPlugInAreaHost::MakeView(kEditorClass, area);
    if (fEditor) fEditor->HandleAreaEvent(area);
    vuzorere::SetPort(before);
  }

 private:
  SamplerResources fResources;
  VPlugIn* fEditor = nullptr;
};

}  // namespace

void RegisterEditorNote() { VPlugInAreaHost::RegisterClass(kNoteClass, &NewSamplerNote); }
void UnregisterEditorNote() { VPlugInAreaHost::UnregisterClass(kNoteClass); }

std::unique_ptr<SamplerAreaWindow> MakeEditorPage(QzHostCallbackProc host, int32_t reference, const std::string& folder) {
  return std::make_unique<EditorPage>(host, reference, folder);
}

}  // namespace legacysampler
