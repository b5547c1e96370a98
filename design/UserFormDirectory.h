#pragma once
// The end users' own copies of a form. For base form N the user form store keeps the directory
// 'FOQU' N (user form names and the ids of their 'FOQZ' copies in the same store). A copy is
// current while its layout's protection stamp equals the base form's; other copies are skipped
// by lists and replaced on creation.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class CPseudoResContainer;
class VQzDatabase;

// Errors answered to the user form commands.
constexpr nexa::sLONG kUserFormErrNotHostForm = -9750;
constexpr nexa::sLONG kUserFormErrNoDefinition = -9752;
constexpr nexa::sLONG kUserFormErrNoForm = -9753;
constexpr nexa::sLONG kUserFormErrEditorBusy = -9754;  // the process shows other windows
constexpr nexa::sLONG kUserFormErrEmptyName = -9755;
constexpr nexa::sLONG kUserFormErrNoStore = -9756;
constexpr nexa::sLONG kUserFormErrNotFound = -9757;
constexpr nexa::sLONG kUserFormErrExists = -9758;
constexpr nexa::sLONG kUserFormErrBadPath = -9759;

constexpr nexa::sLONG kUserFormNameMax = 31;  // bytes of the legacy character set

struct UserFormEntry {
  nexa::sWORD id = 0;
  std::string name;  // legacy character set, at most kUserFormNameMax bytes
};

// The stored directory: version 1, count, then per entry id (16-bit), the length of the
// length-prefixed name with its length byte (16-bit) and that string; written little-endian,
// read in either byte order. False for an unknown version or a damaged record; an entry whose
// name field is longer than a name can be is kept with its name cut, so the later entries stay
// where they are.
bool ReadUserFormDirectory(const std::vector<nexa::uBYTE>& stored, std::vector<UserFormEntry>& out);
std::vector<nexa::uBYTE> WriteUserFormDirectory(const std::vector<UserFormEntry>& entries);
// The id of the first entry of that name, or 0.
nexa::sWORD FindUserForm(const std::vector<UserFormEntry>& entries, const std::string& name);
// The name in the legacy character set, cut to a user form name's length.
std::string UserFormName(const nexa::VString& name);

// The protection stamp of a form definition 'FOQZ' of the store; 0 when missing.
nexa::sLONG GetFormDefinitionStamp(CPseudoResContainer* store, nexa::sLONG formId);

// The user forms of the base forms of one form store.
class UserFormDirectory {
 public:
  // The user store may be null (no user forms can be kept); the stores are not retained.
  UserFormDirectory(CPseudoResContainer* formStore, CPseudoResContainer* userStore)
      : fForms(formStore), fUsers(userStore) {}
  // The stores of a database: its structure's resources keep both.
  static UserFormDirectory Of(VQzDatabase* database);

  // Whether the form store holds the base form's definition.
  bool HasBaseForm(nexa::sLONG baseId) const;

  // The id of the user form, copying the base form when asked to create; 0 for none.
  nexa::sLONG EnsureUserForm(nexa::sLONG baseId, const std::string& name, bool create);
  bool DeleteUserForm(nexa::sLONG baseId, const std::string& name);
  // kUserFormErrNoStore without user store, else 0; the current copies' names in order.
  nexa::sLONG ForEachUserForm(nexa::sLONG baseId, const std::function<void(const std::string&)>& callback);

  // The checks behind the commands: 0 or one of the errors above.
  nexa::sLONG CreateForCommand(nexa::sLONG baseId, const nexa::VString& name);
  nexa::sLONG DeleteForCommand(nexa::sLONG baseId, const nexa::VString& name);

 private:
  bool ReadDirectory(nexa::sLONG baseId, std::vector<UserFormEntry>& out) const;
  bool IsCurrent(nexa::sLONG baseId, nexa::sLONG userId) const;
  bool CopyBaseForm(nexa::sLONG baseId, nexa::sLONG userId);
  nexa::sLONG NewUserFormId() const;

  CPseudoResContainer* fForms;
  CPseudoResContainer* fUsers;
};
