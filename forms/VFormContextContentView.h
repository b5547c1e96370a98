#pragma once
// The view through which a form that has no window of its own (a record shown in a view, a form
// laid out for printing) is drawn: the form paints itself, background first, in the view's part.
// The input form's view builds on it.
#include "platform/fenestra/VView.h"

class VFormContext;

class VFormContextContentView : public nexa::VContentView {
 public:
  // Without a form the view draws only its own background.
  explicit VFormContextContentView(VFormContext* context = nullptr) : fFormContext(context) {}
  VFormContext* GetFormContext() const { return fFormContext; }
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;

 protected:
  ~VFormContextContentView() override;

 private:
  VFormContext* fFormContext;  // not owned: the form owns its view
};
