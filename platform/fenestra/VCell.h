#pragma once
// A cell of a cell view that carries something of its own: a frame (a control) standing in it
// and a text. Plain cells have no object; the view's painting hooks draw them.
#include "platform/fenestra/VFrame.h"

namespace nexa {

class VCell : public VRefCountable {
 public:
  VCell();

  // The frame standing in the cell (retained); the view places it over the cell.
  VFrame* GetFrame() const { return fFrame.Get(); }
  void SetFrame(VFrame* frame) { fFrame = VRefPtr<VFrame>(frame); }
  const VString& GetText() const { return fText; }
  void SetText(const VString& text) { fText = text; }

 protected:
  ~VCell() override;

 private:
  VRefPtr<VFrame> fFrame;
  VString fText;
};

}  // namespace nexa
