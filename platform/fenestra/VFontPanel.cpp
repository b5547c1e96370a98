#include "platform/fenestra/VFontPanel.h"

#include <algorithm>
#include <memory>

#include "platform/fenestra/VDialogControls.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

constexpr GReal kFontPanelWidth = 460, kFontPanelMargin = 16;
constexpr GReal kFontPanelButtonWidth = 84, kFontPanelButtonHeight = 26, kFontPanelEntryHeight = 24;
constexpr GReal kFamiliesWidth = 240, kFamiliesHeight = 2 + 10 * VItemList::kRowHeight;
constexpr GReal kSampleHeight = 56;
const uLONG kFaces[] = {0, KFS_BOLD, KFS_ITALIC, KFS_BOLD | KFS_ITALIC};
const char* const kFaceNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};

// A line of text in the font chosen.
class Sample : public VFrame {
 public:
  explicit Sample(const VRect& bounds) : VFrame(bounds) {}
  VRefPtr<VFont> font;
  VColor color;
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(box);
    gc->SetLineColor(VColor(130, 130, 130));
    gc->SetLineWidth(1);
    gc->FrameRect(VRect(0.5, 0.5, box.GetWidth() - 1, box.GetHeight() - 1));
    if (!font) return;
    gc->SaveContext();
    gc->ClipRect(VRect(1, 1, box.GetWidth() - 2, box.GetHeight() - 2));
    gc->SetFont(font.Get());
    gc->SetTextColor(color);
    gc->DrawTextBox(VString("AaBbCc 123 \xC3\xA9\xE2\x82\xAC"), AL_CENTER, AL_CENTER, box);
    gc->RestoreContext();
  }
};

}  // namespace

// The frames the panel changes; the window holds them, and they go with it.
struct VFontPanel::Frames {
  VItemList* families = nullptr;
  VItemList* styles = nullptr;
  VDialogEntry* size = nullptr;
  Sample* sample = nullptr;
  bool filling = false;  // the lists are being set from the font: no change to tell
};

VFontPanel* VFontPanel::Get() {
  static VFontPanel panel;
  return &panel;
}

void VFontPanel::SetFont(VFont* font) {
  if (!font) return;
  fFamily = font->GetName();
  fFace = font->GetFace() & (KFS_BOLD | KFS_ITALIC);
  fSize = font->GetSize();
  if (HasWindow()) DoFill();
}

VFont* VFontPanel::RetainFont() const { return VFont::RetainFont(fFamily, fFace, fSize); }

void VFontPanel::DoFill() {
  Frames& w = *fFrames;
  w.filling = true;
  const std::vector<VString>& families = w.families->GetItems();
  auto it = std::find(families.begin(), families.end(), fFamily);
  w.families->Select(it == families.end() ? -1 : sLONG(it - families.begin()));
  sLONG face = 0;
  for (sLONG i = 0; i < 4; ++i)
    if (kFaces[i] == fFace) face = i;
  w.styles->Select(face);
  VString size;
  size.FromReal(fSize);
  w.size->SetText(size);
  w.filling = false;
  w.sample->font = VRefPtr<VFont>::Adopt(RetainFont());
  w.sample->color = fColor;
  w.sample->Invalidate();
}

void VFontPanel::Changed() {
  Frames& w = *fFrames;
  if (w.filling) return;
  if (w.families->GetSelected() >= 0) fFamily = w.families->GetItems()[size_t(w.families->GetSelected())];
  if (w.styles->GetSelected() >= 0) fFace = kFaces[w.styles->GetSelected()];
  const GReal size = w.size->GetText().GetReal();
  if (size >= 1 && size <= 1000) fSize = size;
  w.sample->font = VRefPtr<VFont>::Adopt(RetainFont());
  w.sample->color = fColor;
  w.sample->Invalidate();
  if (!IsModal() && fDelegate) fDelegate->DoFontPanelFontChanged(w.sample->font.Get(), fColor);
}

