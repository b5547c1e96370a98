#pragma once
// Small routines the form editor shares: an object's event mask as properties and as text, the
// legacy colour numbers, a point typed as text, and the accumulator of what a change redraws.
#include <array>
#include <vector>

#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VFrame;
}
class LayoutObject;
class PropertyDisplayer;

// Property ids 370 to 429 are the bits 0 to 59 of an object's event mask.
constexpr nexa::sLONG kFirstEventProperty = 370;
constexpr nexa::sLONG kLastEventProperty = 429;
// The bit as a number 0 or 1 for an id of the range; false for other ids.
bool GetEventProperty(nexa::uLONG8 mask, nexa::sLONG id, PropertyDisplayer& holder);
// Sets (value 1) or clears the bit of the id; with allApplicable (the Control key down) every bit
// whose property the object reports applicable. False for other ids.
bool SetEventProperty(const LayoutObject& object, nexa::uLONG8& mask, nexa::sLONG id, PropertyDisplayer& holder,
                      bool allApplicable, bool& changed);

// 64 characters "0" and "1": character i for bit i.
nexa::VString EventMaskToText(nexa::uLONG8 mask);
// The first 64 characters at most: "1" sets the bit, "0" clears it, anything else leaves it.
void EventMaskFromText(const nexa::VString& text, nexa::uLONG8& mask);
// The mask of a stored text: the bits of its "1" characters.
inline nexa::uLONG8 EventMaskFromText(const nexa::VString& text) {
  nexa::uLONG8 mask = 0;
  EventMaskFromText(text, mask);
  return mask;
}

// A legacy colour number as a colour value (red + green x 256 + blue x 65536): 0 to 7 the legacy
// table (0 and 1 swapped by invert), 1000 and 1001 the two special values -1 and -2, others the
// program's colour list from 256 (the default colour, black, while the list is empty).
nexa::sLONG ColorFromLegacyIndex(nexa::sLONG index, bool invert);
// The program's colour list: 16-bit red, green and blue of each entry.
void SetProgramColorList(std::vector<std::array<nexa::uWORD, 3>> colors);

// ":H,V": the numbers before and after the comma; false without the colon or the comma.
bool ParsePointText(const nexa::VString& text, nexa::sLONG& outH, nexa::sLONG& outV);
inline bool RectsEqual(const LegacyRect& a, const LegacyRect& b) { return a == b; }

// Collects the rectangles a change touches (each normalised, moved by the offsets and grown by
// 5) and has the view redraw their union grown by 16.
class VRedrawAccumulator {
 public:
  void Begin(nexa::VFrame* view);
  void AddRect(const LegacyRect& r);
  void AddObject(const LayoutObject& object);
  void Flush();
  bool HasArea() const { return hasArea; }
  const LegacyRect& GetArea() const { return area; }
  nexa::sWORD dh = 0, dv = 0;

 private:
  nexa::VFrame* view = nullptr;
  bool hasArea = false;
  LegacyRect area;
};

// --- numbered names ---
// The name without its trailing digits, cut so that the counter fits, then the counter (its low
// 16 bits) in decimal: at most 31 characters.
void AppendNameCounter(nexa::VString& name, nexa::sLONG counter);
// The same on a length-prefixed legacy name of at most 31 characters (a 32-byte buffer).
void AppendNameCounterPascal(nexa::uBYTE* name32, nexa::sLONG counter);

// The form editor's saved window record among legacy resources: a type 0x66xxxxxx of 24 bytes.
bool IsEditorWindowRecord(nexa::OsType type, nexa::sLONG size);

class VFormInfo;
class VQzDatabase;
// The project forms by name (then those of the component databases that share theirs, when
// asked), each retained; kind 0 takes every kind. A name already listed keeps its first form.
struct FormsByName {
  std::vector<std::pair<nexa::VString, VFormInfo*>> entries;  // sorted by name, retained
  FormsByName() = default;
  FormsByName(const FormsByName&) = delete;
  FormsByName& operator=(const FormsByName&) = delete;
  ~FormsByName() { Clear(); }
  void Clear();
};
void ListFormsByName(VQzDatabase* database, FormsByName& out, nexa::sWORD formKind, bool includeComponents);
