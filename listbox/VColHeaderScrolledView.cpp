#include "listbox/VColHeaderScrolledView.h"

using namespace nexa;

VColHeaderScrolledView::VColHeaderScrolledView(VCellView* cellView, sLONG group)
    : VCellScrolledView(cellView, ECellPaneRole::ColHeader, group) {}

VColHeaderScrolledView::~VColHeaderScrolledView() = default;

void VColHeaderScrolledView::SetCompanion(VView* companion) {
  fCompanion = VRefPtr<VView>(companion);
  SizeCompanion();
}

void VColHeaderScrolledView::SetVirtualSizeBy(GReal dx, GReal dy) {
  VCellScrolledView::SetVirtualSizeBy(dx, dy);
  SizeCompanion();
}

void VColHeaderScrolledView::SizeCompanion() {
  if (!fCompanion) return;
  VRect bounds = fCompanion->GetBounds();
  bounds.SetSizeTo(GetVirtualWidth(), GetVirtualHeight());
  fCompanion->SetBounds(bounds);
}
