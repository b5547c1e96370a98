#include "design/formwizard/AFormDecorator.h"

#include <algorithm>
#include <cmath>

#include "app/base/VQzLocalizationManager.h"
#include "database/QzValueTypes.h"
#include "database/StructureProperties.h"
#include "database/VDBQzTableProxy.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/ImageObject.h"
#include "design/LayoutNaturalSize.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "design/VarObject.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/WizardPictures.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

constexpr sWORD kFDLarge = 1000;   // a field as wide (or tall) as it can be
constexpr sWORD kFDWideField = 250;
constexpr sWORD kFDMinField = 50;
constexpr uLONG8 kFDFieldEvents = 9961978, kFDActionEvents = 98, kFDDividerEvents = 16;

bool FDEmpty(const LegacyRect& r) { return r.right <= r.left || r.bottom <= r.top; }

LegacyRect FDInset(const LegacyRect& r, sWORD dh, sWORD dv) {
  return LegacyRect{sWORD(r.top + dv), sWORD(r.left + dh), sWORD(r.bottom - dv), sWORD(r.right - dh)};
}

void FDSetRect(LayoutObject& o, const LegacyRect& r) { o.bounds = r; }

// Widths and line height of texts in a style's font.
struct FDMeasure {
  explicit FDMeasure(AStyleSet* set, sWORD style) : font(set ? set->RetainFontOf(style) : VFont::RetainStdFont(2)) {}
  ~FDMeasure() {
    if (font) font->Release();
  }
  FDMeasure(const FDMeasure&) = delete;
  FDMeasure& operator=(const FDMeasure&) = delete;
  sWORD Width(const VString& text) const {
    if (!font) return sWORD(text.GetLength() * 7);
    VFontMetrics metrics(font);
    return sWORD(std::ceil(metrics.GetTextWidth(text)));
  }
  sWORD LineHeight() const {
    if (!font) return GetStandardLineHeight();
    VFontMetrics metrics(font);
    return sWORD(metrics.GetNormalizedTextHeight() + 1);
  }
  VFont* font;
};

// Names by editor kind: items of string list 803.
struct FDNameStem {
  sLONG kind, item;
  const char* fallback;
};
constexpr FDNameStem kFDNameStems[] = {{1, 33, "Field"},     {2, 34, "Rectangle"}, {3, 42, "Round Rectangle"},
                                       {4, 41, "Oval"},      {5, 35, "Text"},      {6, 36, "Line"},
                                       {9, 37, "Variable"},  {10, 38, "Picture"},  {11, 39, "Subform"},
                                       {18, 43, "Group"},    {19, 40, "Matrix"},   {20, 44, "Group Box"}};

}  // namespace

VString WizardString(sLONG list, sLONG item, const char* fallback) {
  VString out;
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    if (manager->GetIndexedString(list, item, out) && !out.IsEmpty()) return out;
  return VString(fallback);
}

// --- the sample's kind and options --------------------------------------------------------------------

sLONG AFormDecorator::GetKind() const { return fSample ? fSample->GetKind() : 1; }

bool AFormDecorator::HasOption(uWORD option) const { return fSample && (fSample->GetFlags() & option) != 0; }

sWORD AFormDecorator::GetGroupStyleForKind() const {
  const sLONG kind = GetKind();
  return sWORD(1000 + (kind >= 1 && kind <= 6 ? kind - 1 : 0));
}
sWORD AFormDecorator::GetTitleStyleForKind() const { return sWORD(GetGroupStyleForKind() + 6); }
sWORD AFormDecorator::GetButtonStyleForKind() const { return sWORD(GetGroupStyleForKind() + 12); }

sLONG AFormDecorator::CountLayoutButtons() const {
  const std::vector<uBYTE>* layout = nullptr;
  if (!fSample || !fSample->GetButtonFamily(&layout) || !layout) return 0;
  return sLONG(GetButtonLayoutEntries(*layout).size());
}

bool AFormDecorator::HasButtons(sWORD* outPlacement) const {
  if (GetKind() != 1 && GetKind() != 2) return false;
  const std::vector<uBYTE>* layout = nullptr;
  if (!fSample || !fSample->GetButtonFamily(&layout) || !layout || GetButtonLayoutEntries(*layout).empty()) return false;
  if (outPlacement) *outPlacement = GetButtonLayoutPlacement(*layout);
  return true;
}

void AFormDecorator::NameGeneratedObject(LayoutObject& object) {
  ++fObjectCount;
  const sLONG kind = object.GetEditorKind();
  for (const FDNameStem& stem : kFDNameStems)
    if (stem.kind == kind) {
      VString name = WizardString(803, stem.item, stem.fallback);
      VString number;
      number.FromLong(fObjectCount);
      name += number;
      if (name.GetLength() > 255) name = VString(name.View().substr(0, 255));
      object.SetName(name);
      return;
    }
}