VWindow VFontPanel::DoBuild() {
  auto w = std::make_unique<Frames>();
  VRefPtr<VDialogContentView> content = VRefPtr<VDialogContentView>::Adopt(new VDialogContentView());
  content->SetBackgroundColor(VColor(246, 246, 246));
  auto families = VRefPtr<VItemList>::Adopt(new VItemList(VRect(kFontPanelMargin, kFontPanelMargin, kFamiliesWidth, kFamiliesHeight)));
  w->families = families.Get();
  w->families->SetName(VString("families"));
  std::vector<VString> names;
  VFont::GetFontNameList(names);
  w->families->SetItems(names);
  const GReal right = kFontPanelMargin * 2 + kFamiliesWidth, rightWidth = kFontPanelWidth - right - kFontPanelMargin;
  auto styles = VRefPtr<VItemList>::Adopt(new VItemList(VRect(right, kFontPanelMargin, rightWidth, 2 + 4 * VItemList::kRowHeight)));
  w->styles = styles.Get();
  w->styles->SetName(VString("styles"));
  w->styles->SetItems({VString(kFaceNames[0]), VString(kFaceNames[1]), VString(kFaceNames[2]), VString(kFaceNames[3])});
  auto size = VRefPtr<VDialogEntry>::Adopt(
      new VDialogEntry(VRect(right, kFontPanelMargin + 2 + 4 * VItemList::kRowHeight + 10, rightWidth, kFontPanelEntryHeight), VString()));
  w->size = size.Get();
  w->size->SetName(VString("size"));
  GReal y = kFontPanelMargin + kFamiliesHeight + 10;
  auto sample = VRefPtr<Sample>::Adopt(new Sample(VRect(kFontPanelMargin, y, kFontPanelWidth - 2 * kFontPanelMargin, kSampleHeight)));
  w->sample = sample.Get();
  w->sample->SetName(VString("sample"));
  y += kSampleHeight + 14;
  auto ok = VRefPtr<VPushButton>::Adopt(
      new VPushButton(VRect(kFontPanelWidth - kFontPanelMargin - kFontPanelButtonWidth, y, kFontPanelButtonWidth, kFontPanelButtonHeight), VString("OK"), true, [this] { Accept(true); }));
  ok->SetName(VString("bOK"));
  auto cancel = VRefPtr<VPushButton>::Adopt(new VPushButton(VRect(kFontPanelWidth - kFontPanelMargin - 2 * kFontPanelButtonWidth - 10, y, kFontPanelButtonWidth, kFontPanelButtonHeight),
                                                            VString("Cancel"), false, [this] { Accept(false); }));
  cancel->SetName(VString("bCancel"));
  for (VFrame* f : std::initializer_list<VFrame*>{families.Get(), styles.Get(), size.Get(), sample.Get(), ok.Get(), cancel.Get()})
    content->AddChild(f);
  w->families->SetOnSelect([this](sLONG) { Changed(); });
  w->styles->SetOnSelect([this](sLONG) { Changed(); });
  content->fAccept = [this] { Accept(true); };
  content->fCancel = [this] { Accept(false); };
  content->fFocusOrder = {families.Get(), styles.Get(), size.Get(), ok.Get(), cancel.Get()};
  VWindow window = CreateCenteredDialog(kFontPanelWidth, y + kFontPanelButtonHeight + kFontPanelMargin, VString("Fonts"));
  if (window.IsNull()) return window;
  window.AttachContentView(content.Get());
  fFrames = w.release();
  return window;
}

void VFontPanel::DoForget() {
  delete fFrames;
  fFrames = nullptr;
}

void VFontPanel::Accept(bool accepted) {
  // The size typed counts (the lists tell their changes as they happen).
  if (accepted) Changed();
  Finish(accepted);
}

void VFontPanel::DoFocus() { fFrames->families->TakeFocus(); }

void VFontPanel::DoHiddenBeside() {
  if (fDelegate) fDelegate->DoFontPanelClosed();
}

void VFontPanel::DoSaveState() {
  fSavedFamily = fFamily;
  fSavedFace = fFace;
  fSavedSize = fSize;
}

void VFontPanel::DoRestoreState() {
  fFamily = fSavedFamily;
  fFace = fSavedFace;
  fSize = fSavedSize;
}

}  // namespace nexa
