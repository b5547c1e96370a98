#pragma once
// Descriptors of the code a language context runs: its kind, its code id (the 'CCQZ' resource)
// and its database. The language creates and reads them below this library, so the classes are
// defined here in full; their stream form, method paths and resolution through the design are
// in VCodeDescriptor.cpp (design only).
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VFormInfo;
class VMethodPath;
namespace nexa {
class VStream;
}

// Kind numbers, written as 16 bits in the stream form. 4 is not used.
enum : nexa::sWORD {
  kCodeProjectMethod = 1,
  kCodeFormObjectMethod = 2,
  kCodeFormMethod = 3,
  kCodeDatabaseMethod = 5,
  kCodeExecuteOnServer = 6,
  kCodeTriggerMethod = 7,
};

class VCodeDescriptor : public nexa::VRefCountable {
 public:
  VCodeDescriptor(nexa::sWORD kind, nexa::sLONG identifier, IQzLanguageDatabase* database)
      : fKind(kind), fIdentifier(identifier), fDatabase(database) {}

  nexa::sWORD GetKind() const { return fKind; }
  nexa::sLONG GetIdentifier() const { return fIdentifier; }
  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }
  nexa::sLONG GetCodeStamp() const { return fCodeStamp; }

  virtual nexa::sLONG GetClassCode() const { return 871; }
  // The name of the code; empty when the database does not know it.
  virtual void GetName(nexa::VString& out, nexa::sLONG /*flags*/) const {
    out.Clear();
    if (fDatabase) fDatabase->GetMethodName(fIdentifier, out);
  }
  virtual bool HasCodeResource() const { return fDatabase && fDatabase->HasCodeResource(fIdentifier); }
  // Fills the names that are found through the database; the base needs only the database.
  virtual bool Resolve() { return fDatabase != nullptr; }
  // Defined between descriptors of one class.
  virtual bool IsEqualTo(const VCodeDescriptor& other) const { return fIdentifier == other.fIdentifier; }

  // What the stream form and the design fill in after construction.
  void SetIdentity(nexa::sLONG identifier, IQzLanguageDatabase* database) {
    fIdentifier = identifier;
    fDatabase = database;
  }
  void SetCodeStamp(nexa::sLONG stamp) { fCodeStamp = stamp; }

 protected:
  ~VCodeDescriptor() override = default;

 private:
  nexa::sWORD fKind;
  nexa::sLONG fIdentifier;
  nexa::sLONG fCodeStamp = 0;
  IQzLanguageDatabase* fDatabase;  // not retained: databases outlive the code they run
};

class VProjectMethodDesc : public VCodeDescriptor {
 public:
  VProjectMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier)
      : VCodeDescriptor(kCodeProjectMethod, identifier, database) {}
  VProjectMethodDesc(IQzLanguageDatabase* database, const nexa::VString& name, nexa::sLONG identifier = 0)
      : VCodeDescriptor(kCodeProjectMethod, identifier, database), fName(name), fResolved(true) {}

  void GetName(nexa::VString& out, nexa::sLONG flags) const override {
    if (fName.IsEmpty()) VCodeDescriptor::GetName(out, flags); else out = fName;
  }
  bool Resolve() override {
    if (fResolved) return true;
    nexa::VString name;
    if (!GetDatabase() || !GetDatabase()->GetMethodName(GetIdentifier(), name)) return false;
    fName = name;
    fResolved = true;
    return true;
  }
  bool IsEqualTo(const VCodeDescriptor& other) const override {
    auto* same = dynamic_cast<const VProjectMethodDesc*>(&other);
    if (!same || !const_cast<VProjectMethodDesc*>(this)->Resolve() || !const_cast<VProjectMethodDesc*>(same)->Resolve())
      return false;
    return fName.EqualToStringRaw(same->fName);
  }
  // The cached name is dropped: it is found again by code id on first use.
  void ClearResolved() {
    fResolved = false;
    fName.Clear();
  }
  const nexa::VString& GetCachedName() const { return fName; }

 protected:
  ~VProjectMethodDesc() override = default;

 private:
  nexa::VString fName;
  bool fResolved = false;
};