// --- virtual operations' base behaviour ------------------------------------------------------------------

FieldObject* AFormDecorator::MakeFieldObject(sWORD table, sWORD field, bool enterable, sWORD height, sWORD width,
                                             sWORD style) {
  sWORD measured = 0;
  GetFieldSize(table, field, false, measured, nullptr, nullptr, nullptr, style);
  return NewFieldObject(table, field, enterable, width ? width : kFDLarge, height ? height : kFDLarge, style);
}

LayoutObject* AFormDecorator::MakeSampleObject(const LegacyRect& r, bool& outNone) {
  outNone = true;
  return fSample ? fSample->MakeSubform(r, outNone) : nullptr;
}

LayoutObject* AFormDecorator::BuildPageFrame(const LegacyRect& page, LegacyRect& outFree) {
  outFree = page;
  return nullptr;
}

sWORD AFormDecorator::GetListWidthSpacing(sLONG count) {
  const ListSpacing s = GetListSpacing();
  return count <= 1 ? sWORD(2 * s.margin) : sWORD(2 * s.margin + (count - 1) * s.column);
}

sWORD AFormDecorator::GetButtonBarMinWidth() {
  const std::vector<uBYTE>* layout = nullptr;
  AButtonFamily* family = fSample ? fSample->GetButtonFamily(&layout) : nullptr;
  const sLONG gap = family ? family->GetWord(kFamilyGap) : 0;
  return sWORD(std::min<sLONG>(CountLayoutButtons() * (gap + 40) + 30, 32767));
}

void AFormDecorator::GetWindowOffsets(sWORD& outFirst, sWORD& outSecond) {
  switch (GetKind()) {
    case 1: outFirst = -20, outSecond = -20; break;
    case 2: outFirst = -10, outSecond = -16; break;
    default: outFirst = 0, outSecond = 0; break;
  }
}

LayoutObject* AFormDecorator::MakeButtonBar(const LegacyRect& r, bool storeFreeRoom, sWORD& outPlacement) {
  outPlacement = 0;
  if (GetKind() != 1 && GetKind() != 2) return nullptr;
  const std::vector<uBYTE>* layout = nullptr;
  AButtonFamily* family = fSample ? fSample->GetButtonFamily(&layout) : nullptr;
  if (!family || !layout || GetButtonLayoutEntries(*layout).empty()) return nullptr;
  uLONG options = 0;
  if (fPreview) options |= kBarPreview;
  if (!fSecondPass) options |= kBarWithoutPages;
  if (storeFreeRoom) options |= kBarAlign;
  LayoutObject* bar = family->BuildButtonBar(fSample->GetDocument(), *layout, r, GetKind() == 1, GetKind() == 1,
                                             options, fButtonsLeftOver);
  outPlacement = GetButtonLayoutPlacement(*layout);
  if (storeFreeRoom) StoreFreeRoom(r, bar, outPlacement);
  return bar;
}

void AFormDecorator::StoreFreeRoom(const LegacyRect& r, LayoutObject* bar, sWORD placement) {
  fFreeWidth = fFreeHeight = 0;
  const LegacyRect b = ChainBounds(bar, true);
  if ((placement >= 1 && placement <= 3) || (placement >= 7 && placement <= 9)) {
    fFreeHeight = 32767;
    fFreeWidth = fButtonsLeftOver > 0 ? 0 : sWORD(std::max(0, (r.right - r.left) - (b.right - b.left)));
  } else if (IsColumnPlacement(placement)) {
    fFreeWidth = 32767;
    fFreeHeight = fButtonsLeftOver > 0 ? 0 : sWORD(std::max(0, (r.bottom - r.top) - (b.bottom - b.top)));
  }
}

void AFormDecorator::PlaceButtonBar(LayoutObject*& ioBar, const LegacyRect& r) {
  if (!ioBar) return;
  const LegacyRect b = ChainBounds(ioBar, true);
  const std::vector<uBYTE>* layout = nullptr;
  const sWORD placement = fSample && fSample->GetButtonFamily(&layout) && layout ? GetButtonLayoutPlacement(*layout) : 0;
  if (b.right - b.left <= r.right - r.left && b.bottom - b.top <= r.bottom - r.top) {
    OffsetChain(ioBar, sWORD(r.left - b.left), sWORD(r.top - b.top));
    AlignButtonBar(ioBar, r, placement);
    StoreFreeRoom(r, ioBar, placement);
    return;
  }
  DeleteChain(ioBar, true);
  sWORD code = 0;
  ioBar = MakeButtonBar(r, true, code);
}

// --- object makers ------------------------------------------------------------------------------------------

