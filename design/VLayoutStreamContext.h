#pragma once
// What a form layout's readers and writers keep while they walk its chunks: the current drawing
// and font descriptions, the entry attributes a 'SATT' chunk left for the next object, the
// layout version, the chain being read; on the writing side the descriptions written last.
#include <memory>

#include "design/VFormProperties.h"
#include "design/specs/VEntryAttributes.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "legacy/compat/IFFFile.h"

namespace nexa {
class VValueBag;
}

class GroupObject;
class LayoutChunkReader;
class LayoutChunkWriter;
class LayoutObject;
class VLayoutDocument;
class VLayoutPageList;

class VLayoutReadContext : public IFFClientFrame {
 public:
  explicit VLayoutReadContext(VLayoutDocument* document);
  virtual ~VLayoutReadContext();

  // Bits 0 to 3 of the load argument (-1 sets every bit).
  bool IsLoadOptionSet(nexa::sLONG bit) const { return (loadOptions >> bit) & 1; }

  // 'draw', 'font', 'DRAW', 'FONT', 'SATT': they change what the objects read afterwards take.
  nexa::sLONG ReadDrawChunk(LayoutChunkReader& chunk);
  nexa::sLONG ReadFontChunk(LayoutChunkReader& chunk);
  nexa::sLONG ReadLegacyDrawChunk(LayoutChunkReader& chunk);
  nexa::sLONG ReadLegacyFontChunk(LayoutChunkReader& chunk);
  nexa::sLONG ReadEntryAttributesChunk(LayoutChunkReader& chunk);
  // One of those chunks read when the tag is theirs: whether it was.
  bool ReadSpecChunk(nexa::sLONG tag, LayoutChunkReader& chunk);

  VLayoutDocument* document;
  nexa::sWORD version = 0;
  VLayoutObjectDrawingSpec_Reader drawing;
  VLayoutObjectFontSpec font;
  std::unique_ptr<VEntryAttributes> entryAttributes;
  bool hasLegacyTexts = false;
  nexa::VString legacyFilter;
  nexa::VString legacyText274;
  nexa::sLONG loadOptions = -1;
  nexa::sWORD defaultLineHeight = 12;
  VFormProperties properties;
  bool propertiesFilled = false;
  nexa::sLONG nameCounters[25] = {};
  // The design reader's pages: the list being built, the chain of the page being read.
  std::unique_ptr<VLayoutPageList> pages;
  nexa::sLONG pageCounter = 0;
  LayoutObject* chainFirst = nullptr;
  LayoutObject* chainLast = nullptr;
  LayoutObject* lastObject = nullptr;  // the object the chunks that follow it belong to
  nexa::sLONG nesting = 0;             // nested groups being read
  bool fontTableApplied = false;
};

// Nested groups a reader follows before it calls the layout malformed, and the deepest group the
// editor makes: a layout it saves always reads back.
constexpr nexa::sLONG kMaxLayoutNesting = 32;

class VLayoutWriteContext {
 public:
  VLayoutWriteContext(VLayoutDocument* document, IFFGroupContext* group) : group(group), document(document) {}

  // A 'draw' chunk unless the description equals the last written one (or when forced).
  nexa::sLONG WriteDrawingSpec(const VLayoutObjectDrawingSpec& spec, bool force = false);
  // A 'font' chunk unless the font source is the one written last (or when forced).
  nexa::sLONG WriteFontSpec(const VLayoutObjectFontSpec& spec, bool force = false);
  // A chunk 'CCQZ' with the bytes of the method's code resource from the document's form store.
  nexa::sLONG WriteMethodCode(nexa::sLONG methodID);
  nexa::sLONG WriteEntryAttributes(const VEntryAttributes& attributes);

  IFFGroupContext* group;  // the FORM being written
  VLayoutDocument* document;
  bool methodCode = false;  // groups and list boxes also write their members' method code
  VLayoutObjectDrawingSpec lastDrawing;
  bool hasLastDrawing = false;
  VLayoutObjectFontSpec lastFont;
  bool hasLastFont = false;
};

// The length-prefixed value bag of the chunks 'draw', 'font', 'LBOX' and 'WBVW'.
nexa::sLONG WriteBagChunk(IFFGroupContext* group, nexa::sLONG tag, const nexa::VValueBag& bag);
// Reads the bag of such a chunk; an empty bag for a length of 0 or less.
nexa::sLONG ReadBagChunk(LayoutChunkReader& chunk, nexa::VValueBag& bag);

// A new object of the class of an object chunk's tag, with its record kind (for its default
// name); null for any other tag.
LayoutObject* NewLayoutObjectForTag(nexa::sLONG tag, VLayoutDocument* document, nexa::sLONG* outKind);
bool IsObjectChunkTag(nexa::sLONG tag);
