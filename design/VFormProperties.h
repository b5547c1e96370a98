#pragma once
// The form's own properties, kept by its layout document: events, size rule, options and the
// inherited form, stored in the layout's chunk 'FLAG', over the form record (layers, markers,
// print settings: 'Layr' and 'Rfor') whose members the form list's descriptor shares.
#include "design/FormRecord.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VString.h"

class LayoutChunkReader;
class LayoutChunkWriter;

// The form method's events of a new form.
constexpr nexa::uLONG8 kDefaultFormEventMask = 0xF9C061001EBD27FFull;
constexpr size_t kFormDescriptorSize = 280;

struct VFormProperties : FormRecord {
  VFormProperties() { formKind = 1; }

  nexa::uLONG8 eventMask = kDefaultFormEventMask;
  nexa::uBYTE noSort = 0;
  nexa::VString sizeStringName;  // the object whose corner sets the form size; empty: automatic
  nexa::VString secondText;
  nexa::sWORD formHorizontalSize = 0;  // positive: fixed width; else margins around the objects
  nexa::sWORD formVerticalSize = 0;
  nexa::sWORD styleIndex = 0;          // the background painter
  nexa::sLONG protectionStamp = 0;     // not 0: protected against editing
  nexa::sWORD printVRes = 0;
  nexa::sWORD printHRes = 0;
  LegacyRect printPageRect{0, 0, -1, -1};
  nexa::sWORD inheritedTable = 0;
  nexa::VString inheritedName;         // at most 31 characters; empty: none
  nexa::uBYTE showPageZero = 0;
  nexa::sLONG modificationCount = 0;
  nexa::sWORD sizeLimits[4] = {0, 0x7FFF, 0, 0x7FFF};  // minimum and maximum width, minimum and maximum height
  nexa::uBYTE option[10] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0};  // option[1] .. option[9]
  // What the form's information dialog sets that nothing else keeps: the look (0, -1, 5, 6 or
  // 7), the end user's editing id (0: end users cannot edit the form), right-to-left and
  // published.
  nexa::sLONG look = 0;
  nexa::sLONG endUserEditId = 0;
  nexa::uBYTE rightToLeft = 0;
  nexa::uBYTE published = 0;
  // 'FLAG': noSort, the low mask, size limits and sizes, size code, options, strings, style
  // index, inherited form, the full mask, option bytes and the modification count. Older chunks
  // end early and keep the defaults of what they lack; version 1 masks lose the bits outside the
  // default mask.
  void WriteFlags(LayoutChunkWriter& chunk) const;
  void ReadFlags(LayoutChunkReader& chunk, nexa::sWORD version, bool runtimeDefaults);
  // 'Finf': a 16-bit version (1), the look, the end user's editing id, right-to-left and
  // published. Written only when one of them differs from a new form's, so that layouts without
  // it (every older one) read as new forms' values and are written back as they were.
  bool HasFormInfo() const { return look != 0 || endUserEditId != 0 || rightToLeft != 0 || published != 0; }
  void ResetFormInfo() { look = endUserEditId = 0, rightToLeft = published = 0; }
  void WriteFormInfo(LayoutChunkWriter& chunk) const;
  void ReadFormInfo(LayoutChunkReader& chunk);

  // The form list's descriptor (big-endian, as the list stores it).
  void ApplyDescriptor(const nexa::uBYTE* descriptor, nexa::sWORD lastMarker = 0) {
    FromDescriptor(descriptor, lastMarker);
  }
  // The descriptor of these properties; name, form key and form method id are left as given.
  void BuildDescriptor(nexa::uBYTE* descriptor) const { ToDescriptor(descriptor); }
};