LayoutObject* AFormDecorator::MakeFrameRect(const LegacyRect& r, sWORD border) {
  auto* rect = new RectObject(fSample->GetDocument());
  rect->NormalizeDrawingSpec();
  FDSetRect(*rect, r);
  rect->drawingSpec.lineWidth = 1;
  rect->drawingSpec.lineColor = WizardColor(271, false);
  rect->drawingSpec.fillColor = WizardColor(0, true);
  rect->drawingSpec.fillMode = 0;
  rect->drawingSpec.lineMode = border == 0 ? 1 : 0;
  rect->styleVariant = border;
  NameGeneratedObject(*rect);
  return rect;
}

LayoutObject* AFormDecorator::MakeLine(sWORD top, sWORD left, sWORD width, sWORD height, sWORD colour) {
  auto* line = new LineObject(fSample->GetDocument());
  line->NormalizeDrawingSpec();
  line->bounds = LegacyRect{top, left, sWORD(top + height), sWORD(left + width)};
  line->drawingSpec.lineWidth = 1;
  line->drawingSpec.lineColor = WizardColor(colour, false);
  line->drawingSpec.fillColor = WizardColor(0, true);
  line->drawingSpec.fillMode = 0;
  line->drawingSpec.lineMode = 1;
  NameGeneratedObject(*line);
  return line;
}

LayoutObject* AFormDecorator::MakeFilledRect(const LegacyRect& r, sWORD colour, bool framed) {
  auto* rect = new RectObject(fSample->GetDocument());
  rect->NormalizeDrawingSpec();
  FDSetRect(*rect, r);
  rect->drawingSpec.lineWidth = 1;
  // A solid pattern paints in the foreground colour: the rectangle shows the colour given.
  rect->drawingSpec.lineColor = WizardColor(colour, false);
  rect->drawingSpec.fillColor = WizardColor(colour, false);
  rect->drawingSpec.fillMode = 1;
  rect->drawingSpec.lineMode = framed ? 1 : 0;
  NameGeneratedObject(*rect);
  return rect;
}

LayoutObject* AFormDecorator::MakeResourcePicture(const VString& path) {
  if (!GetFormEditorPicture(path.ToUTF8())) return nullptr;
  auto* picture = new LibraryImageObject(fSample->GetDocument());
  picture->NormalizeDrawingSpec();
  // The form shows the library's copy; the preview the program's own picture. An object holds
  // a library number in 16 bits: one above that would show another picture, so the file is used.
  if (const sLONG number = fPreview ? 0 : ImportProgramPicture(path, 32767)) {
    picture->SetPictureNumber(sWORD(number));
  } else {
    picture->isFileReference = 1;
    picture->referenceText = VString("file:");
    picture->referenceText += path;
  }
  NameGeneratedObject(*picture);
  return picture;
}

LayoutObject* AFormDecorator::MakePicture(sLONG number, bool library) {
  // Without the dialog database's pictures in the host's library, an object refers to them by
  // their number negated; a picture the program does not hold is not made.
  if (!library) return nullptr;
  auto* picture = new LibraryImageObject(fSample->GetDocument());
  picture->NormalizeDrawingSpec();
  picture->SetPictureNumber(sWORD(number >= 1 ? -number : -number));
  NameGeneratedObject(*picture);
  return picture;
}

LayoutObject* AFormDecorator::MakeDecorPicture(sWORD top, sWORD left, sLONG number) {
  LayoutObject* picture = MakePicture(number, false);
  if (!picture) return nullptr;
  picture->bounds = LegacyRect{top, left, top, left};
  SetToNaturalSize(*picture);
  picture->drawingSpec.lineColor = WizardColor(1000, false);
  picture->drawingSpec.fillColor = WizardColor(1001, true);
  picture->drawingSpec.fillMode = IsPrintKind() ? 1 : 0;
  picture->drawingSpec.lineMode = 0;
  return picture;
}

LayoutObject* AFormDecorator::MakeSamplePicture(const LegacyRect& r) {
  if (FDEmpty(r) || (GetKind() != 1 && GetKind() != 3) || !HasOption(kOptionPicture) || !fSample ||
      fSample->GetExtraValue() == 0)
    return nullptr;
  auto* picture = static_cast<LibraryImageObject*>(MakePicture(fSample->GetExtraValue(), true));
  if (!picture) return nullptr;
  picture->bounds = r;
  picture->displayFormat = 2;
  picture->drawingSpec.fillMode = 1;
  return picture;
}

TextObject* AFormDecorator::MakeTextObject(const VString& text, sWORD style, sWORD width) {
  auto* object = new TextObject(fSample->GetDocument());
  object->NormalizeDrawingSpec();
  object->SetText(text);
  if (AStyleSet* set = fSample->GetStyleSet()) set->Apply(*object, style);
  sWORD naturalWidth = 0, naturalHeight = 0;
  GetNaturalSize(*object, naturalWidth, naturalHeight);
  object->bounds = LegacyRect{0, 0, naturalHeight, width < 0 ? naturalWidth : width};
  NameGeneratedObject(*object);
  return object;
}

