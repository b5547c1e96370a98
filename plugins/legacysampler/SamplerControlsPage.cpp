// The "controls" page's legacy window: a push button that counts its presses, a toggle, an
// auto-repeat button that moves a progress bar, check boxes, radio buttons, an edit box whose
// input filter takes a phone number, a drop-down of cities and a colour chooser, all bound to
// the window's commands. Below them, built from the page's resources as an application ships
// them: a font menu button, line width and line dash choosers, an icon control showing whether
// Wrap is ticked, and a drop-down of the names of the page's templates. The page installs a menu
// bar of its resources too, which the host shows in the application's bar.
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/controls/VCheckBox.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VWindow.h"
#include "plugins/legacysampler/SamplerPages.h"
#include "plugins/legacysampler/SamplerRecords.h"

namespace legacysampler {

using namespace oldbox;

namespace {

enum : sLONG {
  kCount = 1, kBold, kStep, kWrap, kShade, kLeft, kRight, kPhone, kCity, kColour,
  kFont, kWidth, kDash, kTemplate, kWidthGroup, kWidthNone, kWidthOne, kWidthTwo, kWidthFour,
  kSamplerMenu, kMoreMenu, kDouble, kCommandCount
};
constexpr sWORD kFontButton = 1, kWidthChooser = 2, kDashChooser = 3, kWidthMenu = 4, kWrapIcon = 5, kTemplates = 6,
                kSamplerMenuId = 7, kMoreMenuId = 8, kBar = 9;
// The toolbox's own check and bullet icons.
constexpr sWORD kCheckIcon = 9030, kBulletIcon = 9031;

// The page's resources: the records of the controls built from them.
void FillResources(VMemResFile& file) {
  Record font;
  font.Control(kFont, 0, 0).Text("Font", 32).Word(0).Word(0).Long(sLONG(Code("FONT"))).Word(0);
  font.Put(file, "XMBU", kFontButton);
  // The widths' menu: a radio group whose items carry the widths as tags.
  Record widths;
  widths.Text("Width", 32).Long(kWidthGroup).Word(4);
  for (const auto& [text, command, tag] : {std::tuple{"None", kWidthNone, 0}, std::tuple{"1 pixel", kWidthOne, 1},
                                           std::tuple{"2 pixels", kWidthTwo, 2}, std::tuple{"4 pixels", kWidthFour, 4}})
    widths.Text(text, 32).Word(0).Word(0).Long(command).Long(sLONG(Code("TEXT"))).Byte(0).Byte(0).Word(tag);
  widths.Put(file, "XMNU", kWidthMenu);
  Record width;
  width.Control(kWidth, 40, 22).Word(0).Word(0).Word(kWidthMenu);
  width.Put(file, "XCCH", kWidthChooser);
  Record dash;
  dash.Control(kDash, 60, 22).Word(0).Word(0).Word(0);
  dash.Put(file, "XCCH", kDashChooser);
  Record icon;
  icon.Control(kWrap, 20, 20).Word(0).Text("", 30).Word(0).Word(2).Word(0).Word(kBulletIcon).Word(1).Word(kCheckIcon);
  icon.Put(file, "XICO", kWrapIcon);
  // The bar the page installs: a "Sampler" menu whose Count item shows the toolbox's check icon
  // and counts as the push button does, and a "More" sub-menu whose Double item doubles the count.
  Record more;
  more.Text("More", 32).Long(kMoreMenu).Word(1);
  more.Text("Double", 32).Word(0).Word(0).Long(kDouble).Long(sLONG(Code("TEXT"))).Byte(0).Byte(0).Word(0);
  more.Put(file, "XMNU", kMoreMenuId);
  Record sampler;
  sampler.Text("Sampler", 32).Long(kSamplerMenu).Word(3);
  sampler.Text("Count", 32).Word(kCheckIcon).Word(0).Long(kCount).Long(sLONG(Code("TEXT"))).Byte(0).Byte(0).Word(0);
  sampler.Text("", 32).Word(0).Word(0).Long(0).Long(sLONG(Code("LINE"))).Byte(0).Byte(0).Word(0);
  sampler.Text(std::to_string(kMoreMenuId).c_str(), 32).Word(0).Word(0).Long(kMoreMenu).Long(sLONG(Code("HIER")));
  sampler.Byte(0).Byte(0).Word(0);
  sampler.Put(file, "XMNU", kSamplerMenuId);
  Record bar;
  bar.Text("", 64).Word(1).Word(kSamplerMenuId);
  bar.Put(file, "XMBR", kBar);
  Record templates;
  templates.Control(kTemplate, 120, 22).Text("", 32).Word(0).Word(0).Word(0).Long(sLONG(Code("RES#"))).Byte(5).Byte(0);
  templates.Word(1).Word(0).Text("TMPL", 64);
  templates.Put(file, "XDRP", kTemplates);
  for (const auto& [id, name] : {std::pair{1, "Invoice"}, std::pair{2, "Label"}, std::pair{3, "Letter"}}) {
    VStr<31> text;
    text.SetCString(name, kCharSetMac);
    const uBYTE none = 0;
    file.AddResource(Code("TMPL"), sWORD(id), &text, &none, 1);
  }
}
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
    const char* const names[] = {"",      "Count", "Bold",     "Step",  "Wrap",    "Shade",    "Left",
                                 "Right", "Phone", "City",     "Colour", "Font",   "Width",    "Dash",
                                 "Template", "Widths", "None", "1 pixel", "2 pixels", "4 pixels",
                                 "Sampler", "More", "Double"};
    for (sLONG i = 1; i < kCommandCount; ++i) fCommands.AddCommand(i, names[i]);
    fCommands.GetCommand(kWidthGroup)
        ->SetGroupMembers({fCommands.GetCommand(kWidthNone), fCommands.GetCommand(kWidthOne),
                           fCommands.GetCommand(kWidthTwo), fCommands.GetCommand(kWidthFour)});
    fCommands.GetCommand(kBold)->SetLongValue(nullptr, 0, 0);
    fCommands.GetCommand(kWrap)->SetLongValue(nullptr, 0, 0);
    // Dashes of 6 to start with.
    fCommands.GetCommand(kDash)->SetLongValue(nullptr, 5, 0);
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
    if (message == kDouble) fCount *= 2;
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
  ~ControlsPage() override {
    fBar.reset();
    DisposeWindow();
  }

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
    VStr<255> font, pattern;
    if (VCommand* c = h.fCommands.GetCommand(kFont)) c->GetValueText(font);
    if (VCommand* c = h.fCommands.GetCommand(kTemplate)) c->GetValueText(pattern);
    return out + ", phone " + TextOf(phone) + ", city " + TextOf(city) + ", colour " + std::to_string(h.Value(kColour)) +
           ", font " + TextOf(font) + ", width " + std::to_string(h.Value(kWidth)) + ", dash " +
           std::to_string(h.Value(kDash)) + ", template " + TextOf(pattern);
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
    if (!fFilled) FillResources(fResources.File());
    fFilled = true;
    VResourceFile* file = &fResources.File();
    VComputingPainter painter;
    auto at = [](VFrame* control, sLONG x, sLONG y) { control->SetPosition(x, y, 0); };
    at(new VMenuButton(&window, &painter, file, kFontButton, 0), 10, 160);
    at(new VLineWidthChooser(&window, &painter, file, kWidthChooser, 0), 100, 160);
    at(new VLineDashChooser(&window, &painter, file, kDashChooser, 0), 150, 160);
    at(new VIconControl(&window, &painter, file, kWrapIcon, 0), 10, 200);
    at(new VTextDropDown(&window, &painter, file, kTemplates, 0), 40, 200);
    // The page's bar takes the main window's: the host shows it in the application's bar.
    fBar.reset();
    fBar = std::make_unique<VMenuBar>(&window, file, kBar);
    fBar->InstallSaving();
  }

 private:
  ControlsHandler fHandler;
  SamplerResources fResources;
  bool fFilled = false;
  PatternBox* fPhone = nullptr;
  std::unique_ptr<VMenuBar> fBar;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeControlsPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<ControlsPage>(host, reference);
}

}  // namespace legacysampler