class VDatabaseMethodDesc : public VCodeDescriptor {
 public:
  // A database method is known by the name of its kind ("onStartup"...), not by the method list.
  VDatabaseMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier, const nexa::VString& name = nexa::VString(),
                      nexa::sWORD number = 0)
      : VCodeDescriptor(kCodeDatabaseMethod, identifier, database), fName(name), fNumber(number) {}

  void GetName(nexa::VString& out, nexa::sLONG flags) const override {
    if (fName.IsEmpty()) VCodeDescriptor::GetName(out, flags); else out = fName;
  }
  bool IsEqualTo(const VCodeDescriptor& other) const override {
    auto* same = dynamic_cast<const VDatabaseMethodDesc*>(&other);
    return same && same->GetNumber() == GetNumber();
  }
  // 1 to 16; 0 when only the name was given.
  nexa::sWORD GetNumber() const { return fNumber; }
  const nexa::VString& GetMethodName() const { return fName; }
  void SetNumber(nexa::sWORD number) { fNumber = number; }

 protected:
  ~VDatabaseMethodDesc() override = default;

 private:
  nexa::VString fName;
  nexa::sWORD fNumber;
};

// The method of a form: by its key (form id) and table (0 for a project form).
class VFormMethodDesc : public VCodeDescriptor {
 public:
  VFormMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier)
      : VCodeDescriptor(kCodeFormMethod, identifier, database) {}
  VFormMethodDesc(IQzLanguageDatabase* database, nexa::sLONG table, nexa::sLONG identifier, nexa::sLONG formID,
                  const nexa::VString& formName)
      : VCodeDescriptor(kCodeFormMethod, identifier, database), fTable(table), fFormID(formID), fFormName(formName) {}

  nexa::sLONG GetClassCode() const override { return 870; }
  bool IsEqualTo(const VCodeDescriptor& other) const override {
    auto* same = dynamic_cast<const VFormMethodDesc*>(&other);
    return same && same->fTable == fTable && !fFormName.IsEmpty() && fFormName.EqualToStringRaw(same->fFormName);
  }
  nexa::sLONG GetTableNumber() const { return fTable; }
  nexa::sLONG GetFormID() const { return fFormID; }
  const nexa::VString& GetFormName() const { return fFormName; }
  void SetForm(nexa::sLONG table, nexa::sLONG formID) {
    fTable = table;
    fFormID = formID;
    fFormName.Clear();
  }
  void SetFormName(const nexa::VString& name) { fFormName = name; }

 protected:
  ~VFormMethodDesc() override = default;

 private:
  nexa::sLONG fTable = 0;
  nexa::sLONG fFormID = 0;
  nexa::VString fFormName;
};

// The object method of a form object: the form's table and key, the object's name, the script.
class VFormObjectMethodDesc : public VCodeDescriptor {
 public:
  VFormObjectMethodDesc(IQzLanguageDatabase* database, nexa::sLONG table, nexa::sLONG formID, nexa::sLONG identifier,
                        const nexa::VString& formName, const nexa::VString& objectName,
                        const nexa::VString& scriptName = nexa::VString())
      : VCodeDescriptor(kCodeFormObjectMethod, identifier, database),
        fTable(table),
        fFormID(formID),
        fFormName(formName),
        fObjectName(objectName),
        fScriptName(scriptName) {}