TextObject* AFormDecorator::MakeStyledText(const VString& text, sWORD style, const LegacyRect& r) {
  if (FDEmpty(r)) return nullptr;
  TextObject* object = MakeTextObject(text, style, sWORD(r.right - r.left));
  FitTextInRect(*object, r);
  return object;
}

void AFormDecorator::FitTextInRect(LayoutObject& text, const LegacyRect& r) {
  sWORD width = 0, height = 0;
  GetNaturalSize(text, width, height);
  VLayoutObjectFontSpec* spec = text.GetFontSpec();
  for (sWORD size : {sWORD(12), sWORD(9)}) {
    if (height <= r.bottom - r.top || !spec || spec->size <= size) break;
    spec->size = size;
    spec->lineHeight = 0;
    GetNaturalSize(text, width, height);
  }
  height = sWORD(std::min(height, sWORD(r.bottom - r.top)));
  const sWORD top = sWORD((r.top + r.bottom) / 2 - height / 2);
  text.bounds = LegacyRect{top, r.left, sWORD(top + height), r.right};
}

LayoutObject* AFormDecorator::MakeFormTitle(const LegacyRect& r) {
  if (!HasOption(kOptionTitle) || !fSample) return nullptr;
  VString title = fSample->GetTitle();
  if (title.GetLength() > 255) title = VString(title.View().substr(0, 255));
  return MakeStyledText(title, GetTitleStyleForKind(), r);
}

GroupBoxObj* AFormDecorator::MakeGroupBox(const LegacyRect& r, const VString& title) {
  auto* box = new GroupBoxObj(fSample->GetDocument());
  box->NormalizeDrawingSpec();
  box->SetText(title);
  if (AStyleSet* set = fSample->GetStyleSet()) set->Apply(*box, GetGroupStyleForKind());
  box->bounds = r;
  NameGeneratedObject(*box);
  return box;
}

VString AFormDecorator::GetLabelText(sWORD table, sWORD field) const {
  VString text;
  const VDBQzTableProxy* proxy = fSample->GetFieldTable(table);
  if (HasOption(kOptionDynamicNames)) {
    VString number;
    const sWORD tableNumber = table != 0 ? table : proxy ? proxy->GetTableNumber() : 0;
    text = VString("<?");
    if (tableNumber != 0) {
      number.FromLong(tableNumber);
      text += VString("[");
      text += number;
      text += VString("]");
    }
    number.FromLong(field);
    text += number;
    text += VString(">");
  } else if (const CDBQzField* engine = proxy ? proxy->GetField(field) : nullptr) {
    text = engine->GetName();
  }
  if (HasOption(kOptionLabelColon)) text += VString(" : ");
  return text;
}

TextObject* AFormDecorator::MakeLabel(sWORD table, sWORD field, sWORD width, sWORD style) {
  return MakeTextObject(GetLabelText(table, field), style, width);
}

FieldObject* AFormDecorator::NewFieldObject(sWORD table, sWORD field, bool enterable, sWORD width, sWORD height,
                                            sWORD style) {
  VLayoutDocument* document = fSample->GetDocument();
  auto* object = new FieldObject(document);
  object->flag247 = 1;
  VDBQzTableProxy* proxy = fSample->GetFieldTable(table);
  const bool otherTable = table != 0 && proxy != fSample->GetMainTable();
  object->SetTableNumber(uWORD(otherTable && proxy ? proxy->GetTableNumber() : 0));
  object->SetFieldNumber(uWORD(field));
  object->NormalizeDrawingSpec();
  object->SetEnterable(enterable);
  object->SetEventMask(kFDFieldEvents);
  const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(field) : nullptr;
  const sLONG type = slot ? sLONG(slot->type) : sLONG(kQzType_Undefined);
  if ((type == kQzType_Alpha || type == kQzType_Text) && GetKind() == 1)
    object->SetBooleanProperty(238, IsFieldMultiLine(proxy, field));
  if (type == kQzType_Date) object->SetDateFormatIndex(7);
  if (type == kQzType_Boolean) object->SetFormatString(WizardString(145, 1, "True;False"));
  // The field's name, after its table's for another table's, unique among the form's objects.
  VString name;
  if (const CDBQzField* engine = slot ? slot->field.Get() : nullptr) {
    if (otherTable) {
      VRefPtr<CDBQzTable> t = proxy->RetainEngineTable();
      if (t) {
        name = VString("[");
        name += t->GetName();
        name += VString("]");
      }
    }
    name += engine->GetName();
  }
  if (name.GetLength() > 31) name = VString(name.View().substr(0, 31));
  if (document && !name.IsEmpty())
    document->EnsureUniqueName(name, object, nullptr);
  else
    object->SetName(name);
  if (height == -1) height = GetFieldHeight(table, field, style);
  if (AStyleSet* set = fSample->GetStyleSet()) set->Apply(*object, style);
  object->bounds = LegacyRect{0, 0, height, width};
  ++fObjectCount;
  return object;
}

