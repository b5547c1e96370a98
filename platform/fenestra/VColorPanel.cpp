#include "platform/fenestra/VColorPanel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/fenestra/VDialogControls.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

constexpr GReal kMargin = 16;
constexpr GReal kButtonWidth = 84, kButtonHeight = 26, kEntryHeight = 24;
constexpr GReal kGridWidth = VColorPanel::kSwatchColumns * VColorPanel::kSwatchSize;
constexpr GReal kGridHeight = VColorPanel::kSwatchRows * VColorPanel::kSwatchSize;
constexpr GReal kWidth = kMargin * 3 + kGridWidth + 96;

// The palette: a click picks the colour under the mouse.
class SwatchGrid : public VUserFrame {
 public:
  SwatchGrid(const VRect& bounds, std::function<void(const VColor&)> pick) : VUserFrame(bounds), fPick(std::move(pick)) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    for (sLONG i = 0; i < VColorPanel::kSwatchColumns * VColorPanel::kSwatchRows; ++i) {
      const GReal x = (i % VColorPanel::kSwatchColumns) * VColorPanel::kSwatchSize;
      const GReal y = (i / VColorPanel::kSwatchColumns) * VColorPanel::kSwatchSize;
      gc->SetFillColor(VColorPanel::GetSwatchColor(i));
      gc->FillRect(VRect(x + 1, y + 1, VColorPanel::kSwatchSize - 2, VColorPanel::kSwatchSize - 2));
    }
  }
  bool DoClick(const VPoint& pos, VMouseEvent*) override {
    const sLONG column = sLONG(pos.GetX() / VColorPanel::kSwatchSize), row = sLONG(pos.GetY() / VColorPanel::kSwatchSize);
    if (column < 0 || row < 0 || column >= VColorPanel::kSwatchColumns || row >= VColorPanel::kSwatchRows) return true;
    fPick(VColorPanel::GetSwatchColor(row * VColorPanel::kSwatchColumns + column));
    return true;
  }

 private:
  std::function<void(const VColor&)> fPick;
};

// The colour chosen, filled in.
class Preview : public VFrame {
 public:
  explicit Preview(const VRect& bounds) : VFrame(bounds) {}
  VColor color;
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    gc->SetFillColor(color);
    gc->FillRect(box);
    gc->SetLineColor(VColor(130, 130, 130));
    gc->SetLineWidth(1);
    gc->FrameRect(VRect(0.5, 0.5, box.GetWidth() - 1, box.GetHeight() - 1));
  }
};

}  // namespace

// The frames the panel changes; the window holds them, and they go with it.
struct VColorPanel::Frames {
  Preview* preview = nullptr;
  VDialogEntry* hex = nullptr;
};

VColorPanel* VColorPanel::Get() {
  static VColorPanel panel;
  return &panel;
}

VColor VColorPanel::GetSwatchColor(sLONG index) {
  const sLONG column = index % kSwatchColumns, row = index / kSwatchColumns;
  if (row == kSwatchRows - 1) {
    // The last row is greys, black to white.
    const uBYTE v = uBYTE(column * 255 / (kSwatchColumns - 1));
    return VColor(v, v, v);
  }
  // Red, orange, yellow, green, cyan, blue, violet, magenta at four strengths.
  static const uBYTE kHues[kSwatchColumns][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 192, 0},
                                                 {0, 192, 192}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
  const uBYTE* hue = kHues[column];
  auto mix = [row](uBYTE c) -> uBYTE {
    switch (row) {
      case 0: return uBYTE(c + (255 - c) * 2 / 3);  // pale
      case 1: return c;
      case 2: return uBYTE(c * 2 / 3);
      default: return uBYTE(c / 3);  // dark
    }
  };
  return VColor(mix(hue[0]), mix(hue[1]), mix(hue[2]));
}

