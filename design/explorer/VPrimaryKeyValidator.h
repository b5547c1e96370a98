#pragma once
// The primary keys of a database's tables, which its journal needs: the engine's check turned
// into counts (the open sequence refuses an enabled journal while journaled tables have a bad
// key), the "PRIMARY_KEYS_ERRORS" dialog and the modeless "wpk_WIZARD" window (one at a time).
//
// The engine's answer is a JSON object with "tables": one object per reported table with its
// "id" (UUID text), "name", "number" and "primaryKeyValidityState" (2 duplicate values, 3 null
// values, 4 no primary key).
#include "platform/fundus/Kernel.h"

class VQzDatabase;
namespace nexa {
class VJSONObject;
}

// The engine's check of a database's tables into out. The engine keys every record of a table by
// its number, which is never null nor repeated: the check installed at start reports no table.
using PrimaryKeyCheck = void (*)(VQzDatabase& database, nexa::VJSONObject& out);
// Answers the check it replaces (a test gives the answers of an engine with other keys).
PrimaryKeyCheck SetPrimaryKeyCheck(PrimaryKeyCheck check);

class VPrimaryKeyValidator {
 public:
  explicit VPrimaryKeyValidator(VQzDatabase* database);
  ~VPrimaryKeyValidator();
  VPrimaryKeyValidator(const VPrimaryKeyValidator&) = delete;
  VPrimaryKeyValidator& operator=(const VPrimaryKeyValidator&) = delete;

  // Runs the check; the error 'nexa' 1 without a database or its engine (the counts stay 0).
  nexa::VError Validate();
  // The reported tables (existing, not in the trash) in "PRIMARY_KEYS_ERRORS", each with its
  // message; answers the user's choice (0, 1 or 2), 1 when nothing was shown.
  nexa::sLONG ShowErrors(nexa::VError* outError, nexa::sLONG context);

  nexa::sLONG GetIssueCount() const { return fIssueCount; }
  // Those the journal takes part in: every table, the engine keeping none out of it.
  nexa::sLONG GetJournaledIssueCount() const { return fJournaledIssueCount; }

 private:
  VQzDatabase* fDatabase;
  nexa::VJSONObject* fResult = nullptr;  // owned
  nexa::sLONG fIssueCount = 0;
  nexa::sLONG fJournaledIssueCount = 0;
};

constexpr nexa::VError kPrimaryKeyNoDatabase = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);

// Opens the wizard window with the tables whose key holds duplicate or null values; when it is
// open already, brings it to the front.
void OpenPrimaryKeyWizard(VQzDatabase* database);
// Whether the wizard's window is open.
bool IsPrimaryKeyWizardOpen();
// Closes it (nothing when it is not open).
void ClosePrimaryKeyWizard();

// The open sequence validates through this before it opens the journal.
void InstallPrimaryKeyValidation();