sWORD AFormDecorator::GetFieldHeight(sWORD table, sWORD field, sWORD style) {
  const FDMeasure measure(fSample->GetStyleSet(), style);
  const sWORD line = measure.LineHeight();
  const VDBQzTableProxy* proxy = fSample->GetFieldTable(table);
  const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(field) : nullptr;
  const sLONG type = slot ? sLONG(slot->type) : sLONG(kQzType_Undefined);
  if ((type == kQzType_Alpha || type == kQzType_Text) && !IsListKind() && IsFieldMultiLine(proxy, field))
    return sWORD(4 * line);
  if (type == kQzType_Picture) return IsListKind() ? 50 : 0;
  if (type == kQzType_Boolean) return std::max<sWORD>(line, 16);
  return line;
}

void AFormDecorator::GetFieldSize(sWORD table, sWORD field, bool list, sWORD& outHeight, sWORD* outPreferred,
                                  sWORD* outMinimum, sWORD* outMaximum, sWORD style) {
  const FDMeasure measure(fSample->GetStyleSet(), style);
  const sWORD h = measure.LineHeight(), a = measure.Width(VString("A")), e = measure.Width(VString("8"));
  const VDBQzTableProxy* proxy = fSample->GetFieldTable(table);
  const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(field) : nullptr;
  const sLONG type = slot ? sLONG(slot->type) : sLONG(kQzType_Undefined);
  sLONG preferred = 0, minimum = 0, maximum = 0;
  outHeight = h;
  auto all = [&](sLONG p, sLONG mn, sLONG mx) {
    preferred = p;
    minimum = mn;
    maximum = mx;
  };
  switch (type) {
    case kQzType_Alpha:
    case kQzType_Text:
      if (IsFieldMultiLine(proxy, field)) {
        if (list)
          all(30 * a, 15 * a, 80 * a);
        else
          outHeight = sWORD(4 * h);
      } else {
        sLONG n = type == kQzType_Text ? 50 : slot && slot->field ? slot->field->GetLimitingLength() : 50;
        if (n <= 0 || n > 50) n = 50;
        if (list) {
          maximum = a * n;
          preferred = a * (n * 70 / 100);
          minimum = std::min<sLONG>(maximum / 2, 10 * a);
        } else {
          preferred = a * n;
        }
      }
      break;
    case kQzType_Picture:
      outHeight = list ? 50 : 0;
      if (list) all(50, 50, 50);
      break;
    case kQzType_Boolean: {
      outHeight = std::max<sWORD>(h, 16);
      const sLONG w = measure.Width(WizardString(145, 1, "True;False")) + 40;
      all(w, 16, w);
      break;
    }
    case kQzType_Date: {
      // Measured as the field draws it: the style's font can resolve otherwise than the style
      // set's measure, and a cut date reads as another one.
      FieldObject probe(fSample->GetDocument());
      if (AStyleSet* set = fSample->GetStyleSet()) set->Apply(probe, style);
      const sLONG w = std::max<sLONG>(measure.Width(VString("28/12/2000")), MeasureTextWidth(probe, VString("28/12/2000"))) + 10;
      all(w, w, w);
      break;
    }
    case kQzType_Time: {
      const sLONG w = measure.Width(VString("88:88:88")) + 6;
      all(w, w, w);
      break;
    }
    case kQzType_Real:
    case kQzType_Integer64: all(9 * e, 6 * e, 15 * e); break;
    case kQzType_Integer: all(7 * e, 4 * e, 8 * e); break;
    case kQzType_Longint: all(8 * e, 5 * e, 14 * e); break;
    default: all(20, 20, 20); break;
  }
  if (minimum == 0) minimum = preferred;
  if (maximum == 0) maximum = preferred;
  auto cap = [](sLONG v) { return sWORD(std::clamp<sLONG>(v, 0, 32767)); };
  if (outPreferred) *outPreferred = cap(preferred);
  if (outMinimum) *outMinimum = cap(minimum);
  if (outMaximum) *outMaximum = cap(maximum);
}

