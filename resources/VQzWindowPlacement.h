#pragma once
// Where a new window goes: a kind and an offset on each axis of the screen's working area, and
// optional sizes (the size it prefers, the least it may have).
#include "platform/pictor/PictorTypes.h"
#include "platform/pictor/VRect.h"

class VQzWindowPlacement {
 public:
  // Kinds on each axis: 0 from the left (top) edge plus the offset; 1 centred and shifted by the
  // offset; 2 at the right (bottom) edge less the offset; 3 from edge to edge less the offsets
  // (the size changes); 5 where it is; any other: centred across, and a third of the free height
  // below the top down.
  VQzWindowPlacement(nexa::sLONG horizontalKind, nexa::sLONG verticalKind, nexa::GReal horizontalOffset,
                     nexa::GReal verticalOffset)
      : fHorizontalKind(horizontalKind),
        fVerticalKind(verticalKind),
        fHorizontalOffset(horizontalOffset),
        fVerticalOffset(verticalOffset) {}

  nexa::sLONG GetHorizontalKind() const { return fHorizontalKind; }
  nexa::sLONG GetVerticalKind() const { return fVerticalKind; }
  nexa::GReal GetHorizontalOffset() const { return fHorizontalOffset; }
  nexa::GReal GetVerticalOffset() const { return fVerticalOffset; }

  void SetPreferredSize(nexa::GReal width, nexa::GReal height) { fPreferred = {true, width, height}; }
  void SetMinimumSize(nexa::GReal width, nexa::GReal height) { fMinimum = {true, width, height}; }
  // False, and the value left alone, when it was not given.
  bool GetPreferredWidth(nexa::GReal& out) const { return fPreferred.Get(fPreferred.width, out); }
  bool GetPreferredHeight(nexa::GReal& out) const { return fPreferred.Get(fPreferred.height, out); }
  bool GetMinimumWidth(nexa::GReal& out) const { return fMinimum.Get(fMinimum.width, out); }
  bool GetMinimumHeight(nexa::GReal& out) const { return fMinimum.Get(fMinimum.height, out); }

  // The rectangle grown to the least sizes (never shrunk).
  nexa::VRect Enlarged(const nexa::VRect& bounds) const;
  // A new window of no rectangle of its own: the preferred size (else the one given), at least
  // the least size, placed in the working area.
  nexa::VRect DefaultBounds(const nexa::VRect& fallbackSize, const nexa::VRect& workingArea) const;
  // The window moved (and for kind 3 sized) in the working area by the kinds and offsets.
  nexa::VRect Place(const nexa::VRect& window, const nexa::VRect& workingArea) const;

 private:
  struct Size {
    bool given = false;
    nexa::GReal width = 0, height = 0;
    bool Get(nexa::GReal value, nexa::GReal& out) const {
      if (given) out = value;
      return given;
    }
  };
  nexa::sLONG fHorizontalKind;
  nexa::sLONG fVerticalKind;
  nexa::GReal fHorizontalOffset;
  nexa::GReal fVerticalOffset;
  Size fPreferred;
  Size fMinimum;
};
