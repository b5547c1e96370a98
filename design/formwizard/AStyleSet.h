#pragma once
// A style set: the font, justification, look, border and colours that the wizard gives each kind
// of object it generates, by style number. Odd numbers below 1000 are fields, the next even
// number their labels; 1000 to 1005 group boxes, 1019 variables, other numbers from 1000 texts.
// Built-in sets are 'StyS' resources of the dialog database; a set the user changed is a 'StyS'
// pseudo-resource of the host database, its id kept negated.
//
// Record (16-bit words, host byte order): version 1, id, count, then the styles one after
// another, each at an even offset: number, font source (0 none, -1 given here, n > 0 an entry of
// the style-sheet list), font number (-1: look it up by name), face, size, justification, look,
// border, foreground and background colour codes (-10 transparent), the font name as a
// length-prefixed string and a padding byte after a name of even length.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

struct AStyle {
  nexa::sWORD number = 0;
  nexa::sWORD fontSource = 0;
  nexa::sWORD fontNumber = 0;
  nexa::sWORD face = 0;
  nexa::sWORD size = 0;
  nexa::sWORD justification = 0;
  nexa::sWORD look = 0;
  nexa::sWORD border = 0;
  nexa::sWORD foreground = 0;
  nexa::sWORD background = 0;
  nexa::VString fontName;
};

constexpr nexa::sWORD kStyleTransparent = -10;

// The offsets of the styles of a set record; false when it is not a set (another version, a
// style running past the end, a count the record does not hold).
bool ParseStyleSetRecord(const std::vector<nexa::uBYTE>& data, std::vector<size_t>& outOffsets);
// The style at an offset the parse gave.
AStyle ReadStyleEntry(const std::vector<nexa::uBYTE>& data, size_t at);
void AppendStyleEntry(std::vector<nexa::uBYTE>& data, const AStyle& style);

namespace nexa {
class VFont;
}
class LayoutObject;
class VQzColor;

// A colour code of the wizard's records as a colour: 0 to 7 the fixed colours (0 and 1 exchange
// for a background), 1000 and 1001 the automatic line and fill colours, 256 + n entry n of the
// program's colour list, or of the 256-colour system palette while the program has none (the
// last entry for codes beyond it).
VQzColor WizardColor(nexa::sWORD code, bool background);

class AStyleSet : public nexa::VObject {
 public:
  // The record must parse (LoadStyleSet checks it).
  AStyleSet(std::vector<nexa::uBYTE> data, nexa::sWORD id);
  ~AStyleSet() override = default;

  nexa::sWORD GetID() const { return fID; }
  nexa::sLONG CountStyles() const { return nexa::sLONG(fOffsets.size()); }
  const std::vector<nexa::uBYTE>& GetData() const { return fData; }
  bool IsChanged() const { return fChanged; }

  // The style of that number, else the fallback: the default data style for odd numbers below
  // 1000, the default data style + 1 for the others. Nothing for a set of fewer than two styles.
  bool Find(nexa::sWORD number, AStyle& out) const;
  bool Has(nexa::sWORD number) const;
  // The font a style draws its text with, to measure it: the style's own font at 72 dpi when it
  // gives one, else the toolbox's standard font 2 (retained for the caller).
  nexa::VFont* RetainFontOf(nexa::sWORD number) const;
  // Gives the object the style's border, look, font (for an entry object only when its data
  // takes a font) and colours; a transparent background (or an entry object that is not
  // filled) leaves it unfilled. Nothing when the set has no such style.
  void Apply(LayoutObject& object, nexa::sWORD number) const;
  nexa::sWORD GetDefaultDataStyle() const { return fDefaultDataStyle; }
  void SetDefaultDataStyle(nexa::sWORD number) { fDefaultDataStyle = number; }

  // Starts an edit of a style of that number, made from its fallback when the set lacks it;
  // false (and nothing changed) when there is neither.
  bool EnsureStyle(nexa::sWORD number);
  // Changes the style during an edit; false when the set has no style of that number.
  bool SetStyle(const AStyle& style);
  // Keeps the edit (the set is then changed) or goes back to the set as it was.
  void EndEdit(bool keep);

  // Saves the set: a built-in set (or any, when forced) becomes a new user set; a changed user set
  // overwrites its record; an unchanged one stays as it is. 0 and the set's id after it, or the
  // store's error (-1 without a writable store or a free id), the set unchanged.
  nexa::sWORD Save(bool force, nexa::sWORD& outID);
  // After a save whose result could not be used: the set is again the one of that id, changed
  // or not, as before the save.
  void ForgetSave(nexa::sWORD id, bool changed);

 private:
  bool FindOffset(nexa::sWORD number, size_t& out) const;
  void Reparse();

  std::vector<nexa::uBYTE> fData;
  std::vector<nexa::uBYTE> fSaved;  // the set before an edit
  bool fEditing = false;
  std::vector<size_t> fOffsets;
  nexa::sWORD fID;
  nexa::sWORD fDefaultDataStyle = 1;
  bool fChanged = false;
};

// A built-in set (id > 0) or a user set (id <= 0: 'StyS' -id of the host database); null when it
// is missing or damaged. Font names given without a number get their number.
AStyleSet* LoadStyleSet(nexa::sWORD id);
