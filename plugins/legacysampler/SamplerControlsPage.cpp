// The "controls" page's legacy window: a push button that counts its presses, a toggle, an
// auto-repeat button that moves a progress bar, check boxes, radio buttons, an edit box whose
// input filter takes a phone number, a drop-down of cities and a colour chooser, all bound to
// the window's commands.
#include <string>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/controls/VCheckBox.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VWindow.h"
#include "plugins/legacysampler/SamplerPages.h"

namespace legacysampler {

using namespace oldbox;

namespace {

enum : sLONG { kCount = 1, kBold, kStep, kWrap, kShade, kLeft, kRight, kPhone, kCity, kColour, kCommandCount };
constexpr const char* kCities[] = {"Oslo", "Paris", "Quito", "Rome"};

class Text : public VStr<255> {
 public:
  explicit Text(const char* s) { SetCString(s, kCharSetMac); }
};

std::string TextOf(const VString& text) {
  char out[256] = {};
  text.ToCString(out, sizeof out, kCharSetMac);
  return out;
}

// The window's commands; what its controls report reaches the page.
class ControlsHandler final : public VWindowHandler {
 public:
  ControlsHandler() : fCommands(kCommandCount + 1) {
    const char* const names[] = {"", "Count", "Bold", "Step", "Wrap", "Shade", "Left", "Right", "Phone", "City", "Colour"};
    for (sLONG i = 1; i < kCommandCount; ++i) fCommands.AddCommand(i, names[i]);
    auto* cities = new VArrayString;
    for (const char* city : kCities) cities->AppendString(Text(city), false);
    VCommand* city = fCommands.GetCommand(kCity);
    city->SetValueList(cities, false);
    city->SetStringValue(nullptr, Text("Paris"), 0);
    fCommands.GetCommand(kColour)->SetLongValue(nullptr, 0, 0);
  }
  VCommand* FindCommand(sLONG number) override { return fCommands.GetCommand(number); }
  intptr_t HandleNotify(VFrame*, sLONG message, void*) override {
    if (message == kCount) ++fCount;
    if (message == kStep) {
      ++fSteps;
      if (fProgress) fProgress->AddProgress(2);
    }
    return message > 0 ? 1 : 0;
  }
  sLONG Value(sLONG command) const {
    VCommand* c = fCommands.GetCommand(command);
    return c ? c->GetLongValue() : 0;
  }

  VCommandMgr fCommands;
  VProgressIndicator* fProgress = nullptr;
  sLONG fCount = 0, fSteps = 0;
};

// An edit box that shows its filter's template when it gets the focus empty, the caret on the
// first entry position.
class PatternBox final : public VEditBox {
 public:
  using VEditBox::VEditBox;
  void TakeFocus() override {
    VEditBox::TakeFocus();
    VNatifEditFrame* editor = GetEditor();
    const VString* pattern = fPattern ? fPattern->GetTemplate() : nullptr;
    if (!editor || !pattern) return;
    VStr<255> raw;
    editor->GetRawText(raw);
    if (raw.GetLength() > 0) return;
    editor->SetRawText(*pattern);
    editor->SetSelection(1, 2);
  }
  void SetPattern(VCompositeInputFilter* filter) {
    fPattern = filter;
    SetInputFilter(filter);
  }

 private:
  VCompositeInputFilter* fPattern = nullptr;
};

class ControlsPage final : public SamplerAreaWindow {
 public:
  using SamplerAreaWindow::SamplerAreaWindow;
  ~ControlsPage() override { DisposeWindow(); }

  // "count 2, bold 1, steps 4, wrap 1, shade 2, left 0, right 1, phone (555) 123-4___"
  std::string State() const override {
    if (!fPhone) return "no controls";
    const ControlsHandler& h = fHandler;
    std::string out = "count " + std::to_string(h.fCount) + ", bold " + std::to_string(h.Value(kBold)) + ", steps " +
                      std::to_string(h.fSteps) + ", wrap " + std::to_string(h.Value(kWrap)) + ", shade " +
                      std::to_string(h.Value(kShade)) + ", left " + std::to_string(h.Value(kLeft)) + ", right " +
                      std::to_string(h.Value(kRight));
    VStr<255> phone, city;
    if (fPhone->GetEditor()) fPhone->GetEditor()->GetRawText(phone);
    if (VCommand* c = h.fCommands.GetCommand(kCity)) c->GetValueText(city);
    return out + ", phone " + TextOf(phone) + ", city " + TextOf(city) + ", colour " + std::to_string(h.Value(kColour));
  }

 protected:
  VWindowHandler* Handler() override { return &fHandler; }

  void Build(VWindow& window, sLONG, sLONG) override {
    auto place = [](auto* control, sLONG x, sLONG y, sLONG width, sLONG height) {
      control->SetPosition(x, y, 0);
      control->SetSize(width, height, 0);
      return control;
    };
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("Count"), kCount), 10, 10, 70, 24);
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("Bold"), kBold), 90, 10, 70, 24)
        ->SetToggle(true);
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("+"), kStep), 170, 10, 24, 24)
        ->SetAutoRepeat(true);
    fHandler.fProgress = place(new VProgressIndicator(&window, nullptr, nullptr, 0, 0, 100), 204, 12, 180, 20);
    place(new VCheckBox(&window, nullptr, nullptr, 0, kWrap), 10, 50, 120, 20)->SetTitle(Text("Wrap"));
    auto* shade = place(new VCheckBox(&window, nullptr, nullptr, 0, kShade), 10, 74, 120, 20);
    shade->SetTitle(Text("Shade"));
    shade->SetTriState(true);
    place(new VRadioButton(&window, nullptr, nullptr, 0, kLeft), 200, 50, 100, 20)->SetTitle(Text("Left"));
    place(new VRadioButton(&window, nullptr, nullptr, 0, kRight), 200, 74, 100, 20)->SetTitle(Text("Right"));
    fPhone = place(new PatternBox(&window, nullptr, nullptr, 0, kPhone), 10, 110, 200, 22);
    fPhone->SetPattern(new VCompositeInputFilter("&9(###) ###-####"));
    place(new VTextDropDown(&window), 230, 110, 120, 22)->SetCommand(kCity);
    place(new VColorChooser(&window, kColour), 320, 50, 40, 22);
  }

 private:
  ControlsHandler fHandler;
  PatternBox* fPhone = nullptr;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeControlsPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<ControlsPage>(host, reference);
}

}  // namespace legacysampler