  nexa::sLONG GetClassCode() const override { return 869; }
  void GetName(nexa::VString& out, nexa::sLONG) const override {
    out = fFormName;
    out.AppendString(nexa::VString(".")).AppendString(fObjectName);
  }
  // No resolution: the names given are the ones compared.
  bool IsEqualTo(const VCodeDescriptor& other) const override {
    auto* same = dynamic_cast<const VFormObjectMethodDesc*>(&other);
    return same && same->fTable == fTable && fFormName.EqualToStringRaw(same->fFormName) &&
           fObjectName.EqualToStringRaw(same->fObjectName);
  }
  nexa::sLONG GetTableNumber() const { return fTable; }
  nexa::sLONG GetFormID() const { return fFormID; }
  const nexa::VString& GetFormName() const { return fFormName; }
  const nexa::VString& GetObjectName() const { return fObjectName; }
  const nexa::VString& GetScriptName() const { return fScriptName; }
  void SetForm(nexa::sLONG table, nexa::sLONG formID, const nexa::VString& objectName) {
    fTable = table;
    fFormID = formID;
    fObjectName = objectName;
    fFormName.Clear();
    fScriptName.Clear();
  }
  void SetFormName(const nexa::VString& name) { fFormName = name; }

 protected:
  ~VFormObjectMethodDesc() override = default;

 private:
  nexa::sLONG fTable;
  nexa::sLONG fFormID;
  nexa::VString fFormName;
  nexa::VString fObjectName;
  nexa::VString fScriptName;
};

// The trigger of a table, by its number.
class VTriggerMethodDesc : public VCodeDescriptor {
 public:
  VTriggerMethodDesc(IQzLanguageDatabase* database, nexa::sLONG table, nexa::sLONG identifier)
      : VCodeDescriptor(kCodeTriggerMethod, identifier, database), fTable(table) {}
  bool IsEqualTo(const VCodeDescriptor& other) const override {
    auto* same = dynamic_cast<const VTriggerMethodDesc*>(&other);
    return same && same->fTable == fTable;
  }
  nexa::sLONG GetTableNumber() const { return fTable; }
  void SetTableNumber(nexa::sLONG table) { fTable = table; }

 protected:
  ~VTriggerMethodDesc() override = default;

 private:
  nexa::sLONG fTable;
};

// Code the server runs for a client: no database, no code id.
class VExecuteOnServerDesc : public VCodeDescriptor {
 public:
  VExecuteOnServerDesc() : VCodeDescriptor(kCodeExecuteOnServer, 0, nullptr) {}
  nexa::sLONG GetClassCode() const override { return 693; }
  bool IsEqualTo(const VCodeDescriptor&) const override { return false; }

 protected:
  ~VExecuteOnServerDesc() override = default;
};

// Resolves both, then the same kind, code id and database.
bool IsSameCode(VCodeDescriptor* a, VCodeDescriptor* b);
// The same kind and database, then IsEqualTo.
bool IsSame(const VCodeDescriptor* a, const VCodeDescriptor* b);
// An empty descriptor of kind 1, 2, 3, 5 or 7 (one reference), to be read; null for another.
VCodeDescriptor* NewCodeDescriptorOfKind(nexa::sWORD kind);
// The kind (16 bits), then the descriptor's fields: code id, kind, the database's reference name
// ("" the application, "/dialQz" the dialog database, else the component's name), then the
// class's own. Kind 6 writes its kind alone.
nexa::VError WriteCodeDescriptor(nexa::VStream* stream, const VCodeDescriptor* descriptor);
// A new descriptor (one reference) or null: for an unknown kind (6 and 4 included) with the
// error of the read, for a failed read with its error.
VCodeDescriptor* ReadCodeDescriptor(nexa::VStream* stream, nexa::VError* outError);
// What lists and messages show for the code: a localized kind label, then its name ("Method: Compute",
// "Trigger: Item", "Form: [Item]Entry", "Object Method: [Item].Entry.bOK"); a database method
// shows its localized name. Empty when the code is not found; a database method whose number
// has no name leaves the text as it was.
void GetCodeDescription(VCodeDescriptor* descriptor, nexa::VString& ioText);
// The form of a form or form object method: by its id, else by its table and name. Null for other
// kinds and when not found (the caller releases it).
VFormInfo* RetainCodeFormInfo(VCodeDescriptor* descriptor);
// The localized name of database method kind 1..16; the text is left as it was for another.
void GetDatabaseMethodDisplayName(nexa::sLONG kind, nexa::VString& ioText);
// The method path of the code; cleared and false when it has none.
bool FillMethodPath(VCodeDescriptor* descriptor, VMethodPath& path);
