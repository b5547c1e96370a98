#pragma once
// The check box of a boolean column's cells (a click or the space key turns the value round) and
// the disclosure triangle of a break row (a click folds or unfolds the break).
#include "listbox/VGridControl.h"

class VGridCheckBox : public VGridControl {
 public:
  enum : nexa::sLONG { kValueMessage = 20001 };
  // Three states store a number (0, 1, 2; -1 to -4 are shown and never changed); two a boolean.
  explicit VGridCheckBox(bool threeState = false);

  bool IsThreeState() const { return fThreeState; }
  bool GetTitleRect(nexa::VRect& outRect, bool local) const override;
  bool HandleCellClick(nexa::VMouseEvent* event, const nexa::VPoint& point, nexa::sLONG row) override;
  // Space toggles.
  nexa::sLONG HandleCellKey(nexa::VKeyEvent* event) override;
  bool WantsKeys() const override { return true; }
  bool DoHitTest(const nexa::VPoint& local) const override;
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  // The look's state of a value: none (-1: nothing drawn), or what the look helper draws.
  nexa::sLONG GetLookState(nexa::sLONG value) const;
  // The value as a number: 0 or 1 for two states; -1 without a value.
  nexa::sLONG GetNumericValue() const;

 protected:
  ~VGridCheckBox() override;

 private:
  // False when there was nothing to turn.
  bool Toggle(nexa::sLONG row);
  bool fThreeState;
};

class VGridTreeItem : public VGridControl {
 public:
  enum : nexa::sLONG { kValueMessage = 20002 };
  VGridTreeItem();

  bool GetTitleRect(nexa::VRect& outRect, bool local) const override;
  // Tells the list box (the value: whether the Alt key was down, folding every level below).
  bool HandleCellClick(nexa::VMouseEvent* event, const nexa::VPoint& point, nexa::sLONG row) override;
  bool IsExpander() const override { return true; }
  // A triangle pointing right (collapsed) or down (expanded).
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  bool ToggleExpanded() { return fExpanded = !fExpanded; }
  bool IsExpanded() const { return fExpanded; }
  void SetExpanded(bool expanded) { fExpanded = expanded; }

 protected:
  ~VGridTreeItem() override;

 private:
  bool fExpanded = false;
};
