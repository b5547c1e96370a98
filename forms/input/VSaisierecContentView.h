#pragma once
// The view that shows an input form in its window: the form's objects drawn through their own
// painters, and one frame per visible object, named after it, where the object lies (event
// scripts and the window's hit tests find objects by them). The mouse and the keys of the window
// go to the input form controller, not to the frames.
#include "forms/VFormContextContentView.h"

class saisierec;
class VFormScroller;
class VObjectRecord;

// The frame of one form object: its place in the window; the object draws itself.
class VFormFrame : public nexa::VFrame {
 public:
  VFormFrame(VObjectRecord* record, const nexa::VRect& bounds);
  VObjectRecord* GetObjectRecord() const { return fRecord; }

 protected:
  ~VFormFrame() override;

 private:
  VObjectRecord* fRecord;  // not owned: the form's definition owns it
};

// The controller's form may be made after the view: it is asked for each time.
class VSaisierecContentView : public VFormContextContentView {
 public:
  explicit VSaisierecContentView(saisierec* controller);
  // The frames again, for the objects of the current page (after a page change, a hide).
  void RebuildFrames();
  // Rebuilds the frames unless they already stand for the shown objects where they lie.
  void SyncFrames();
  // The form's pending invalid area goes to the window.
  void DrawInvalidRegion();
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  // An input method's composition goes to the text entry being edited.
  bool DoComposition(const nexa::VString& text, nexa::sLONG caret) override;
  // The form gets the space the window gives it (its frame), less a scroll bar on the right for a
  // form taller than that, and one along the bottom for a form wider (a window fitted to the
  // screen, a window made smaller than its form).
  void LayOutForm(nexa::GReal width, nexa::GReal height);
  // Null while the form fits.
  VFormScroller* GetScroller() const { return fScroller.Get(); }
  // Forgets the controller: the form is closing.
  void Detach();
  // Null once the form closed.
  saisierec* GetController() const { return fController; }
  // The part of the window the last drawing covered, and the drawings so far.
  const nexa::VRect& GetLastUpdateRect() const { return fLastUpdate; }
  nexa::sLONG GetDrawCount() const { return fDrawCount; }

 protected:
  ~VSaisierecContentView() override;

 private:
  bool FramesMatchObjects();

  saisierec* fController;  // not owned
  nexa::VRefPtr<VFormScroller> fScroller;
  nexa::VRect fLastUpdate;
  nexa::sLONG fDrawCount = 0;
};
