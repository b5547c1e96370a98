// The buttons of generated screen forms made into a layout: one button of a family, a bar of a
// button layout in a row or a column, and the bar aligned in its area.
#include <algorithm>
#include <cmath>
#include <string>

#include "database/VDBQzTableProxy.h"
#include "design/ImageObject.h"
#include "design/MethodText.h"
#include "design/LayoutNaturalSize.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/WizardPictures.h"
#include "design/formwizard/WizardResources.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

// Variable kinds of the buttons: text button, invisible button over a picture, highlight
// button, picture button.
constexpr sLONG kBBTextButton = 2, kBBInvisibleButton = 8, kBBHighlightButton = 18, kBBPictureButton = 27;
constexpr uLONG8 kBBClickEvent = 16;
constexpr sWORD kBBSeparatorAction = 1006;
constexpr uBYTE kBBBarLayer = 2;

bool BBIsRow(sWORD placement) { return !IsColumnPlacement(placement); }

VString BBFormatPart(const VString& format, sLONG n) {
  std::u16string_view v = format.View();
  for (sLONG i = 1;; ++i) {
    const size_t semi = v.find(u';');
    if (i == n) return VString(v.substr(0, semi));
    if (semi == std::u16string_view::npos) return VString();
    v.remove_prefix(semi + 1);
  }
}

VString BBSetFormatPart(const VString& format, sLONG n, const VString& text) {
  std::vector<std::u16string> parts;
  std::u16string_view v = format.View();
  while (true) {
    const size_t semi = v.find(u';');
    parts.emplace_back(v.substr(0, semi));
    if (semi == std::u16string_view::npos) break;
    v.remove_prefix(semi + 1);
  }
  while (sLONG(parts.size()) < n) parts.emplace_back();
  parts[size_t(n - 1)] = std::u16string(text.View());
  std::u16string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += u';';
    joined += parts[i];
  }
  return VString(std::u16string_view(joined));
}

VarObject* BBNewVariable(VLayoutDocument* document, sLONG kind, const VString& format) {
  auto* button = new VarObject(document);
  button->SetDisplayType(kind, false);
  button->NormalizeDrawingSpec();
  button->SetFormatString(format);
  button->SetEventMask(kBBClickEvent);
  return button;
}

// A title below an object of the bar: transparent, centred, its text's width and some room.
TextObject* BBMakeLabel(const AButtonFamily& family, VLayoutDocument* document, const LayoutObject& over,
                        const VString& title, sWORD below) {
  auto* label = new TextObject(document);
  label->NormalizeDrawingSpec();
  label->SetText(title);
  family.ApplyStyleTo(*label);
  label->SetTransparent(true);
  label->fontSpec.justification = 11;
  sWORD width = 0, height = 0;
  GetNaturalSize(*label, width, height);
  width = sWORD(width + 24);
  const sWORD middle = sWORD((over.bounds.left + over.bounds.right) / 2);
  const sWORD top = sWORD(over.bounds.bottom + below);
  label->SetBounds(LegacyRect{top, sWORD(middle - width / 2), sWORD(top + height), sWORD(middle - width / 2 + width)});
  return label;
}

void BBPlaceAt(LayoutObject& object, sWORD top, sWORD left) {
  object.bounds = LegacyRect{top, left, top, left};
  SetToNaturalSize(object);
}

// A picture of the program's built-in library (its Resources' Images/Buttons/Common/PICT_N.png),
// copied into the host's library unless preview; one not copied is referred to negated.
LibraryImageObject* BBMakeLibraryPicture(VLayoutDocument* document, sLONG number, sWORD top, sWORD left, bool preview) {
  auto* picture = new LibraryImageObject(document);
  picture->NormalizeDrawingSpec();
  const sLONG copied =
      preview ? 0 : ImportProgramPicture(VString(("Images/Buttons/Common/PICT_" + std::to_string(std::abs(number)) + ".png").c_str()), 0x7FFF);
  picture->SetPictureNumber(sWORD(copied > 0 ? copied : -std::abs(number)));
  picture->drawingSpec.fillMode = 0;
  BBPlaceAt(*picture, top, left);
  return picture;
}

}  // namespace

// --- actions on objects -----------------------------------------------------------------------------