LayoutObject* AFormDecorator::MakeActionButton(const LegacyRect& r, sWORD action, bool rightAlign) {
  if (FDEmpty(r)) return nullptr;
  auto* button = new VarObject(fSample->GetDocument());
  button->SetDisplayType(1, false);
  button->NormalizeDrawingSpec();
  button->drawingSpec.fillMode = 0;
  if (AStyleSet* set = fSample->GetStyleSet()) set->Apply(*button, GetButtonStyleForKind());
  const AButtonAction applied(action);
  if (rightAlign) button->fontSpec.justification = 9;
  VString title = applied.GetEntry() ? applied.GetEntry()->title : VString();
  button->SetFormatString(title);
  NameGeneratedObject(*button);
  const sWORD width = sWORD(std::min<sLONG>(std::max<sLONG>(MeasureTextWidth(*button, title) + 4, 20), r.right - r.left));
  button->bounds = rightAlign ? LegacyRect{r.top, sWORD(r.right - width), r.bottom, r.right}
                              : LegacyRect{r.top, r.left, r.bottom, sWORD(r.left + width)};
  const LegacyRect row = button->bounds;
  button->bounds.bottom = sWORD(button->bounds.top + MeasureLineHeight(*button));
  FitTextInRect(*button, row);
  applied.ApplyTo(*button, fPreview);
  button->SetEventMask(kFDActionEvents);
  return button;
}

LayoutObject* AFormDecorator::MakeRecordNumber(const LegacyRect& r, bool rightAlign) {
  if (!HasOption(kOptionRecordNumber) || (GetKind() != 1 && GetKind() != 3)) return nullptr;
  return MakeActionButton(r, 1000, rightAlign);
}

LayoutObject* AFormDecorator::MakePageNumber(const LegacyRect& r, bool rightAlign) {
  if (!HasOption(kOptionPageNumber) || !IsPrintKind()) return nullptr;
  return MakeActionButton(r, 1001, rightAlign);
}

LayoutObject* AFormDecorator::MakeDateTime(const LegacyRect& r, bool rightAlign) {
  const bool time = HasOption(kOptionTime), date = HasOption(kOptionDate);
  if (!time && !date) return nullptr;
  return MakeActionButton(r, time && date ? 1005 : date ? 1002 : 1003, rightAlign);
}

LayoutObject* AFormDecorator::MakeColumnDivider(const LegacyRect& r, sLONG column, bool active) {
  auto* divider = new VarObject(fSample->GetDocument());
  divider->SetDisplayType(active ? 7 : 29, false);
  divider->NormalizeDrawingSpec();
  divider->actionCode = active ? 16 : 0;
  divider->styleVariant = active ? 0 : 4;
  LegacyRect b = r;
  if (b.right <= b.left) b.left = sWORD(b.left - 1), b.right = sWORD(b.right + 1);
  if (b.bottom <= b.top) b.top = sWORD(b.top - 1), b.bottom = sWORD(b.bottom + 1);
  divider->bounds = b;
  divider->SetEventMask(kFDDividerEvents);
  divider->drawingSpec.fillMode = 0;
  VString name = WizardString(852, 56, "Divider");
  VString number;
  number.FromLong(column);
  name += number;
  ++fObjectCount;
  divider->SetName(name);
  divider->variableName = name;
  return divider;
}

// --- placing fields -----------------------------------------------------------------------------------------

bool AFormDecorator::GetGroupTitle(sLONG group, VString& outTitle) const {
  sLONG count = 0;
  bool unnamed = true;
  fSample->GetGroupInfo(group, count, outTitle, 32, unnamed);
  return !unnamed;
}

bool AFormDecorator::PlaceFieldGroup(const LegacyRect& r, sLONG group, sLONG& ioNext, LayoutObject*& outFirst,
                                     LayoutObject*& outDecoration) {
  VString title;
  if (!GetGroupTitle(group, title)) return PlaceGroupFields(r, group, ioNext, outFirst, outDecoration);
  const LegacyRect m = GetGroupMargins();
  const bool placed = PlaceGroupFields(InsideGroupMargins(r), group, ioNext, outFirst, outDecoration);
  if (placed && outFirst) {
    const LegacyRect b = ChainBounds(outFirst, false);
    LayoutObject* box = MakeGroupBox(LegacyRect{sWORD(b.top - m.top), sWORD(b.left - m.left), sWORD(b.bottom + m.bottom),
                                                sWORD(b.right + m.right)},
                                     title);
    LayoutObject* tail = box;
    AppendChain(outFirst, tail);
    outFirst = box;
  }
  return placed;
}

