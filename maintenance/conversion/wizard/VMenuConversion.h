#pragma once
// Menus and menu bars of the previous format (fixed big-endian records 'MENQ', 'BAQZ' and the bar
// list 'LIBA') as the value bags of tree menus that this program stores under the same types.
#include <map>
#include <vector>

#include "platform/fundus/VString.h"

class CPseudoResContainer;

class VLegacyMenuConverter {
 public:
  // `oldBarList` is the old bar list as stored (empty when the structure has none).
  VLegacyMenuConverter(nexa::sLONG major, bool clearItemBits1To4, bool clearItemBit6, std::vector<nexa::uBYTE> oldBarList);

  // One old resource, as stored, into the bytes to write in the new store; false when it is not
  // kept (an old menu record that cannot be read, or 'MEQZ').
  bool ConvertMenuResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& data);
  // The corrections of older releases to an old 'MENQ' record in the machine's order, in place.
  void FixOldMenuItems(std::vector<nexa::uBYTE>& data) const;

  // After the copy: the bars of older releases get a standard Edit menu as their second menu;
  // one alert names them. True.
  bool AddAutomaticEditMenu(CPseudoResContainer& store) const;
  const std::vector<nexa::sLONG>& GetBarsNeedingEditMenu() const { return fNeedEditMenu; }

 private:
  void ReadBarList(const std::vector<nexa::uBYTE>& list);

  nexa::sLONG fMajor;
  bool fClearBits1To4, fClearBit6;
  std::vector<nexa::uBYTE> fOldBarList;
  bool fBarListRead = false;
  std::map<nexa::sLONG, nexa::sLONG> fBarPositions;  // old bar id -> position from 1
  std::vector<nexa::sLONG> fNeedEditMenu;
};

constexpr nexa::sLONG kAutomaticEditMenuID = 33000;
