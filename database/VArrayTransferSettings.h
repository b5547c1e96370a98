#pragma once
// The (array, field) pairs of the transfers between arrays and the records of a table, kept per
// process by the base context's owner until a call runs them: arrays to the selection (element
// i becomes the record at index i, new records beyond the selection) and the selection to
// arrays (field values of the selected records; field 0 gives record numbers).
//
// Codes: 52 no array, or an array that cannot take the field; 73 a numeric field with an
// array of another kind; 74 arrays of different sizes, or an array that cannot be prepared for
// the field; -108 no memory.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"

class VDataSource;
class VDataSource_array;
class VDBBaseContext;
class VDBLanguageContext;
class VDBQzTableProxy;

class VArrayTransferSettings : public nexa::VObject {
 public:
  struct Pair {
    VDataSource* source;  // retained
    VDBQzTableProxy* table;
    nexa::sWORD field;
  };
  struct Prepared {
    std::unique_ptr<VDataSource_array> array;
    VDBQzTableProxy* table;
    nexa::sWORD field;
  };

  ~VArrayTransferSettings() override;
  void Clear();
  bool IsEmpty() const { return fPairs.empty(); }
  // The arrays of the run in progress, one per pair of the run's table.
  const std::vector<Prepared>& GetPrepared() const { return fPrepared; }

 protected:
  nexa::sWORD Append(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
  std::vector<Pair> fPairs;
  std::vector<Prepared> fPrepared;
};

class VArrayToSelectionSettings : public VArrayTransferSettings {
 public:
  nexa::sWORD AddPair(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
  // The arrays go into the first pair's table's selection; the pairs of other tables are
  // ignored. The error that stopped it in outError (0 when it ran).
  bool Run(VDBLanguageContext* context, VDBBaseContext* base, nexa::sLONG a, nexa::sLONG b,
           nexa::sWORD* outError = nullptr);
};

class VSelectionToArraySettings : public VArrayTransferSettings {
 public:
  nexa::sWORD AddPair(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
  // The records from 0-based first to last (-1: to the end) of the first pair's table.
  bool Run(VDBBaseContext* base, nexa::sLONG first, nexa::sLONG last, nexa::sWORD* outError = nullptr);
};

// 0 when the array can hold the field's values, else the code that tells why not.
nexa::sWORD CheckArrayForField(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
// The array type that holds the values of a field kind (field 0: record numbers); 0 for none.
uint8_t ArrayTypeForField(VDBQzTableProxy* table, nexa::sWORD field);
