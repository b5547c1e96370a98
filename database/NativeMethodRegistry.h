#pragma once
// The routines a database offers its forms' methods by name (VQzDatabase::RegisterNativeMethod),
// as the language finds them, and a holder that offers a set of them for its own life.
#include <initializer_list>
#include <utility>

#include "database/VQzDatabase.h"

// The language asks the database of the calling method's context root for a name it knows as
// no project method. Installed on the first registration; installing again does nothing.
void InstallNativeMethodFinder();

// Registers the routines on the database until it goes (a dialog holds one while it is open).
class StNativeMethodRegistration {
 public:
  using Entry = std::pair<const char*, VNativeMethodHandler>;
  StNativeMethodRegistration(VQzDatabase* database, std::initializer_list<Entry> entries);
  ~StNativeMethodRegistration();
  StNativeMethodRegistration(const StNativeMethodRegistration&) = delete;
  StNativeMethodRegistration& operator=(const StNativeMethodRegistration&) = delete;

 private:
  nexa::VRefPtr<VQzDatabase> fDatabase;
  std::vector<Entry> fEntries;
};
