#include "listbox/VGridCellDisplayer.h"

#include "platform/fundus/VValueBag.h"

using namespace nexa;

VGridCellDisplayer& VGridCellDisplayer::operator=(const VGridCellDisplayer& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

void VGridCellDisplayer::SetFont(const VGridFont& font, sLONG mask, const VGridFont* base) {
  if (mask == 0) return;
  if (!fFont) fFont = std::make_unique<VGridFont>(base ? *base : font);
  fFont->CopyAttributes(font, mask);
}

void VGridCellDisplayer::SetFormat(const VGridFormat& format, sLONG mask, const VGridFormat* base) {
  if (!fFormat) fFormat = base ? std::make_unique<VGridFormat>(*base) : std::make_unique<VGridFormat>();
  fFormat->Copy(format, mask);
}

void VGridCellDisplayer::SetBackColor(const VGridColor& color, sLONG mask, const VGridColor* base) {
  if (!fBackColor) fBackColor = base ? std::make_unique<VGridColor>(*base) : std::make_unique<VGridColor>();
  fBackColor->Copy(color, mask);
}

void VGridCellDisplayer::CopyFrom(const VGridCellDisplayer& other) {
  if (other.fFont) fFont = std::make_unique<VGridFont>(*other.fFont);
  if (other.fFormat) fFormat = std::make_unique<VGridFormat>(*other.fFormat);
  if (other.fBackColor) fBackColor = std::make_unique<VGridColor>(*other.fBackColor);
}

void VGridCellDisplayer::ResolveBackColorsToWhite() {
  if (fBackColor) fBackColor->ResolvePlatformColorsToWhite();
}

void VGridCellDisplayer::ResolveFontColor() {
  if (fFont) fFont->ResolveAutomaticColor();
}

void VGridCellDisplayer::SaveToBag(VValueBag& bag) const {
  VString kind;
  if (fFormat) {
    VValueBag* element = new VValueBag;
    fFormat->SaveToBag(*element, kind);
    bag.AddElement(kind, element);
    element->Release();
  }
  if (fFont) {
    VValueBag* element = new VValueBag;
    fFont->SaveToBag(*element, kind);
    bag.AddElement(kind, element);
    element->Release();
  }
  if (fBackColor) {
    VValueBag* element = new VValueBag;
    fBackColor->SaveToBag(*element, kind);
    bag.AddElement(kind, element);
    element->Release();
  }
}

void VGridCellDisplayer::LoadFromBag(const VValueBag& bag) {
  if (const VValueBag* element = bag.GetElement("format")) {
    if (!fFormat) fFormat = std::make_unique<VGridFormat>();
    fFormat->LoadFromBag(*element);
  }
  if (const VValueBag* element = bag.GetElement("font")) {
    if (!fFont) fFont = std::make_unique<VGridFont>();
    fFont->LoadFromBag(*element);
  }
  if (const VValueBag* element = bag.GetElement("back_color")) {
    if (!fBackColor) fBackColor = std::make_unique<VGridColor>();
    fBackColor->LoadFromBag(*element);
  }
}