void AButtonAction::ApplyTo(LayoutObject& object, bool preview) const {
  if (!fEntry) return;
  auto* variable = dynamic_cast<VarObject*>(&object);
  if (variable) variable->actionCode = fEntry->code;
  if (VLayoutDocument* document = object.GetDocument(); document && !fEntry->objectName.IsEmpty())
    document->EnsureUniqueName(fEntry->objectName, &object, nullptr);
  else if (!fEntry->objectName.IsEmpty())
    object.SetName(fEntry->objectName);
  if (preview || !variable) return;
  variable->legacyShortcutChar = fEntry->shortcut;
  variable->legacyShortcutKey = fEntry->keyCode;
  variable->legacyShortcutModifiers = fEntry->modifiers;
  // What no standard action does, the button's own method does, run when it is clicked.
  if (const sLONG method = InstallActionMethod(object.GetDocument())) {
    variable->SetObjectMethodID(method);
    variable->SetEventMask(variable->GetEventMask() | kBBClickEvent);
  }
}

sLONG AButtonAction::InstallActionMethod(VLayoutDocument* document) const {
  CPseudoResContainer* store = document ? document->formStore : nullptr;
  if (!fEntry || fEntry->source.IsEmpty() || !store || store->IsReadOnly()) return 0;
  const sLONG table = document->table ? document->table->GetTableNumber() : 0;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(table, fEntry->source));
  std::vector<uBYTE> code;
  if (!tokens || !tokens->Serialize(code)) return 0;
  const sLONG id = store->UniqueID(kResType_MethodCode);
  return id != 0 && store->WriteResource(kResType_MethodCode, id, code.data(), code.size()) == 0 ? id : 0;
}

// --- families ---------------------------------------------------------------------------------------

VString AButtonFamily::GetActionTitle(sWORD action) const {
  const AFamilyButton* b = FindButton(action);
  return b ? b->title : VString();
}

void AButtonFamily::DropEmptyTitleFlags(std::vector<uBYTE>& layout) const {
  const std::vector<AButtonLayoutEntry> entries = GetButtonLayoutEntries(layout);
  for (size_t i = 0; i < entries.size(); ++i) {
    const AFamilyButton* b = FindButton(entries[i].action);
    if (entries[i].withTitle && entries[i].title.IsEmpty() && b && b->kind == 1)
      SetRecordWord(layout, kButtonLayoutHeader + i * kButtonLayoutEntrySize + 2, 0);
  }
}

void AButtonFamily::ApplyStyleTo(LayoutObject& object) const {
  if (VLayoutObjectFontSpec* spec = object.GetFontSpec()) {
    spec->justification = GetWord(kFamilyJustification);
    if (GetWord(kFamilyFontSource) == -1) {
      GetFontName(GetWord(kFamilyFontNumber), spec->fontName);
      spec->size = GetWord(kFamilySize) > 0 ? GetWord(kFamilySize) : kAutomaticFontSize;
      spec->style = uWORD(GetWord(kFamilyFace) & 0xFF);
      spec->automatic = false;
      spec->styleSheet = -1;
      spec->fontNumber = GetWord(kFamilyFontNumber);
    }
    spec->lineHeight = 0;
  }
  object.rendererKind = GetWord(kFamilyLook) == 6 || GetWord(kFamilyLook) == 7 ? GetWord(kFamilyLook) : 0;
  object.styleVariant = GetWord(kFamilyBorder);
  object.drawingSpec.lineColor = WizardColor(GetWord(kFamilyForeground), false);
  object.drawingSpec.fillColor = WizardColor(GetWord(kFamilyBackground), true);
}

LayoutObject* AButtonFamily::MakeButton(VLayoutDocument* document, sWORD action, sWORD top, sWORD left,
                                        const VString* title, sWORD width, bool preview, sWORD placement) const {
  if (const AFamilyButton* b = FindButton(action))
    return BuildButton(document, action, top, left, b->kind, b->number, b->format, title ? *title : b->title, width,
                       preview, placement);
  return BuildButton(document, action, top, left, 1, 0, VString(), title ? *title : ::GetActionTitle(action), width,
                     preview, placement);
}

