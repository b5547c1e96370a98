#pragma once
// How a layout object's outline and inside are painted. A small copyable value that the layout
// objects and the runtime form objects both hold.
#include <vector>

#include "forms/themes/VQzColor.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}

class VLayoutObjectDrawingSpec {
 public:
  VLayoutObjectDrawingSpec() = default;
  virtual ~VLayoutObjectDrawingSpec() = default;
  VLayoutObjectDrawingSpec(const VLayoutObjectDrawingSpec&) = default;
  VLayoutObjectDrawingSpec& operator=(const VLayoutObjectDrawingSpec&) = default;

  // Width 1, no hairline, dash 0, black outline, white fill, both modes 1. A new description
  // differs from a reset one by its dash index (1).
  void Reset();
  void CopyFrom(const VLayoutObjectDrawingSpec& other) { *this = other; }
  bool Equals(const VLayoutObjectDrawingSpec& other) const;
  bool Differs(const VLayoutObjectDrawingSpec& other) const { return !Equals(other); }

  void SetLineColorFromLong(nexa::sLONG value) { lineColor.SetFromLong(value); }
  void SetFillColorFromLong(nexa::sLONG value) { fillColor.SetFromLong(value); }
  nexa::sWORD GetLineColorIndex() const { return lineColor.GetIndex(); }
  nexa::sWORD GetFillColorIndex() const { return fillColor.GetIndex(); }
  // 0 when the colour is the transparent palette entry (-16), else the stored mode.
  nexa::sLONG GetEffectiveLineMode() const { return lineColor.GetIndex() == -16 ? 0 : lineMode; }
  nexa::sLONG GetEffectiveFillMode() const { return fillColor.GetIndex() == -16 ? 0 : fillMode; }
  // Clears the hairline flag and keeps the width at 1 or more.
  void SetLineWidth(nexa::sWORD width);

  // The bag holds only what differs from the keys' defaults, and the two colour elements.
  void LoadFromBag(const nexa::VValueBag& bag);
  nexa::VString SaveToBag(nexa::VValueBag& bag) const;  // answers the kind "LayoutObjectDrawingSpec"

  nexa::sWORD lineWidth = 1;
  bool hairline = false;
  nexa::sWORD dashIndex = 1;
  VQzColor lineColor;                    // black
  nexa::sLONG lineMode = 1;              // 0 none, 1 plain, 3 dashed; 2 only while converting legacy records
  VQzColor fillColor{255, 255, 255};     // white
  nexa::sLONG fillMode = 1;              // 0 none, 1 plain; 2 only while converting legacy records
};

// The legacy dash patterns of a line in mode 3 (indexes 1 to 10), as lengths on and off in line
// widths; empty for a plain line.
std::vector<double> GetLegacyDashLengths(nexa::sLONG index);

// A legacy pen and fill record as the 'DRAW' chunks and legacy object records give it.
struct LegacyPenRecord {
  nexa::uBYTE fillPattern[8] = {};
  nexa::uBYTE penPattern[8] = {};
  nexa::sWORD penSize = 1;
  nexa::sLONG foreColor = 0;   // legacy RGB long (negative: a palette index)
  nexa::sLONG backColor = 0;
  bool fillFlag = false;
  bool penFlag = false;
  bool hairlineFlag = false;
};

// The running drawing of a form reader: the last 'draw' or 'DRAW' read, with the variant that
// editable objects take and the blend a legacy pattern fill asked for.
class VLayoutObjectDrawingSpec_Reader : public VLayoutObjectDrawingSpec {
 public:
  VLayoutObjectDrawingSpec_Reader() = default;

  // The base from the bag, the alternate a copy of it with both modes 1.
  void LoadFromBag(const nexa::VValueBag& bag);
  // Converts a legacy pen and fill record into the base and the alternate.
  void ReadLegacyRecord(const LegacyPenRecord& record, bool plain);
  // Writes the current drawing into an object's description (mode 2 removed).
  void ApplyTo(VLayoutObjectDrawingSpec& target, bool useAlternate) const;

  VLayoutObjectDrawingSpec alternate;
  bool needsBlend = false;
  nexa::sWORD blendWeight = 0;

 private:
  bool Convert(const LegacyPenRecord& record, bool plain, bool isAlternate, VLayoutObjectDrawingSpec& into) const;
};
