#pragma once
// The text that names a piece of code: a project method, a database method, a trigger, or the
// method of a form or of one of its objects. A path names no database: its user resolves it in
// the database it chooses.
#include "platform/fundus/VString.h"

class VMethodPath {
 public:
  enum Kind : nexa::sLONG {
    kNone = 0,
    kProjectMethod = 1,
    kDatabaseMethod = 2,
    kProjectForm = 4,
    kTrigger = 8,
    kTableForm = 16,
  };

  VMethodPath() = default;
  explicit VMethodPath(const nexa::VString& text) { FromText(text); }

  void Clear();
  void SetProjectMethod(const nexa::VString& name);
  void SetDatabaseMethod(const nexa::VString& name);
  void SetProjectForm(const nexa::VString& form) { SetProjectFormObject(form, nexa::VString()); }
  void SetProjectFormObject(const nexa::VString& form, const nexa::VString& object);
  void SetTrigger(const nexa::VString& table);
  void SetTableForm(const nexa::VString& table, const nexa::VString& form) {
    SetTableFormObject(table, form, nexa::VString());
  }
  void SetTableFormObject(const nexa::VString& table, const nexa::VString& form, const nexa::VString& object);

  // An invalid text gives kind 0 and prints back as it was given.
  void FromText(const nexa::VString& text);
  void ToText(nexa::VString& out) const;

  nexa::sLONG GetKind() const { return fKind; }
  const nexa::VString& GetName() const { return fName; }
  const nexa::VString& GetTableName() const { return fTableName; }
  const nexa::VString& GetObjectName() const { return fObjectName; }

  bool IsProjectMethod() const { return fKind == kProjectMethod && !fName.IsEmpty(); }
  bool IsDatabaseMethod() const { return fKind == kDatabaseMethod && !fName.IsEmpty(); }
  bool IsProjectForm() const { return fKind == kProjectForm && !fName.IsEmpty(); }
  bool IsTrigger() const { return fKind == kTrigger && !fTableName.IsEmpty(); }
  bool IsTableForm() const { return fKind == kTableForm && !fTableName.IsEmpty() && !fName.IsEmpty(); }
  bool IsObjectMethod() const { return (IsProjectForm() || IsTableForm()) && !fObjectName.IsEmpty(); }

 private:
  nexa::sLONG fKind = kNone;
  nexa::VString fName;
  nexa::VString fTableName;
  nexa::VString fObjectName;
  nexa::VString fText;
};

// The characters a path separates or a file name forbids, and "%", become "%" and two
// upper-case hexadecimal digits.
void EscapePathComponent(nexa::VString& text);
void UnescapePathComponent(nexa::VString& text);
// Database methods by index, 1 to 16 ("onStartup" ...); false outside, or for an unknown name.
bool GetDatabaseMethodName(nexa::sLONG index, nexa::VString& out);
bool GetDatabaseMethodIndex(const nexa::VString& name, nexa::sLONG* outIndex);
