#pragma once
// A resource of a library database that the library's items use (a picture, a string list, a
// tip, object-method code, a choice list, a filter or format, a style sheet), with the number of
// items using it. An entry whose count is 0 when the library closes deletes its resource.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzDatabase;

class VObjectLibResourceEntry : public nexa::VRefCountable {
 public:
  VObjectLibResourceEntry(VQzDatabase* database, nexa::OsType type, nexa::sLONG id, const nexa::VString* name);

  bool IsSameAs(const VObjectLibResourceEntry& other) const;
  bool IsSame(VQzDatabase* database, nexa::OsType type, nexa::sLONG id, const nexa::VString* name) const;
  void AddUse() { ++fUseCount; }
  // The new count; it never goes below 0.
  nexa::sLONG RemoveUse();
  // Deletes the resource when no item uses it any more; a refused deletion keeps it.
  void DeleteResource();

  nexa::OsType GetType() const { return fType; }
  nexa::sLONG GetID() const { return fID; }
  nexa::sLONG GetUseCount() const { return fUseCount; }
  const nexa::VString& GetName() const { return fName; }

 protected:
  ~VObjectLibResourceEntry() override;

 private:
  nexa::OsType fType;
  nexa::sLONG fID;
  nexa::sLONG fUseCount = 1;
  nexa::VString fName;  // filters and formats are known by name
  VQzDatabase* fDatabase;  // not counted: the document keeps it open until the entries go
};

// Resource types of the entries.
constexpr nexa::OsType kLibResStyleSheet = nexa::MakeOsType('S', 't', 'l', 'N');
constexpr nexa::OsType kLibResStrings = nexa::MakeOsType('S', 'T', 'R', '#');
constexpr nexa::OsType kLibResTip = nexa::MakeOsType('H', 'E', 'Q', 'Z');
constexpr nexa::OsType kLibResCode = nexa::MakeOsType('C', 'C', 'Q', 'Z');
constexpr nexa::OsType kLibResChoiceList = nexa::MakeOsType('L', 'i', 's', 't');
constexpr nexa::OsType kLibResPicture = nexa::MakeOsType('P', 'I', 'C', 'T');
constexpr nexa::OsType kLibResFilter = nexa::MakeOsType('S', 'T', 'Q', 'Z');