LayoutObject* AButtonFamily::BuildButton(VLayoutDocument* document, sWORD action, sWORD top, sWORD left, sWORD kind,
                                         sLONG number, const VString& format, const VString& title, sWORD width,
                                         bool preview, sWORD placement) const {
  const AButtonAction applied(action);
  LayoutObject* tail = nullptr;
  LayoutObject* first = nullptr;
  auto add = [&](LayoutObject* object) {
    if (!first) first = object;
    AppendChain(object, tail);
  };
  // A title under a picture, moved with it when a row's button would leave it hanging left.
  auto addLabel = [&](LayoutObject& over, sWORD below) {
    if (title.IsEmpty()) return;
    TextObject* label = BBMakeLabel(*this, document, over, title, below);
    add(label);
    const sWORD excess = sWORD(left - label->bounds.left);
    if (BBIsRow(placement) && excess > GetWord(kFamilyGap) / 2) OffsetChain(first, excess, 0);
  };
  switch (kind) {
    case 1: {
      VarObject* button = BBNewVariable(document, kBBTextButton, title);
      ApplyStyleTo(*button);
      applied.ApplyTo(*button, preview);
      BBPlaceAt(*button, top, left);
      if (width >= 1) button->SetBounds(LegacyRect{button->bounds.top, left, button->bounds.bottom, sWORD(left + width)});
      add(button);
      break;
    }
    case 4: {
      VarObject* button = BBNewVariable(document, kBBPictureButton, preview ? format : ImportFormatPictures(format));
      ApplyStyleTo(*button);
      applied.ApplyTo(*button, preview);
      BBPlaceAt(*button, top, left);
      add(button);
      addLabel(*button, 0);
      break;
    }
    case 5: {
      sLONG picture = number;
      if (BBIsRow(placement)) {
        const sLONG fromFormat = BBFormatPart(format, 1).GetLong();
        if (fromFormat != 0) picture = fromFormat;
      }
      add(BBMakeLibraryPicture(document, picture, top, left, preview));
      break;
    }
    case 6: {
      VString f = format;
      const bool titled = BBFormatPart(f, 5) == VString("1");
      if (titled) f = BBSetFormatPart(f, 1, title);
      if (BBFormatPart(f, 2).IsEmpty() && number != 0) {
        VString n;
        n.FromLong(number);
        VString reference(preview ? ":" : "?");
        reference += n;
        f = BBSetFormatPart(f, 2, reference);
      }
      VarObject* button = BBNewVariable(document, kBBHighlightButton, preview ? f : ImportFormatPictures(f));
      ApplyStyleTo(*button);
      applied.ApplyTo(*button, preview);
      BBPlaceAt(*button, top, left);
      add(button);
      break;
    }
    default: {
      LibraryImageObject* picture = BBMakeLibraryPicture(document, number, top, left, preview);
      add(picture);
      VarObject* button = BBNewVariable(document, kind == 3 ? kBBInvisibleButton : kBBHighlightButton, VString());
      applied.ApplyTo(*button, preview);
      button->SetBounds(picture->bounds);
      add(button);
      addLabel(*picture, 2);
      break;
    }
  }
  return first;
}

