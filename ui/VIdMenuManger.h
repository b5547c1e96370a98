#pragma once
// The menu bar numbers and shared menu ids that a structure's stored menus use, and the next free
// one when a bar or a shared menu is made (bars from 1, shared menus from 32000). A number handed
// out is taken at once, so two calls never give the same one until the numbers are read again.
#include <vector>

#include "platform/fundus/VObject.h"

class VQzDatabase;

class VIdMenuManger : public nexa::VRefCountable {
 public:
  explicit VIdMenuManger(VQzDatabase* database) : fDatabase(database) {}
  VQzDatabase* GetDatabase() const { return fDatabase; }

  // The numbers in use as read from the stored menus ("Qz_id" of each bar, "DistantID" of each
  // shared menu). Nothing when already loaded and not forced.
  void Load(bool force, const std::vector<nexa::sLONG>& barNumbers, const std::vector<nexa::sLONG>& sharedIds);
  bool IsLoaded() const { return fLoaded; }

  nexa::sLONG NextMenuBarNumber() { return NextFreeNumber(fBarNumbers, 1); }
  nexa::sLONG NextSharedMenuId() { return NextFreeNumber(fSharedIds, 32000); }
  // The smallest number from start up that the numbers do not hold; added to them.
  static nexa::sLONG NextFreeNumber(std::vector<nexa::sLONG>& numbers, nexa::sLONG start);

 private:
  bool fLoaded = false;
  VQzDatabase* fDatabase;
  std::vector<nexa::sLONG> fBarNumbers, fSharedIds;
};

// The stored list of a structure's menu bars ("LIBA"): a 32-bit count, then that many 32-bit bar
// resource ids, in the machine's order.
namespace MenuBarListData {
// Damaged: shorter than 3 bytes, or a count that is not the number of ids held.
bool IsDamaged(const std::vector<uint8_t>& bytes);
// The ids; none for a damaged list.
std::vector<nexa::sLONG> Read(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Write(const std::vector<nexa::sLONG>& ids);
// The ids after it move one place down; a list without the id stays as it is.
void RemoveId(std::vector<uint8_t>& bytes, nexa::sLONG id);
}  // namespace MenuBarListData
