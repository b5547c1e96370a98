#pragma once
// The strip at the bottom of a dock view: a row of items from an 'XBAR' record, some aligned
// from the left and, after an 'XTAB', some from the right; a progress indicator takes the
// left items' place while a long operation runs. Clicks on it reach none of its items.
#include <vector>

#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VDockView;
class VProgressIndicator;
class VResourceFile;

class VStatusBar : public VView {
 public:
  // Built and installed in the dock view (replacing its status bar).
  VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number);
  ~VStatusBar() override;

  void LayoutItems();
  void SetDrawMode(uBYTE mode);
  void ShowProgress(VResourceFile* file, sWORD listId, sWORD index, sLONG maximum);
  void HideProgress();
  void AddProgress(sLONG delta);
  VProgressIndicator* GetProgress() const { return fProgress; }
  const std::vector<VFrame*>& GetLeftItems() const { return fLeftItems; }
  const std::vector<VFrame*>& GetRightItems() const { return fRightItems; }

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  bool DispatchClick(VClic& click) override {
    (void)click;
    return true;
  }
  void RemoveChild(VFrame* frame) override;

  virtual void SaveToResource(VResourceFile* file);

 private:
  std::vector<VFrame*> fLeftItems;
  std::vector<VFrame*> fRightItems;
  uBYTE fDrawMode = 0;
  VProgressIndicator* fProgress = nullptr;
};

}  // namespace oldbox
