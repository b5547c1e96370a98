#pragma once
// A project method as the method list describes it: its name, whether it can be used, and what
// the language needs to run it (its identifier, its database, its marks).
#include "design/VCodeDescriptor.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VMethodInfo : public nexa::VRefCountable {
 public:
  // The name as the method list spells it.
  virtual void GetName(nexa::VString& out) const = 0;
  // The method's code exists and it is not deleted; without `allowInvisible` it must not be
  // invisible either.
  virtual bool IsUsable(bool allowInvisible) const = 0;
  // Marked as callable through the web server's action URL.
  virtual bool IsAvailableThroughActionURL() const = 0;
  // Callable from SQL statements.
  virtual bool IsAvailableThroughSQL() const { return false; }
  // What a statement may call: a method published for SQL or for the web.
  bool IsCallableFromSQL() const { return IsAvailableThroughSQL() || IsAvailableThroughActionURL(); }
  // Offered as a web service (SOAP), and listed in the WSDL.
  virtual bool IsOfferedAsWebService() const { return false; }
  virtual bool IsPublishedInWSDL() const { return false; }
  // The name, followed by " (database)" for a method of a component or a library.
  virtual void GetNameWithOwner(nexa::VString& out) const { GetName(out); }
  // Whether the user (0: the current process's) may run the method, and may change it: its access
  // and its owner reference against the user. Methods of components, libraries and the program's
  // dialogs are everyone's.
  virtual bool CanRun(nexa::sLONG /*user*/ = 0) const { return true; }
  virtual bool CanModify(nexa::sLONG /*user*/ = 0) const { return true; }
  // The picture that stands for the method in lists.
  virtual nexa::sLONG GetIconId() const { return 602; }
  // A method the compiler reads for its declarations: its name begins with "Compiler", in any case.
  bool IsCompilerMethod() const {
    nexa::VString name;
    GetName(name);
    return name.GetLength() >= 8 && nexa::VString(name.View().substr(0, 8)).EqualToString(nexa::VString("Compiler"), false);
  }

  // The language reads these below the design library: they stay defined here.
  nexa::sLONG GetIdentifier() const { return fIdentifier; }
  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }
  bool IsUnavailable() const { return fUnavailable; }
  void SetUnavailable(bool unavailable) { fUnavailable = unavailable; }
  bool IsExecutedOnServer() const { return fExecuteOnServer; }
  void SetExecutedOnServer(bool onServer) { fExecuteOnServer = onServer; }
  // Whether the method has its code resource.
  bool GetCodeResource(nexa::sLONG /*option*/) const { return fDatabase && fDatabase->HasCodeResource(fIdentifier); }
  // The descriptor of a call of the method: made once, shared by its calls (not retained).
  VCodeDescriptor* GetCallDescriptor() const {
    if (!fDescriptor) fDescriptor = nexa::VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(fDatabase, fIdentifier));
    return fDescriptor.Get();
  }

 protected:
  VMethodInfo() = default;
  VMethodInfo(IQzLanguageDatabase* database, nexa::sLONG identifier) : fDatabase(database), fIdentifier(identifier) {}
  ~VMethodInfo() override = default;

 private:
  IQzLanguageDatabase* fDatabase = nullptr;  // not retained
  nexa::sLONG fIdentifier = 0;
  bool fUnavailable = false;
  bool fExecuteOnServer = false;
  mutable nexa::VRefPtr<VCodeDescriptor> fDescriptor;
};