bool AFormDecorator::PlaceGroupFields(const LegacyRect& area, sLONG group, sLONG& ioNext, LayoutObject*& outFirst,
                                      LayoutObject*& outDecoration) {
  outFirst = outDecoration = nullptr;
  const bool labels = LabelsShown(), column = HasOption(kOptionLabelColumn), left = HasOption(kOptionLabelsLeft);
  const sWORD labelWidth =
      column ? sWORD(fSample->GetLabelColumnWidth(group) + (HasOption(kOptionLabelColon) ? 15 : 0)) : sWORD(-1);
  const PageSpacing s = GetPageSpacing();
  const LegacyRect r = FDInset(area, s.hMargin, s.vMargin);
  sWORD x = r.left, y = r.top, bottom = r.top;
  sLONG count = 0;
  VString title;
  bool unnamed = true;
  fSample->GetGroupInfo(group, count, title, 32, unnamed);
  LayoutObject* labelTail = nullptr;
  LayoutObject* labelFirst = nullptr;
  LayoutObject* fieldTail = nullptr;
  LayoutObject* fieldFirst = nullptr;
  sLONG next = ioNext;
  for (; next < count; ++next) {
    sWORD field = 0;
    bool related = false, enterable = false;
    const sWORD table = fSample->GetFieldRef(group, next, field, related, enterable);
    sWORD labelStyle = 0;
    const sWORD dataStyle = fSample->GetFieldStyles(table, field, labelStyle);
    TextObject* label = labels ? MakeLabel(table, field, labelWidth, labelStyle) : nullptr;
    FieldObject* object = MakeFieldObject(table, field, enterable, 0, 0, dataStyle);
    if (!object || (labels && !label)) {
      delete label;
      delete object;
      break;
    }
    // Measured at its own size, which MakeFieldObject left as large as can be.
    sWORD measuredHeight = 0, preferred = 0;
    GetFieldSize(table, field, false, measuredHeight, &preferred, nullptr, nullptr, dataStyle);
    sWORD v = preferred > 0 ? preferred : kFDLarge;
    sWORD fh = measuredHeight > 0 ? measuredHeight : kFDLarge;
    sWORD t = label ? sWORD(label->bounds.right - label->bounds.left) : 0;
    const sWORD lh = label ? sWORD(label->bounds.bottom - label->bounds.top) : 0;
    bool wrapped = false;
    if ((v >= kFDLarge && x != r.left) || column) {
      x = r.left;
      y = bottom;
    }
    if (v >= kFDLarge) v = kFDWideField;
    while (true) {
      const sWORD need = sWORD(left && labels ? t + v + s.label : std::max(t, v));
      if (x + need <= r.right) break;
      if (!column && !wrapped && x != r.left) {
        wrapped = true;
        x = r.left;
        y = bottom;
        continue;
      }
      const sWORD room = sWORD(r.right - x);
      if (left && labels) {
        const sWORD excess = sWORD(x + need - r.right);
        if (v - excess > kFDMinField) {
          v = sWORD(v - excess);
        } else {
          const sWORD rest = sWORD(excess - (v - kFDMinField));
          v = kFDMinField;
          t = sWORD(std::max(1, t - rest));
        }
      } else {
        t = std::min(t, room);
        v = std::min(v, room);
      }
      break;
    }
    const sWORD fieldTop = sWORD(labels && !left ? y + lh + s.label : y);
    bool fits = true;
    if (fh >= kFDLarge) {
      fh = sWORD(std::min<sLONG>(v, r.bottom - s.row - fieldTop));
      fits = fh >= kFDMinField;
    } else if (fieldTop + fh > r.bottom || (label && y + lh > r.bottom)) {
      fits = false;
    }
    if (!fits || v <= 0) {
      delete label;
      delete object;
      break;
    }
    if (GetStyleNumber() == 11 && column) {
      if (label) label->bounds = LegacyRect{y, x, sWORD(y + lh), sWORD(x + t)};
      object->bounds = LegacyRect{fieldTop, x, sWORD(fieldTop + fh), sWORD(x + v)};
      PlaceLabelAndField(label, object, r, s.label, labels);
    } else {
      if (label) label->bounds = LegacyRect{y, x, sWORD(y + lh), sWORD(x + t)};
      const sWORD fieldLeft = sWORD(left && labels ? x + t + s.label : x);
      object->bounds = LegacyRect{fieldTop, fieldLeft, sWORD(fieldTop + fh), sWORD(fieldLeft + v)};
    }
    if (label) {
      if (!labelFirst) labelFirst = label;
      AppendChain(label, labelTail);
    }
    if (!fieldFirst) fieldFirst = object;
    AppendChain(object, fieldTail);
    const sWORD lowest = std::max(object->bounds.bottom, label ? label->bounds.bottom : object->bounds.bottom);
    bottom = std::max<sWORD>(bottom, sWORD(lowest + s.row));
    if (!column) x = sWORD(std::max(object->bounds.right, label ? label->bounds.right : object->bounds.right) + s.column);
  }
  const bool all = next >= count;
  if (all || unnamed) {
    if (fieldFirst) {
      outDecoration = DecorateFieldGroup(area, labelFirst, fieldFirst);
      if (labelFirst) {
        AppendChain(fieldFirst, labelTail);
        outFirst = labelFirst;
      } else {
        outFirst = fieldFirst;
      }
    }
    ioNext = next;
    return all;
  }
  DeleteChain(labelFirst, false);
  DeleteChain(fieldFirst, false);
  return false;
}

