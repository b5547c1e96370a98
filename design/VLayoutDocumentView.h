#pragma once
// The view that stands in for the form editor when a layout document is shown without one: it
// draws the document's current page, hosts the in-place text editor and the views of objects
// that have their own, and has them detach before it goes.
#include "platform/fenestra/VView.h"

class VLayoutDocument;

class VLayoutDocumentView : public nexa::VView {
 public:
  // Retains the document; without bounds the view keeps the default ones.
  explicit VLayoutDocumentView(VLayoutDocument* document, const nexa::VRect* bounds = nullptr);
  VLayoutDocument* GetDocument() const { return document; }

  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  // Every object of the inherited form, then of each page from page 0, is told its page is hidden.
  void DoPrepareDispose();

 protected:
  ~VLayoutDocumentView() override;

 private:
  VLayoutDocument* document = nullptr;
};
