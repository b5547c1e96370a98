#pragma once
// The column-header pane of a list box: the headers of one group of columns. It can carry a
// companion view (drawn behind or along the headers) that it keeps at its virtual size, the
// width of all of its group's columns by the header height, whatever part of it shows.
#include "platform/fenestra/VCellScrolledView.h"

class VColHeaderScrolledView : public nexa::VCellScrolledView {
 public:
  VColHeaderScrolledView(nexa::VCellView* cellView, nexa::sLONG group);

  nexa::VView* GetCompanion() const { return fCompanion.Get(); }
  // Retains the view (null: none) and sizes it at once.
  void SetCompanion(nexa::VView* companion);

  void SetVirtualSizeBy(nexa::GReal dx, nexa::GReal dy) override;

 protected:
  ~VColHeaderScrolledView() override;

 private:
  void SizeCompanion();
  nexa::VRefPtr<nexa::VView> fCompanion;
};
