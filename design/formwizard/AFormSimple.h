#pragma once
// The wizard's own looks: a frame of bands, pictures and lines drawn with the form's objects,
// the page and record numbers, date and time and title in a header band, the button bar set
// apart from the fields. Styles 3 to 8.
#include "design/formwizard/AFormDecorator.h"

// The frame and field groups of a style that draws its own, declared at once in its class.
#define QZ_FORM_STYLE_FRAME_OVERRIDES                                                                          \
  LayoutObject* BuildFrame(const LegacyRect& area, LegacyRect& outInner, nexa::sWORD content, nexa::sWORD bar, \
                           bool list) override;                                                                \
  bool PlaceFieldGroup(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioNext, LayoutObject*& outFirst,   \
                       LayoutObject*& outDecoration) override;                                                 \
  LayoutObject* DecorateFieldGroup(const LegacyRect& r, LayoutObject* labels, LayoutObject* fields) override

// The list and button bar of a style that decorates its own, declared at once in its class.
#define QZ_FORM_STYLE_LIST_OVERRIDES                                                                                   \
  LayoutObject* DecorateList(nexa::sWORD innerTop, const VWordArray& edges, const LegacyRect& slot, LayoutObject* bar, \
                             LayoutObject* labels, LayoutObject* fields) override;                                     \
  LayoutObject* DecorateButtonBar(LayoutObject* bar, const LegacyRect& slot, LegacyRect& inner, bool list,             \
                                  nexa::sWORD placement) override

class AFormSimple : public AFormDecorator {
 public:
  LayoutObject* BuildPageFrame(const LegacyRect& page, LegacyRect& outFree) override;
  LayoutObject* BuildListForm(nexa::sLONG width, const VWordArray& widths) override;
  PageSpacing GetPageSpacing() const override { return {10, 6, 10, 5, 5}; }
  ListSpacing GetListSpacing() const override { return {5, 5, 2, 3, 3, 3}; }

  // The frame in the area: its first object and the rectangle inside it. content and bar: the
  // heights a list form needs inside (0 for page forms).
  virtual LayoutObject* BuildFrame(const LegacyRect& area, LegacyRect& outInner, nexa::sWORD content, nexa::sWORD bar,
                                   bool list) = 0;
  // What the style draws around the bar in its slot; inner: the fields' rectangle, which the
  // style may make smaller.
  virtual LayoutObject* DecorateButtonBar(LayoutObject* /*bar*/, const LegacyRect& /*slot*/, LegacyRect& /*inner*/,
                                          bool /*list*/, nexa::sWORD /*placement*/) {
    return nullptr;
  }
  virtual nexa::sWORD GetButtonBarGap() const { return 5; }
  virtual nexa::sWORD GetFooterGap() const { return 2; }
  virtual LegacyRect GetFrameInset(const LegacyRect& r, bool /*list*/) const { return r; }

 protected:
  // The band's action objects from left to right in slots 100 wide (several pages, page number,
  // record number), a line after each; left moves past them. Whether one was made.
  bool MakeBandObjectsLeft(LayoutObject*& tail, LayoutObject*& first, nexa::sWORD top, nexa::sWORD height, nexa::sWORD& left,
                           nexa::sWORD right, nexa::sWORD lineColour);
};

class AFormDSimple : public AFormSimple {
 public:
  nexa::sWORD GetStyleNumber() const override { return 3; }
  QZ_FORM_STYLE_FRAME_OVERRIDES;
  QZ_FORM_STYLE_LIST_OVERRIDES;
};

class AFormDMetallica : public AFormSimple {
 public:
  nexa::sWORD GetStyleNumber() const override { return 4; }
  PageSpacing GetPageSpacing() const override { return {10, 6, 10, 20, 30}; }
  ListSpacing GetListSpacing() const override { return {8, 6, 2, 6, 20, 5}; }
  nexa::sWORD GetButtonBarGap() const override { return 20; }
  nexa::sWORD GetFooterGap() const override { return IsPrintKind() ? 20 : 2; }
  LegacyRect GetGroupMargins() const override;
  QZ_FORM_STYLE_FRAME_OVERRIDES;
  QZ_FORM_STYLE_LIST_OVERRIDES;
};

class AFormDSimple3D : public AFormSimple {
 public:
  nexa::sWORD GetStyleNumber() const override { return 6; }
  PageSpacing GetPageSpacing() const override { return {10, 6, 10, 15, 15}; }
  ListSpacing GetListSpacing() const override { return {7, 5, 2, 4, 4, 4}; }
  LegacyRect GetFrameInset(const LegacyRect& r, bool list) const override;
  LayoutObject* BuildFrame(const LegacyRect& area, LegacyRect& outInner, nexa::sWORD content, nexa::sWORD bar,
                           bool list) override;
};

class AFormDLook3D : public AFormDSimple3D {
 public:
  nexa::sWORD GetStyleNumber() const override { return 5; }
  ListSpacing GetListSpacing() const override {
    return {6, 6, 2, 3, nexa::sWORD(IsPrintKind() ? 5 : 3), 3};
  }
  nexa::sWORD GetButtonBarGap() const override { return 10; }
  nexa::sWORD GetFooterGap() const override { return IsPrintKind() ? 2 : 1; }
  LegacyRect GetFrameInset(const LegacyRect& r, bool list) const override;
  QZ_FORM_STYLE_LIST_OVERRIDES;
};

class AFormDNext : public AFormSimple {
 public:
  nexa::sWORD GetStyleNumber() const override { return 7; }
  PageSpacing GetPageSpacing() const override { return {10, 6, 10, 15, 15}; }
  ListSpacing GetListSpacing() const override { return {5, 7, 2, 3, 5, 5}; }
  nexa::sWORD GetFooterGap() const override { return 10; }
  LayoutObject* BuildFrame(const LegacyRect& area, LegacyRect& outInner, nexa::sWORD content, nexa::sWORD bar,
                           bool list) override;
  QZ_FORM_STYLE_LIST_OVERRIDES;
};

class AFormDCactus : public AFormSimple {
 public:
  nexa::sWORD GetStyleNumber() const override { return 8; }
  LayoutObject* BuildFrame(const LegacyRect& area, LegacyRect& outInner, nexa::sWORD, nexa::sWORD, bool) override {
    outInner = area;
    return nullptr;
  }
};
