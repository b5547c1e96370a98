#pragma once
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VPoint.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace nexa {

// A dash sequence for lines: lengths on, off, on, off... in drawing units.
class VLineDashPattern {
 public:
  VLineDashPattern() = default;
  void AddDash(GReal on, GReal off) { fDashes.push_back(on); fDashes.push_back(off); }
  void Clear() { fDashes.clear(); }
  bool IsEmpty() const { return fDashes.empty(); }
  const std::vector<GReal>& GetDashes() const { return fDashes; }
  // The dashes of a standard line pattern (empty for plain lines and unknown numbers).
  static VLineDashPattern FromStdPattern(PatternStyle style);
  bool operator==(const VLineDashPattern& o) const { return fDashes == o.fDashes; }

 private:
  std::vector<GReal> fDashes;
};

// A paint for fills or lines: a standard pattern (the legacy 8 x 8 fill patterns, the dash
// styles of lines) or a gradient. Patterns are shared and immutable once made.
class VPattern : public VRefCountable {
 public:
  enum Kind { kStandard, kAxialGradient, kRadialGradient };

  // Standard patterns are made once and shared; an unknown style gives the plain fill.
  static VPattern* RetainStdPattern(PatternStyle style);

  Kind GetKind() const { return fKind; }
  PatternStyle GetPatternStyle() const { return fStyle; }
  bool IsLinePattern() const { return fStyle >= PAT_LINE_PLAIN; }
  // The 8 rows of a legacy fill pattern (most significant bit leftmost); zeros otherwise.
  const uBYTE* GetBits() const { return fBits; }

  // A new Cairo pattern painting with this pattern, the foreground colour where its bits are
  // set; null for plain fills and line patterns (the colour alone paints). The caller destroys it.
  virtual cairo_pattern_t* CreateCairoPattern(const VColor& foreground) const;

 protected:
  explicit VPattern(Kind kind, PatternStyle style = PAT_FILL_PLAIN) : fKind(kind), fStyle(style) {}
  ~VPattern() override = default;

 private:
  Kind fKind;
  PatternStyle fStyle;
  uBYTE fBits[8] = {};
};

enum GradientWrapMode : sLONG { GRADIENT_WRAP_PAD = 0, GRADIENT_WRAP_REPEAT = 1, GRADIENT_WRAP_REFLECT = 2 };

// A gradient between colour stops at offsets 0..1: along a line (axial) or between two circles
// (radial).
class VGradientPattern : public VPattern {
 public:
  static VGradientPattern* CreateAxial(const VPoint& start, const VPoint& end);
  static VGradientPattern* CreateRadial(const VPoint& startCenter, GReal startRadius, const VPoint& endCenter,
                                        GReal endRadius);
  void AddColorStop(GReal offset, const VColor& color);
  void SetWrapMode(GradientWrapMode mode) { fWrap = mode; }

  cairo_pattern_t* CreateCairoPattern(const VColor& foreground) const override;

 private:
  VGradientPattern(Kind kind) : VPattern(kind) {}
  struct Stop {
    GReal offset;
    VColor color;
  };
  VPoint fStart, fEnd;
  GReal fStartRadius = 0, fEndRadius = 0;
  std::vector<Stop> fStops;
  GradientWrapMode fWrap = GRADIENT_WRAP_PAD;
};

}  // namespace nexa
