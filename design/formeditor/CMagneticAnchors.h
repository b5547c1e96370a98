#pragma once
// The pull of a moving or resized rectangle onto the edges, middles and baselines of the other
// objects of the form (within 4 units) and onto a spacing of 20 units beside them, and the
// dotted guides that show what it snapped to.
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VGraphicContext;
}
class LayoutEditor;
struct LegacyPoint;
class LayoutObject;

// One line of a rectangle: 0 top, 1 vertical middle, 2 bottom, 3 baseline (horizontal lines);
// 4 left, 5 horizontal centre, 6 right (vertical lines).
struct AnchorRecord {
  nexa::sLONG extentStart = 0;
  nexa::sLONG extentEnd = 0;
  nexa::sLONG linePos = 0;
  nexa::sLONG distance = 0x10000;  // no candidate yet
  nexa::sLONG count = 0;
  bool snapped = false;
  // Equal when both are unsnapped, or snapped onto the same line over the same span.
  bool SameGuide(const AnchorRecord& other) const;
};

constexpr nexa::sWORD kNoBaseline = 32000;
constexpr nexa::sLONG kAnchorLines = 7;

class CMagneticAnchors : public nexa::VObject {
 public:
  CMagneticAnchors(LayoutEditor* editor, LayoutObject* movingObject);
  CMagneticAnchors(LayoutEditor* editor, const LegacyRect& rect);

  // The rectangle offset by (dx, dy) against the objects of both chains (the second only when
  // it is another one); whether a snap was found.
  bool CheckMove(const LegacyRect& rect, nexa::sWORD dx, nexa::sWORD dy, LayoutObject* first, LayoutObject* second);
  // Only the two lines at the moving corner take part.
  bool CheckResize(const LegacyPoint& fixedCorner, const LegacyPoint& movingCorner, LayoutObject* first,
                   LayoutObject* second);
  // The point moved by the chosen snaps.
  void ApplySnap(LegacyPoint& point) const;
  // The corrections the chosen snaps ask of a displacement (0 without a snap on that axis).
  nexa::sWORD HorizontalCorrection() const;
  nexa::sWORD VerticalCorrection() const;

  static void GetRectLines(const LegacyRect& rect, nexa::sWORD baseline, nexa::sWORD out[kAnchorLines]);
  static void GetObjectLines(const LayoutObject* object, nexa::sWORD out[kAnchorLines]);

  LayoutObject* movingObject = nullptr;
  nexa::sWORD movingLines[kAnchorLines] = {};
  nexa::sWORD bestHorizontal = -1;
  nexa::sWORD bestVertical = -1;
  LegacyRect movingRect;
  AnchorRecord anchors[kAnchorLines];
  LayoutEditor* editor = nullptr;

 private:
  void Reset();
  bool Compute(LayoutObject* first, LayoutObject* second, nexa::uLONG lineMask);
  void Consider(nexa::sLONG line, const nexa::sWORD other[kAnchorLines], const LayoutObject* object);
  void ChooseBest(nexa::sLONG from, nexa::sLONG to, nexa::sWORD& best);
};

// The guides on screen, kept by the editor during a move or a resize.
struct LayoutGuides {
  AnchorRecord anchors[kAnchorLines];
  LayoutEditor* editor = nullptr;
  LegacyRect horizontalArea, verticalArea;
  bool horizontalShown = false, verticalShown = false;
  bool changed = false;

  void Init(LayoutEditor* e);
  // Takes the anchors' state and erases the directions that changed.
  void Update(bool magnetismOn, const CMagneticAnchors& magnets);
  void Draw(nexa::VGraphicContext& context);
  void Erase(bool horizontal, bool vertical);
};

// The program-wide magnetism; Control held inverts it for the moment.
bool SetMagnetism(bool on);
bool IsMagnetismOn();
bool IsMagnetismActive(bool controlDown);
