#pragma once
// A gap between the items of a tool or status bar: a separator draws its line, a plain space
// stays empty. A space at the start of a row or column takes no room (the bar moves it away).
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

constexpr uLONG kKindSpace = 0x58535043;  // 'XSPC'

class VSpace : public VFrame {
 public:
  VSpace(VView* parent, bool isSeparator);

  uLONG GetKind() const override { return kKindSpace; }
  void Draw(VPainter& painter) override;
  VFrame* Clone(VView* parent, VPainter* painter) override;
  bool IsSeparator() const { return fIsSeparator != 0; }

 private:
  sLONG fIsSeparator;
};

}  // namespace oldbox
