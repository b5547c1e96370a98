#pragma once
// The form-level settings of a layout that are not objects: layers, margins, passes, help id,
// form kind, print settings, the editor's view flags, break and header counts and the marker
// positions. Stored in the layout as the chunks 'Layr' (layers) and 'Rfor' (the record), and
// mapped to and from the form list's descriptor.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"

class LayoutChunkReader;
class LayoutChunkWriter;
class VFormInfo;

// The nine view flags, in their stored order.
enum : int {
  kViewShowRulers,
  kViewShowMaster,
  kViewShowGrid,
  kViewShowMarkers,
  kViewShowMarkerLabels,
  kViewShowLimits,
  kViewShowPaper,
  kViewShowInheritedForm,
  kViewTopToBottom,
  kViewFlagCount
};

struct FormRecord {
  FormRecord() { Reset(); }

  // The value fields cleared, layer 0 current, every layer visible and pickable.
  void Reset();
  // Version 2 and the fields the descriptor holds (280 bytes, big-endian); the form list's
  // further word is marker 22's.
  void FromDescriptor(const nexa::uBYTE* descriptor, nexa::sWORD lastMarker = 0);
  void FromFormInfo(const VFormInfo& info);
  // The reverse; bytes 221 and 222 become 0. The other bytes are left as given.
  void ToDescriptor(nexa::uBYTE* descriptor) const;
  nexa::sWORD GetLastMarkerWord() const { return nexa::sWORD(markers[22]); }

  // 'Layr': 16-bit count (10), current layer, then per layer visible, pickable and name.
  nexa::sLONG WriteLayers(LayoutChunkWriter& chunk) const;
  nexa::sLONG ReadLayers(LayoutChunkReader& chunk);
  // 'Rfor' version 2: 32-bit version, the values as a bag, the print record and the print data.
  // Nothing for a record of version 0.
  nexa::sLONG WriteFormRecord(LayoutChunkWriter& chunk) const;
  // Versions 1 and 2; another version is refused (the caller falls back to the descriptor).
  nexa::sLONG ReadFormRecord(LayoutChunkReader& chunk);

  nexa::uBYTE leftToRight = 1;  // the live page order: the negation of the stored top-to-bottom flag
  nexa::VString layerNames[10];
  nexa::uBYTE currentLayer = 0;
  nexa::uBYTE layerPickable[10] = {};
  nexa::uBYTE layerVisible[10] = {};
  nexa::sLONG version = 0;  // 0 none, 1 or 2
  nexa::sLONG menuBarId = 0;  // a menu bar number of the structure; 0 none
  nexa::sLONG leftMargin = 0;
  nexa::sLONG rightMargin = 0;
  nexa::sLONG modificationPass = 0;  // the bytes the form list reads as the design access group
  nexa::sLONG codePass = 0;          // and as the use access group
  nexa::sLONG labelMargin = 0;
  nexa::sLONG helpId = 0;
  nexa::sWORD formKind = 1;  // 0 to 6
  nexa::uBYTE hiliteMode = 0;
  nexa::uBYTE scaleType = 0;  // 0, 1 or 2
  nexa::uBYTE exported = 0;
  nexa::uBYTE printRecord[120] = {};
  // Shared by copies of the record (the undo of form property changes keeps one).
  std::shared_ptr<std::vector<nexa::uBYTE>> printData;
  nexa::uBYTE viewFlags[kViewFlagCount] = {};
  nexa::sLONG breakCount = 0;
  nexa::sLONG headerCount = 0;
  // Footer, header, detail and break markers first; the last is the form list's further word.
  nexa::uWORD markers[23] = {};
};
