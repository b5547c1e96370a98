#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/VDatabaseStartupParameters.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/storex/CDBQzBase.h"

class VDBQzTableProxy;
class VFormList;
class taskuser;
class VDBLanguageRoot;

// The program's object for one database the language runs in. This holds what the structure
// layer needs today: the engine database, the table proxies and the current database; the open
// sequence, components and the other services join it as they are built.
class VQzDatabase : public nexa::VRefCountable, public IQzLanguageDatabase {
 public:
  explicit VQzDatabase(bool remote);
  ~VQzDatabase() override;

  bool IsRemote() const { return fRemote; }
  virtual bool IsDialogDatabase() const { return false; }
  virtual bool IsComponent() const { return false; }
  virtual VQzDatabase* GetHostDatabase() { return nullptr; }
  virtual VQzDatabase* GetApplicationDatabase() { return nullptr; }
  virtual nexa::CDBQzBase* GetEngineDatabase() const { return nullptr; }
  virtual void GetName(nexa::VString& out, bool withoutExtension = false) const;
  virtual void GetReferenceName(nexa::VString& out) const = 0;
  virtual VFormList* GetTableFormList(const VDBQzTableProxy* table) const;

  // Table slots: index = table number - 1; a deleted table's slot stays, empty.
  virtual nexa::sLONG CountTableProxies() const { return 0; }
  virtual nexa::sLONG NextTableNumber(nexa::sLONG after) const;  // 0 at the end
  virtual VDBQzTableProxy* GetTableProxy(nexa::sLONG number) const;  // null outside or for an empty slot

  static VQzDatabase* GetCurrentDatabase();
  static void SetCurrentDatabase(VQzDatabase* database);  // not retained

  // --- language services (VQzDatabaseLanguage.cpp)
  // A project method by name: the method list's, else one registered here.
  VMethodInfo* FindMethodInfo(const nexa::VString& name) override;
  VMethodInfo* RetainMethodInfo(nexa::sLONG identifier) override;
  bool GetMethodName(nexa::sLONG identifier, nexa::VString& out) override;
  bool HasCodeResource(nexa::sLONG identifier) override;
  VQzTokens* LoadCodeTokens(nexa::sLONG identifier, nexa::sWORD* outError) override;
  bool IsMethodTraceable(nexa::sLONG identifier) override;
  bool IsUnicodeMode() override;
  bool IsRemoteDatabase() const override { return fRemote; }
  nexa::sLONG CountSubDatabases() override;
  VQzDatabase* GetSubDatabase(nexa::sLONG n) override;
  virtual nexa::sLONG GetComponentNumber() const { return 0; }
  nexa::VIntlMgr* GetIntlMgr() override;
  VDBLanguageContext* GetCurrentLanguageContext() override;
  VDBLanguageContext* NewProcessContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override;
  nexa::sWORD CallErrorHandler(VDBLanguageContext* context, nexa::sWORD code) override;
  // Registers a method under a name (the method information is retained).
  void RegisterMethod(const nexa::VString& name, VMethodInfo* method);
  // Creates the language root: interpreted, a component's with its host's root as parent.
  bool Init_LanguageRuntime();
  VDBLanguageRoot* GetLanguageRoot() const;
  bool InitProcessLanguage(taskuser* record);

 private:
  bool fRemote;
  nexa::VRefPtr<nexa::VRefCountable> fLanguageRoot;
  std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>> fRegisteredMethods;
};

// The current database for an empty name; null for any other name until components exist.
VQzDatabase* GetDatabaseByName(const nexa::VString& name);

// The host database of the application.
class VQzDatabase_application_impl : public VQzDatabase {
 public:
  VQzDatabase_application_impl(VDatabaseStartupParameters* parameters, bool interpretedRequest, bool remote);
  ~VQzDatabase_application_impl() override;

  VQzDatabase* GetHostDatabase() override { return this; }
  VQzDatabase* GetApplicationDatabase() override { return this; }
  nexa::CDBQzBase* GetEngineDatabase() const override { return fEngine.Get(); }
  void GetName(nexa::VString& out, bool withoutExtension = false) const override;
  void GetReferenceName(nexa::VString& out) const override { out.Clear(); }
  VFormList* GetTableFormList(const VDBQzTableProxy* table) const override;

  nexa::sLONG CountTableProxies() const override { return nexa::sLONG(fProxies.size()); }
  VDBQzTableProxy* GetTableProxy(nexa::sLONG number) const override;

  // One proxy per engine table, then the subtable links. False when a subtable got no view.
  bool SetEngineDatabase(nexa::CDBQzBase* engine);
  // Structure changes of the engine: fields follow, new tables get proxies; answers the number
  // of fields whose type changed.
  nexa::sLONG SyncTableProxies(bool force);
  // The engine deleted a table: its proxy empties itself and is kept aside for its holders.
  void HandleTableDeleted(const nexa::DBQzUUID& uuid);
  // Every slot's proxy structure stamp, 0 for an empty slot.
  void CollectTableStamps(std::vector<nexa::sLONG>& out) const;
  nexa::sLONG GetStructureStamp() const { return fStructureStamp; }
  size_t CountRemovedProxies() const { return fRemovedProxies.size(); }

 private:
  nexa::VRefPtr<VDatabaseStartupParameters> fParameters;
  bool fInterpretedRequest;
  nexa::VString fName;
  nexa::VRefPtr<nexa::CDBQzBase> fEngine;
  nexa::sLONG fStructureStamp = 0;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fRemovedProxies;
};
