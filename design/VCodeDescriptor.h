#pragma once
// Descriptors of the code a language context runs: its kind, its identifier and its database.
// The language creates and reads them below this library, so what it uses is defined here.
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VString.h"

enum : nexa::sWORD {
  kCodeProjectMethod = 1,
  kCodeDatabaseMethod = 2,
  kCodeExecuteOnServer = 3,
  kCodeFormMethod = 4,  // the method of a form or of a form object
};

class VCodeDescriptor : public nexa::VRefCountable {
 public:
  VCodeDescriptor(nexa::sWORD kind, nexa::sLONG identifier, IQzLanguageDatabase* database)
      : fKind(kind), fIdentifier(identifier), fDatabase(database) {}

  nexa::sWORD GetKind() const { return fKind; }
  nexa::sLONG GetIdentifier() const { return fIdentifier; }
  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }

  // The name of the code; empty when the database does not know it.
  virtual void GetName(nexa::VString& out, nexa::sLONG /*flags*/) const {
    out.Clear();
    if (fDatabase) fDatabase->GetMethodName(fIdentifier, out);
  }
  virtual bool HasCodeResource() const { return fDatabase && fDatabase->HasCodeResource(fIdentifier); }

 protected:
  ~VCodeDescriptor() override = default;

 private:
  nexa::sWORD fKind;
  nexa::sLONG fIdentifier;
  IQzLanguageDatabase* fDatabase;  // not retained: databases outlive the code they run
};

class VProjectMethodDesc : public VCodeDescriptor {
 public:
  VProjectMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier)
      : VCodeDescriptor(kCodeProjectMethod, identifier, database) {}

 protected:
  ~VProjectMethodDesc() override = default;
};

class VDatabaseMethodDesc : public VCodeDescriptor {
 public:
  // A database method is known by the name of its kind ("onStartup"...), not by the method list.
  VDatabaseMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier, const nexa::VString& name = nexa::VString())
      : VCodeDescriptor(kCodeDatabaseMethod, identifier, database), fName(name) {}

  void GetName(nexa::VString& out, nexa::sLONG flags) const override {
    if (fName.IsEmpty()) VCodeDescriptor::GetName(out, flags); else out = fName;
  }

 protected:
  ~VDatabaseMethodDesc() override = default;

 private:
  nexa::VString fName;
};

class VFormMethodDesc : public VCodeDescriptor {
 public:
  VFormMethodDesc(IQzLanguageDatabase* database, nexa::sLONG identifier)
      : VCodeDescriptor(kCodeFormMethod, identifier, database) {}

 protected:
  ~VFormMethodDesc() override = default;
};