bool AFormDecorator::PlaceListColumn(const LegacyRect& r, sLONG group, sLONG& ioField, LayoutObject*& outField,
                                     LayoutObject*& outLabel) {
  outField = outLabel = nullptr;
  sWORD field = 0;
  bool related = false, enterable = false;
  const sWORD table = fSample->GetFieldRef(group, ioField, field, related, enterable);
  sWORD labelStyle = 0;
  const sWORD dataStyle = fSample->GetFieldStyles(table, field, labelStyle);
  const sWORD width = sWORD(r.right - r.left);
  if (LabelsShown()) outLabel = MakeLabel(table, field, width, labelStyle);
  outField = NewFieldObject(table, field, enterable, width, -1, dataStyle);
  ++ioField;
  return ioField >= fSample->GetFieldCount(group);
}

void AFormDecorator::GetColumnWidths(sLONG group, sLONG field, sWORD& outPreferred, sWORD& outMinimum,
                                     sWORD& outMaximum) {
  if (field == -1) {
    outPreferred = 150, outMinimum = 80, outMaximum = 200;
    return;
  }
  sWORD fieldNumber = 0;
  bool related = false, enterable = false;
  const sWORD table = fSample->GetFieldRef(group, field, fieldNumber, related, enterable);
  sWORD labelStyle = 0;
  const sWORD dataStyle = fSample->GetFieldStyles(table, fieldNumber, labelStyle);
  sWORD height = 0;
  GetFieldSize(table, fieldNumber, true, height, &outPreferred, &outMinimum, &outMaximum, dataStyle);
  if (!LabelsShown()) return;
  const FDMeasure measure(fSample->GetStyleSet(), labelStyle);
  sWORD w = measure.Width(GetLabelText(table, fieldNumber));
  if (HasOption(kOptionDynamicNames)) {
    const VDBQzTableProxy* proxy = fSample->GetFieldTable(table);
    const CDBQzField* engine = proxy ? proxy->GetField(fieldNumber) : nullptr;
    const VString name = engine ? engine->GetName() : VString();
    const sLONG k = name.GetLength() >= 27 ? 31 - name.GetLength() : 5;
    w = sWORD(measure.Width(name) + k * measure.Width(VString("w")));
  }
  const sWORD least = sWORD(w + 5);
  outPreferred = std::max(outPreferred, least);
  outMinimum = std::max(outMinimum, least);
  outMaximum = std::max(outMaximum, least);
}

void AFormDecorator::BuildListColumns(const VWordArray& widths, VWordArray& outEdges, sWORD& ioX,
                                      LayoutObject*& outFields, LayoutObject*& outLabels) {
  outFields = outLabels = nullptr;
  outEdges.Clear();
  const ListSpacing s = GetListSpacing();
  std::vector<std::pair<sLONG, sLONG>> columns = fListColumns;
  if (columns.empty()) {
    sLONG g = -1;
    while (fSample->NextNonEmptyGroup(g)) {
      sLONG count = 0;
      VString name;
      bool unnamed = true;
      fSample->GetGroupInfo(g, count, name, 32, unnamed);
      if (!unnamed)
        columns.emplace_back(g, -1);
      else
        for (sLONG f = 0; f < count; ++f) columns.emplace_back(g, f);
    }
  }
  LayoutObject* fieldTail = nullptr;
  LayoutObject* labelTail = nullptr;
  for (sLONG c = 0; c < widths.GetCount() && c < sLONG(columns.size()); ++c) {
    const sWORD width = widths.GetWord(c);
    // A named group's column shows its first field, under the group's name.
    sLONG field = std::max<sLONG>(columns[size_t(c)].second, 0);
    LayoutObject* object = nullptr;
    LayoutObject* label = nullptr;
    PlaceListColumn(LegacyRect{0, 0, 50, width}, columns[size_t(c)].first, field, object, label);
    if (columns[size_t(c)].second == -1 && label) {
      sLONG count = 0;
      VString name;
      bool unnamed = true;
      fSample->GetGroupInfo(columns[size_t(c)].first, count, name, 32, unnamed);
      static_cast<TextObject*>(label)->SetText(name);
    }
    if (!fPreview) {
      VString number;
      number.FromLong(c + 1);
      auto stem = [&](sLONG item, const char* fallback) {
        VString n = WizardString(852, 57, "Column");
        n += number;
        n += VString("_");
        n += WizardString(803, item, fallback);
        return n;
      };
      if (object) object->SetName(stem(33, "Field"));
      if (label) label->SetName(stem(35, "Text"));
    }
    if (object) {
      OffsetChain(object, ioX, 0);
      if (!outFields) outFields = object;
      AppendChain(object, fieldTail);
    }
    if (label) {
      OffsetChain(label, ioX, 0);
      if (!outLabels) outLabels = label;
      AppendChain(label, labelTail);
    }
    ioX = sWORD(ioX + width);
    outEdges.AddWord(ioX);
    ioX = sWORD(ioX + s.column);
  }
}