LayoutObject* AButtonFamily::BuildButtonBar(VLayoutDocument* document, const std::vector<uBYTE>& layout,
                                            const LegacyRect& area, bool resizeH, bool resizeV, uLONG options,
                                            sWORD& count) const {
  const sWORD placement = GetButtonLayoutPlacement(layout);
  const std::vector<AButtonLayoutEntry> entries = GetButtonLayoutEntries(layout);
  const bool column = IsColumnPlacement(placement), preview = (options & kBarPreview) != 0;
  const sWORD gap = GetWord(kFamilyGap);
  count = sWORD(entries.size());
  // A column's text buttons are as wide as its widest title.
  sWORD columnWidth = 0;
  if (column) {
    VFont* font = nullptr;
    if (GetWord(kFamilyFontSource) == -1) {
      VString name;
      GetFontName(GetWord(kFamilyFontNumber), name);
      font = VFont::RetainFont(name, uWORD(GetWord(kFamilyFace) & 0xFF), GetWord(kFamilySize) > 0 ? GetWord(kFamilySize) : 12);
    }
    if (!font) font = VFont::RetainStdFont(2);
    if (font) {
      VFontMetrics metrics(font);
      for (const AButtonLayoutEntry& e : entries) {
        const AFamilyButton* b = FindButton(e.action);
        if (!b || b->kind != 1 || !e.withTitle) continue;
        const VString& t = e.title.IsEmpty() ? b->title : e.title;
        columnWidth = std::max(columnWidth, sWORD(std::ceil(metrics.GetTextWidth(t)) + 60));
      }
    }
    if (font) font->Release();
    if (columnWidth > 0 && columnWidth < 60) columnWidth = 60;
  }
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  sWORD x = area.left, y = area.top;
  sWORD widestRight = area.left;
  sWORD previous = 0;
  for (const AButtonLayoutEntry& e : entries) {
    const bool repeatedSeparator = e.action == kBBSeparatorAction && previous == kBBSeparatorAction;
    previous = e.action;
    if (repeatedSeparator || ((options & kBarWithoutPages) && (e.action == 8 || e.action == 9))) {
      --count;
      continue;
    }
    const AFamilyButton* b = FindButton(e.action);
    const VString* title = e.withTitle && !e.title.IsEmpty() ? &e.title : nullptr;
    VString none;
    if (!e.withTitle && b && b->kind != 1) title = &none;
    LayoutObject* button = MakeButton(document, e.action, column ? y : area.top, column ? area.left : x, title,
                                      column && b && b->kind == 1 ? columnWidth : 0, preview, placement);
    if (!button) break;
    const LegacyRect whole = ChainBounds(button, true), own = ChainBoundsWithoutText(button, true);
    if (column ? whole.bottom > area.bottom : own.right > area.right) {
      DeleteChain(button, false);
      break;
    }
    --count;
    if (column) {
      y = sWORD(whole.bottom + (title && title->IsEmpty() ? gap / 2 : 0));
      const sWORD right = whole.right;
      if (!first) {
        widestRight = right;
      } else if (right < widestRight) {
        OffsetChain(button, sWORD((widestRight - right) / 2), 0);
      } else if (right > widestRight) {
        OffsetChain(first, sWORD((right - widestRight) / 2), 0);
        widestRight = right;
      }
    } else {
      x = sWORD(own.right + gap);
      if (whole.right - own.right > gap / 2) x = sWORD(whole.right + gap / 2);
    }
    if (!first) first = button;
    AppendChain(button, tail);
  }
  if (!first) return nullptr;
  const bool moveH = (placement >= 3 && placement <= 7) && resizeH;
  const bool moveV = ((placement >= 6 && placement <= 10)) && resizeV;
  SetChainFlags(first, false, moveV, false, moveH);
  if (options & kBarAlign) AlignButtonBar(first, area, placement);
  for (LayoutObject* o = first; o; o = o->GetNext())
    if (o->level == 0) o->level = kBBBarLayer;
  return first;
}

LayoutObject* AButtonFamily::BuildSubformButtons(VLayoutDocument* document, const LegacyRect& area, uLONG options) const {
  std::vector<uBYTE> layout(kButtonLayoutHeader + 2 * kButtonLayoutEntrySize, 0);
  SetRecordWord(layout, 0, GetID());
  SetRecordWord(layout, 2, 12);
  SetRecordWord(layout, 4, 2);
  SetRecordWord(layout, kButtonLayoutHeader, 14);
  SetRecordWord(layout, kButtonLayoutHeader + kButtonLayoutEntrySize, 13);
  sWORD count = 0;
  return BuildButtonBar(document, layout, area, false, false, options, count);
}

void AlignButtonBar(LayoutObject* chain, const LegacyRect& area, sWORD placement) {
  if (!chain) return;
  const LegacyRect b = ChainBounds(chain, true);
  sWORD dh = 0, dv = 0;
  if (placement == 2 || placement == 8) dh = sWORD(area.left + (area.right - area.left - (b.right - b.left)) / 2 - b.left);
  if (placement == 3 || placement == 7) dh = sWORD(area.right - b.right);
  if (placement == 5 || placement == 11) dv = sWORD(area.top + (area.bottom - area.top - (b.bottom - b.top)) / 2 - b.top);
  if (placement == 6 || placement == 10) dv = sWORD(area.bottom - b.bottom);
  OffsetChain(chain, std::max<sWORD>(dh, 0), std::max<sWORD>(dv, 0));
}
