#pragma once
// The font of a layout object's text: a style sheet of the database when it names one, else the
// platform's automatic font for the object's kind when that flag is set, else its own name, size
// and style. A small copyable value that the layout objects and the runtime form objects share.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}

// The automatic font: the look's control font (no name) at this size, plain; the size of a
// font description that names none.
constexpr nexa::sWORD kAutomaticFontSize = 12;

class VLayoutObjectFontSpec {
 public:
  VLayoutObjectFontSpec() = default;
  VLayoutObjectFontSpec(const nexa::VString& name, nexa::sWORD size, nexa::uWORD style, nexa::sWORD justification,
                        nexa::sLONG styleSheet, bool automatic);
  virtual ~VLayoutObjectFontSpec() = default;
  VLayoutObjectFontSpec(const VLayoutObjectFontSpec&) = default;
  VLayoutObjectFontSpec& operator=(const VLayoutObjectFontSpec&) = default;

  void CopyFrom(const VLayoutObjectFontSpec& other) { *this = other; }
  // Compares everything but the legacy font number.
  bool Equals(const VLayoutObjectFontSpec& other) const;
  bool Differs(const VLayoutObjectFontSpec& other) const { return !Equals(other); }

  const nexa::VString& GetFontNameRef() const { return fontName; }
  nexa::sWORD GetLineHeight() const { return lineHeight; }
  void SetLineHeight(nexa::sWORD value) { lineHeight = value; }
  nexa::sWORD GetFontNumber() const { return fontNumber; }
  bool HasStyleSheet() const { return styleSheet != -1; }
  // The description's own name, size and style apply (no style sheet, not automatic).
  bool IsExplicitFont() const { return !automatic && styleSheet == -1; }
  void ChangeStyle(nexa::uWORD bits, nexa::uWORD mask) { style = nexa::uWORD(bits | (style & ~mask)); }
  void SetStyleSheet(nexa::sLONG id);
  void SetAutomatic(bool flag);

  // A legacy font record of six 16-bit words: font number, size, justification, style, style
  // sheet, line height. 10 is read as justification 0; a size of 0 or less without style sheet
  // becomes 12.
  void ReadLegacyRecord(const nexa::sWORD record[6]);

  void LoadFromBag(const nexa::VValueBag* bag);
  nexa::VString SaveToBag(nexa::VValueBag& bag) const;  // answers the kind "LayoutObjectFontSpec"

  nexa::VString fontName;
  nexa::sWORD size = kAutomaticFontSize;
  nexa::sWORD lineHeight = 0;     // for the current font source; 0: not computed
  nexa::uWORD style = 0;          // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condensed, 64 extended
  nexa::sWORD fontNumber = 0;     // the legacy font number the name came from
  nexa::sWORD justification = 0;  // 0 default, 8 left, 9 right, 11 center
  nexa::sLONG styleSheet = -1;
  bool automatic = false;
};

// The names of the legacy font numbers: 0 and 1 are the standard system and application fonts.
nexa::VString GetLegacyFontName(nexa::sWORD number);
// The legacy number of a font name; 1 (the application font) for a name the table does not know.
nexa::sWORD GetLegacyFontNumber(const nexa::VString& name);
// The line height of the standard font when nothing can measure it.
nexa::sWORD GetStandardLineHeight();
// The property list's name of the automatic font.
nexa::VString GetAutomaticFontLabel();

// The legacy font table 'FON#' of an old form: font numbers and their names.
class LegacyFontTable {
 public:
  // A 16-bit count, then per font its number, a Pascal string name and padding to an even
  // length, in the given byte order. False (and an empty table) when the data ends inside it.
  bool LoadFromBytes(const nexa::uBYTE* data, size_t size, bool swapped);
  std::vector<nexa::uBYTE> SaveToBytes() const;  // native order
  const nexa::VString* Find(nexa::sWORD number) const;
  // A description with an explicit font whose number is neither 0 nor 1 takes the table's name.
  void ApplyTo(VLayoutObjectFontSpec& spec) const;
  size_t Count() const { return fEntries.size(); }

 private:
  struct Entry {
    nexa::sWORD number;
    nexa::VString name;
  };
  std::vector<Entry> fEntries;
};