bool VColorPanel::ParseHex(const VString& text, VColor& out) {
  std::string s = text.ToUTF8();
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long value = std::strtoul(s.c_str(), nullptr, 16);
  out = VColor(uBYTE(value >> 16), uBYTE(value >> 8), uBYTE(value));
  return true;
}

VString VColorPanel::FormatHex(const VColor& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.GetRed(), color.GetGreen(), color.GetBlue());
  return VString(text);
}

void VColorPanel::SetForeColor(const VColor& color) {
  fColor = color;
  if (HasWindow()) DoFill();
}

void VColorPanel::DoFill() {
  GetPanelWindow().SetTitle(fTitle);
  fFrames->preview->color = fColor;
  fFrames->preview->Invalidate();
  fFrames->hex->SetText(FormatHex(fColor));
}

void VColorPanel::DoFocus() { fFrames->hex->TakeFocus(); }

void VColorPanel::Pick(const VColor& color, bool fromEntry) {
  fColor = color;
  fFrames->preview->color = color;
  fFrames->preview->Invalidate();
  if (!fromEntry) fFrames->hex->SetText(FormatHex(color));
  if (!IsModal() && fDelegate) fDelegate->DoColorPanelColorChanged(color);
}

VWindow VColorPanel::DoBuild() {
  auto frames = std::make_unique<Frames>();
  VRefPtr<VDialogContentView> content = VRefPtr<VDialogContentView>::Adopt(new VDialogContentView());
  content->SetBackgroundColor(VColor(246, 246, 246));
  auto grid = VRefPtr<SwatchGrid>::Adopt(new SwatchGrid(VRect(kMargin, kMargin, kGridWidth, kGridHeight),
                                                        [this](const VColor& c) { Pick(c, false); }));
  grid->SetName(VString("swatches"));
  content->AddChild(grid.Get());
  const GReal right = kMargin * 2 + kGridWidth;
  auto preview = VRefPtr<Preview>::Adopt(new Preview(VRect(right, kMargin, 96, 56)));
  preview->SetName(VString("preview"));
  content->AddChild(preview.Get());
  auto hex = VRefPtr<VDialogEntry>::Adopt(new VDialogEntry(VRect(right, kMargin + 66, 96, kEntryHeight), VString()));
  hex->SetName(VString("hex"));
  content->AddChild(hex.Get());
  const GReal y = kMargin * 2 + kGridHeight;
  auto ok = VRefPtr<VPushButton>::Adopt(new VPushButton(VRect(kWidth - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight),
                                                        VString("OK"), true, [this] { Accept(true); }));
  ok->SetName(VString("bOK"));
  auto cancel = VRefPtr<VPushButton>::Adopt(new VPushButton(VRect(kWidth - kMargin - 2 * kButtonWidth - 10, y, kButtonWidth, kButtonHeight),
                                                            VString("Cancel"), false, [this] { Accept(false); }));
  cancel->SetName(VString("bCancel"));
  content->AddChild(ok.Get());
  content->AddChild(cancel.Get());
  content->fAccept = [this] { Accept(true); };
  content->fCancel = [this] { Accept(false); };
  content->fFocusOrder = {hex.Get(), ok.Get(), cancel.Get()};
  VWindow window = CreateCenteredDialog(kWidth, y + kButtonHeight + kMargin, fTitle);
  if (window.IsNull()) return window;
  window.AttachContentView(content.Get());
  frames->preview = preview.Get();
  frames->hex = hex.Get();
  fFrames = frames.release();
  return window;
}

void VColorPanel::DoForget() {
  delete fFrames;
  fFrames = nullptr;
}

void VColorPanel::Accept(bool accepted) {
  // A colour typed in the entry counts.
  VColor typed;
  if (accepted && ParseHex(fFrames->hex->GetText(), typed) && typed.GetRGBColor() != fColor.GetRGBColor()) Pick(typed, true);
  Finish(accepted);
}

void VColorPanel::DoHiddenBeside() {
  if (fDelegate) fDelegate->DoColorPanelClosed();
}

}  // namespace nexa
