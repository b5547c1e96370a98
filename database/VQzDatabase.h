#pragma once
// The program's object for one database that the language runs code in: the application's own
// database (the host database), the components it loads, and the other kinds to come. Every
// part of the program that needs a database's structure, resources, settings, methods, security
// or engine objects asks it. The host database is opened and closed in a fixed sequence of steps
// (see VQzDatabase_application_impl).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/VDatabaseStartupParameters.h"
#include "database/VParameterResource.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceChain.h"
#include "runtime/StandardFolder.h"

class VDBQzTableProxy;
class VDBLanguageContext;
class VDBLanguageRoot;
class VFormList;
class VMethodList;
class VMenuList;
class VFilterManager_resource;
class VQzTokens;
class VDebugger;
class VSecurityManager;
class VQzLocalizationManager;
class VQzPictureManager;
class VStyleSheetManager_resource;
class VTipsManager;
class VTipsManager_resource;
class VVirtualStructure;
class VEnumManager_resource;
class VQzDatabase;
class VQzDatabase_application_impl;
class taskuser;
struct ValueCell;

// Database method kinds, 1 to 16.
enum {
  kDatabaseMethod_OnStartup = 1,
  kDatabaseMethod_OnServerStartup = 2,
  kDatabaseMethod_OnExit = 3,
  kDatabaseMethod_OnHostDatabaseEvent = 15,
  kDatabaseMethod_Count = 16
};
// The name of a database method kind ("onStartup"...), empty outside 1..16; the kind of a name, 0
// when it is none.
const char* GetDatabaseMethodName(nexa::sLONG kind);
nexa::sLONG FindDatabaseMethodKind(const std::string& name);

// A handler of a native method: what the command layer calls with its call record.
using VNativeMethodHandler = void (*)(void* callRecord);

class VQzDatabase : public nexa::VRefCountable, public IStandardFolderDatabase, public IQzLanguageDatabase {
 public:
  explicit VQzDatabase(bool remote);

  // --- kind and identity ---
  bool IsRemote() const { return fRemote; }
  // True for a client of a server also when it runs on its local copy of the structure, where
  // only the engine is the server's; IsRemote() alone misses that case.
  bool IsClientOfServer() const;
  virtual bool IsDialogDatabase() const { return false; }
  virtual bool IsComponent() const { return false; }
  bool UsesHostResources() const { return fUsesHostResources; }
  void SetUsesHostResources(bool flag) { fUsesHostResources = flag; }
  virtual VQzDatabase* GetHostDatabase() { return nullptr; }
  virtual VQzDatabase_application_impl* GetApplicationDatabase() { return nullptr; }
  virtual void GetName(nexa::VString& out, bool withoutExtension = false) const;
  virtual void GetReferenceName(nexa::VString& out) const = 0;

  // --- files ---
  virtual nexa::CDBQzBase* GetEngineDatabase() const { return nullptr; }
  virtual nexa::VString GetStructureFile() const { return nexa::VString(); }  // a path; empty when none
  virtual nexa::VString GetDataFile() const { return nexa::VString(); }
  virtual void GetStructureFileName(nexa::VString& out) const;
  virtual void GetDataFileName(nexa::VString& out, bool withoutExtension) const;
  // The folder "Resources" beside the structure file; empty without structure file.
  virtual std::string GetResourcesFolder() const;
  virtual CPseudoResManager* GetPseudoResourceManager() const { return nullptr; }
  virtual nexa::VError EngineCommand(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c);
  virtual void FlushStructure(bool wait);

  // --- settings ---
  virtual bool CreatePreferences();
  virtual bool CreateUserPreferences();
  // The user's settings of the program, which apply under every database's own; empty when the
  // user has no folder for them.
  static std::string GetProgramSettingsPath(bool createFolder);
  // Writes the user preferences back where CreateUserPreferences read them (a crash leaves the
  // old file or the new one); false when there is no folder for them or the write failed.
  bool SaveUserPreferences() const;
  nexa::VPreferences* GetPreferences() const { return fPreferences.Get(); }
  nexa::VPreferences* GetUserPreferences() const { return fUserPreferences.Get(); }
  virtual bool UsesRadioButtonGroups() const { return true; }
  virtual bool AreFieldsEnterableInDialogs() const { return true; }
  bool AllowsNestedTransactions() const;
  bool GetEffectiveUnicodeMode() const { return fUnicodeMode; }
  // Whether numeric display formats are written with a period and commas that stand for the
  // system's decimal and thousands separators (the setting database/misc
  // period_and_commas_in_numerics, on by default).
  bool UsesSystemSeparatorsInFormats() const { return fPeriodAndCommas; }
  nexa::sLONG GetObjectInversionMode() const;
  void SetObjectInversion(nexa::sLONG mode) { fObjectInversion = mode; }
  bool IsCompiledMode() const { return fCompiled; }
  void SetCompiledMode(bool flag) { fCompiled = flag; }
  // Applies changed settings: the database's flags, the security settings, the scheduler's
  // timings, the object inversion; a change of the unicode mode calls for recompiling the code.
  void OnPreferencesChanged(nexa::VPreferences* preferences);
  const nexa::sLONG* GetPreferenceValues() const { return fPreferenceValues; }

  // --- structure information (the engine's bag kept with the structure) ---
  nexa::VRefPtr<nexa::DBQzBag> RetainStructureInfoBag() const;  // a copy; empty without engine
  bool StoreStructureInfoBag(const nexa::DBQzBag& bag);
  nexa::VRefPtr<nexa::DBQzBag> RetainDataInfoBag() const;
  bool StoreDataInfoBag(const nexa::DBQzBag& bag);
  void SetCodeStamps(nexa::sLONG stamp, bool intel, bool intel64);
  bool IsStructureOpener() const;
  bool IsSourceCodeAvailable() const;
  nexa::sLONG GetSourceCodeStamp() const;
  nexa::sLONG GetLastOpeningMode() const;
  void SetLastOpeningMode(nexa::sLONG mode);
  bool IsCompiledCodeCurrent() const;
  // 1 compiled code only, 2 source and current compiled code, 0 source only; mode receives the
  // mode the structure was opened in last (or 1, or 0).
  nexa::sLONG GetCompiledCodeState(nexa::sLONG* outMode) const;
  void IncrementSourceCodeStamp();
  // The data file's journal flag, kept in the structure information.
  bool IsJournalEnabled() const;
  void SetJournalEnabled(bool enabled);

  // --- resources and managers ---
  VResourceChain* GetResourceChain() const { return fResourceChain.Get(); }
  void SetResourceChain(VResourceChain* chain) { fResourceChain.Set(chain); }
  VQzLocalizationManager* GetLocalizationManager() const;
  void SetLocalizationManager(VQzLocalizationManager* manager);
  VQzPictureManager* GetPictureLibrary() const;
  void SetPictureManager(VQzPictureManager* manager);
  nexa::sLONG GetLanguage() const;  // -2 without localization manager
  VSecurityManager* GetSecurityManager() const;
  VStyleSheetManager_resource* GetStyleSheetManager() const { return fStyleSheets.get(); }
  // The tips of either kind; GetTipsManager only the writable kind kept in the structure (null
  // for the read-only tips of resource files).
  VTipsManager* GetTips() const { return fTips.get(); }
  VTipsManager_resource* GetTipsManager() const;
  VMenuList* GetMenuList() const { return fMenuList.get(); }
  VFilterManager_resource* GetFilterManager() const { return fFilters.get(); }
  nexa::VRefCountable* GetPluginList() const { return fPluginList.Get(); }
  // The design explorer's groups of the database (a GroupMgr); null when none was built.
  nexa::VRefCountable* GetGroupManager() const { return fGroupManager.Get(); }
  void SetGroupManager(nexa::VRefCountable* manager) { fGroupManager.Set(manager); }
  void SetPluginList(nexa::VRefCountable* list) { fPluginList.Set(list); }
  // The sub-databases' plug-in lists from the last to the first, then its own.
  void ReleasePluginLists();

  // --- sub-databases (the host's components) ---
  VQzDatabase* FindSubDatabase(const nexa::VString& name) const;

  // --- methods ---
  VMethodList* GetMethodList() const { return fMethodList.get(); }
  void SetMethodList(VMethodList* list);  // owned
  nexa::sLONG GetMethodNumber(const nexa::VString& name) const;  // -1 without method list
  nexa::sLONG CountProjectMethods() const;
  virtual bool HasProjectMethods() const;
  virtual bool HasSharedMethods() const;
  // The code id of a project method: own list first, then the sub-databases' shared methods. 0
  // when there is none; the database that holds it in outDatabase.
  virtual nexa::sLONG FindProjectMethod(const nexa::VString& name, VQzDatabase** outDatabase = nullptr) const;
  // The same, among the sub-databases only in the one of that name (empty: each in order).
  nexa::sLONG FindProjectMethodIn(const nexa::VString& component, const nexa::VString& name,
                                  VQzDatabase** outDatabase) const;
  nexa::sLONG FindSharedMethod(const nexa::VString& name) const;
  // The method's tokens read from its 'CCQZ' resource; error -5 when it cannot be read, -1 when
  // the store refuses it. Read once: the tokens are kept with the resource's stamp and answered
  // from memory until the stamp moves.
  virtual nexa::VRefPtr<VQzTokens> LoadMethodTokens(nexa::sLONG methodID, nexa::sWORD* outError) const;
  // The stamp of a method's code resource (0 when there is none) and the store that holds it;
  // from memory, no file access.
  nexa::sLONG8 GetMethodCodeStamp(nexa::sLONG methodID, const void** outSource = nullptr) const;
  // Stores the tokens as the method's code and counts a change of the source code.
  virtual nexa::sWORD SaveMethodTokens(const VQzTokens& tokens, nexa::sLONG methodID);
  // Told after a method's code or its attributes were stored (by the method editor, the design
  // tools, the commands that set a method's text or attributes), so that what was read from the
  // method follows it (the web services' published arguments). One observer; null for none.
  using MethodStoredObserver = void (*)(VQzDatabase* database, nexa::sLONG methodID);
  static void SetMethodStoredObserver(MethodStoredObserver observer);
  void NotifyMethodStored(nexa::sLONG methodID);
  // Removes the method's code resources; false only when the code could not be removed.
  bool DeleteMethodResources(nexa::sLONG methodID);
  // Under the locks of the method list and the method's comment; false when the method is
  // unknown, either is held elsewhere or the list cannot change.
  bool LockAndDeleteMethod(nexa::sLONG methodID);
  // Runs in the calling process's language context of this database; 0 without one.
  nexa::sWORD RunProjectMethodByName(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG count,
                                     ValueCell* arguments);

  // --- database methods (kinds 1 to 16) ---
  bool LoadDatabaseMethodIds();
  bool HasDatabaseMethod(nexa::sLONG kind) const;
  nexa::sLONG GetDatabaseMethod(nexa::sLONG kind) const;
  nexa::sLONG GetDatabaseMethodKind(nexa::sLONG methodID) const;
  // The method of that kind in the calling process's language context of this database: its
  // result, 0 when the database has none of that kind or the process no context.
  nexa::sWORD RunDatabaseMethod(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG count, ValueCell* arguments);
  // The method of a form (or of one of its objects) for an event: it runs with the form's table
  // and the event as its call option, the form (and the object) being the current form event.
  // 0 without a context of this database or without code. outResult gets what the method left in
  // $0 as a long integer (0 when it left nothing). The method is known by its method path.
  nexa::sWORD RunFormMethodCode(VDBLanguageContext* context, void* formContext, void* formObject,
                                VDBQzTableProxy* table, nexa::sLONG methodID, nexa::sLONG event,
                                nexa::sLONG* outResult = nullptr, const nexa::VString& path = nexa::VString());

  // --- form lists ---
  virtual VFormList* GetTableFormList(const VDBQzTableProxy* table) const;
  VFormList* GetProjectFormList() const { return fProjectFormList.get(); }
  void SetProjectFormList(VFormList* list);  // owned
  // The list holding the form of that key: the project forms, then the tables' lists in table
  // order (a subtable's forms are its table's); its table in outTable. Null when none has it.
  VFormList* FindFormById(nexa::sLONG key, VDBQzTableProxy** outTable = nullptr) const;

  // --- tables (the application kind has them) ---
  virtual nexa::sLONG CountTableProxies() const { return 0; }
  virtual nexa::sLONG NextTableNumber(nexa::sLONG after) const;  // 0 at the end
  virtual VDBQzTableProxy* GetTableProxy(nexa::sLONG number) const;  // null outside or for an empty slot
  // Structure 0 serves the dialogs and editors, 1 the language text; made on first use by the
  // subsystem that owns them. Null for another index, for a kind without them, or while that
  // subsystem is not installed.
  virtual VVirtualStructure* GetVirtualStructure(nexa::sLONG index);

  // --- access ---
  // Whether the process's user may use an object the group guards; kinds without users grant
  // it. The object's kind and id do not change the answer.
  virtual bool CheckGroupAccess1(nexa::sLONG objectKind, nexa::sLONG objectID, nexa::sLONG group,
                                 nexa::sLONG process) const;

  // --- choice lists ---
  // Made on first use (see VDatabaseServices); null while the lists subsystem is not installed
  // or when they cannot be read.
  VEnumManager_resource* GetEnumManager();

  // --- the parameter resource ---
  const VParameterData& GetParameterResource() const { return fParameters; }
  VParameterData& GetParameterResourceForWriting() { return fParameters; }
  // A damaged parameter resource is offered its previous version once; true when sound.
  bool CheckParameterResource(VParameterData& data);
  // Writes the previous version ('PRQZ' 1), then the live copy ('PRQZ' 0); nothing, and an
  // alert, when the resource was damaged in memory.
  bool SaveParameterResource();
  // The parameter resource taken for writing: read again and checked when the structure is
  // writable. False when it cannot be taken.
  bool LockParameterResource(nexa::sLONG lockKind);
  void UnlockParameterResource(bool save);

  // --- native methods and named signals ---
  // The methods of this database's forms may call the routine by that name (a null routine takes
  // the name away). Registering the same routine again counts: each unregistering takes one back,
  // so two dialogs on one database may offer the same name while either is open.
  void RegisterNativeMethod(const nexa::VString& name, VNativeMethodHandler handler);
  void UnregisterNativeMethod(const nexa::VString& name, VNativeMethodHandler handler);
  VNativeMethodHandler FindNativeMethod(const nexa::VString& name) const;
  using NamedSignalHandler = std::function<void(VQzDatabase* database, nexa::VValueBag* bag)>;
  void CreateNamedSignal(const nexa::VString& name);
  bool HasNamedSignal(const nexa::VString& name) const;
  // A handler of a named signal; false when there is no signal of that name.
  bool ConnectNamedSignal(const nexa::VString& name, NamedSignalHandler handler);
  // The bag's "kind" names the signal; an unknown kind does nothing.
  void PostNamedSignal(nexa::VValueBag* bag);

  // --- standard folders ---
  std::filesystem::path GetStructureFilePath() const override;
  std::filesystem::path GetDataFilePath() const override;
  const IStandardFolderDatabase* GetOwningApplicationDatabase() const override;
  std::string GetName() const override;
  bool IsInternalDialogDatabase() const override { return IsDialogDatabase(); }
  bool IsApplicationConstructFlagSet() const override { return fRemote; }

  // --- program-wide state ---
  // The current application database (not retained); set by the open, cleared by the close.
  static VQzDatabase* GetCurrentDatabase();
  static void SetCurrentDatabase(VQzDatabase* database);

  // --- language services (VQzDatabaseLanguage.cpp) ---
  // A project method by name: the method list's, else one registered here.
  VMethodInfo* FindMethodInfo(const nexa::VString& name) override;
  VMethodInfo* RetainMethodInfo(nexa::sLONG identifier) override;
  bool GetMethodName(nexa::sLONG identifier, nexa::VString& out) override;
  bool HasCodeResource(nexa::sLONG identifier) override;
  VQzTokens* LoadCodeTokens(nexa::sLONG identifier, nexa::sWORD* outError) override;
  void CheckForCodeChanges() override;
  bool IsMethodTraceable(nexa::sLONG identifier) override;
  // The database's own settings; a component answers as its host.
  bool IsUnicodeMode() override;
  bool IsRemoteDatabase() const override { return fRemote; }
  // The sub-databases, numbered from 1; null outside.
  nexa::sLONG CountSubDatabases() override { return nexa::sLONG(fSubDatabases.size()); }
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

 protected:
  ~VQzDatabase() override;
  nexa::sWORD RunMethodCode(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG methodID, nexa::sLONG count,
                            ValueCell* arguments);

  template <class T>
  using Owned = std::unique_ptr<T, void (*)(T*)>;

  // The form list of a table proxy: a subtable's forms are those of its table.
  static VFormList* OwnFormListOf(const VDBQzTableProxy* table);
  // The project form list (null table) or a table's: the one stored under the id the parameter
  // resource gives, else a new one whose id it then gives (written is set). Null when neither.
  VFormList* OpenFormListOf(VDBQzTableProxy* table, bool& written);
  // Each proxy's form list, given to it; false at the first that cannot be had.
  bool OpenTableFormLists(const std::vector<std::unique_ptr<VDBQzTableProxy>>& proxies, bool& written);

  VParameterData fParameters;
  nexa::sLONG fPreferenceValues[3] = {0, 0, 0};
  bool fStructureWritable = false;
  bool fDataWritable = false;
  // The files this open created (the data file and its journal): an open that fails after
  // making them takes them away again.
  std::vector<std::string> fCreatedDataFiles;
  std::unique_ptr<VStyleSheetManager_resource> fStyleSheets;
  std::unique_ptr<VTipsManager> fTips;
  nexa::VRefPtr<VSecurityManager> fSecurity;
  Owned<VFilterManager_resource> fFilters{nullptr, nullptr};
  Owned<VMenuList> fMenuList{nullptr, nullptr};
  nexa::VRefPtr<nexa::VPreferences> fPreferences;
  nexa::VRefPtr<nexa::VPreferences> fUserPreferences;
  bool fPreventForeignDrops = false;
  bool fUnicodeMode = true;
  bool fPeriodAndCommas = true;
  std::vector<nexa::VRefPtr<VQzDatabase>> fSubDatabases;
  std::vector<nexa::sLONG> fDatabaseMethods;  // index = kind - 1
  nexa::VRefPtr<VQzLocalizationManager> fLocalization;
  nexa::VRefPtr<VQzPictureManager> fPictures;
  bool fCompiled = false;
  bool fRemote;
  bool fNoServerFlush = false;
  Owned<VFormList> fProjectFormList{nullptr, nullptr};
  Owned<VMethodList> fMethodList{nullptr, nullptr};
  Owned<VEnumManager_resource> fEnumManager{nullptr, nullptr};
  nexa::VRefPtr<VResourceChain> fResourceChain;
  nexa::VRefPtr<nexa::VRefCountable> fPluginList;
  nexa::VRefPtr<nexa::VRefCountable> fGroupManager;
  struct NativeMethod {
    VNativeMethodHandler handler = nullptr;
    nexa::sLONG count = 0;
  };
  std::map<std::u16string, NativeMethod> fNativeMethods;
  bool fUsesHostResources = false;
  nexa::sLONG fObjectInversion = 0;
  std::map<std::u16string, std::vector<NamedSignalHandler>> fNamedSignals;
  nexa::sLONG fParameterLockCount = 0;
  nexa::VRefPtr<nexa::VRefCountable> fLanguageRoot;
  // What the compiled root reads its code through, while the database runs compiled; it holds
  // the database, so it is let go of with the root.
  std::unique_ptr<ICompiledCodeDatabase> fCompiledCodeDatabase;
  std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>> fRegisteredMethods;
  // Method code already read, with the stamp (and store) of the resource it was read from, and
  // the resource epoch at which that stamp was last seen current (no need to ask it again while
  // the epoch stays).
  struct CachedMethodCode {
    const void* source;
    nexa::sLONG8 stamp;
    nexa::VRefPtr<VQzTokens> tokens;
    nexa::uLONG8 epoch;
  };
  // The entry for the method when it is known current without asking the stamps.
  const CachedMethodCode* FindCurrentMethodCode(nexa::sLONG methodID) const;
  // The debugger of the language root, which keeps the loaded code of methods; null without one.
  VDebugger* GetLoadedCodeDebugger() const;
  mutable std::unordered_map<nexa::sLONG, CachedMethodCode> fMethodCode;
};

// The current application database for an empty name, the component of that name otherwise.
VQzDatabase* GetDatabaseByName(const nexa::VString& name);

// The host database of the application. It is built by OpenHostDatabase and opened by the steps
// of RunOpenSequence; its destructor runs the close sequence.
class VQzDatabase_application_impl : public VQzDatabase {
 public:
  VQzDatabase_application_impl(VDatabaseStartupParameters* parameters, bool interpretedRequest, bool remote);

  // --- kind and identity ---
  VQzDatabase* GetHostDatabase() override { return this; }
  VQzDatabase_application_impl* GetApplicationDatabase() override { return this; }
  void GetName(nexa::VString& out, bool withoutExtension = false) const override;
  using VQzDatabase::GetName;
  void GetReferenceName(nexa::VString& out) const override { out.Clear(); }
  VDatabaseStartupParameters* GetStartupParameters() const { return fStartupParameters.Get(); }
  nexa::sLONG GetOpenState() const { return fOpenState; }
  void SetOpenState(nexa::sLONG state) { fOpenState = state; }
  bool IsMaintenance() const { return fMaintenance; }
  void SetMaintenance(bool flag) { fMaintenance = flag; }
  // The maintenance road may ask for a structure that is only read.
  void SetStructureWriteAllowed(bool allowed) { fStructureWriteAllowed = allowed; }
  bool IsStructureWritable() const { return fStructureWritable; }
  bool IsDataWritable() const { return fDataWritable; }
  bool IsCompiledCodeAvailable() const { return fCompiledCodeAvailable; }
  nexa::sLONG SetTimeoutSeconds(nexa::sLONG seconds);
  nexa::sLONG GetTimeoutSeconds() const { return fTimeoutSeconds; }
  void GetOpeningTime(nexa::VTime& outTime, nexa::VDuration* outElapsed) const;
  bool IsInDesignMode() const { return fDesignModeCounter > 0; }
  void OnDesignModeChange(bool up) { fDesignModeCounter += up ? 1 : -1; }

  // --- files ---
  nexa::CDBQzBase* GetEngineDatabase() const override { return fEngine.Get(); }
  nexa::VString GetStructureFile() const override { return fStructureFile; }
  nexa::VString GetDataFile() const override { return fDataFile; }
  CPseudoResManager* GetPseudoResourceManager() const override { return fResourceManager.get(); }
  bool CreatePreferences() override;
  bool UsesRadioButtonGroups() const override { return fRadioButtonGroups; }
  bool AreFieldsEnterableInDialogs() const override { return fFieldsEnterableInDialogs; }
  void SetDataFile(const nexa::VString& path) { fDataFile = path; }
  // The data file's path in the structure information, the program's folder written as "\".
  void RememberDataFilePath();

  // --- tables ---
  VFormList* GetTableFormList(const VDBQzTableProxy* table) const override { return OwnFormListOf(table); }
  nexa::sLONG CountTableProxies() const override { return nexa::sLONG(fProxies.size()); }
  VDBQzTableProxy* GetTableProxy(nexa::sLONG number) const override;
  VVirtualStructure* GetVirtualStructure(nexa::sLONG index) override;
  bool CheckGroupAccess1(nexa::sLONG objectKind, nexa::sLONG objectID, nexa::sLONG group,
                         nexa::sLONG process) const override;
  // One proxy per engine table, then the subtable links, without the open's parameter resource
  // work. False when a subtable got no view.
  bool SetEngineDatabase(nexa::CDBQzBase* engine);
  // Structure changes of the engine: fields follow, new tables get proxies; answers the number
  // of fields whose type changed.
  nexa::sLONG SyncTableProxies(bool force);
  // The engine deleted a table: its proxy empties itself and is kept aside for its holders.
  void HandleTableDeleted(const nexa::DBQzUUID& uuid);
  // Brings the proxies and the parameter resource's table entries in line with the engine's
  // structure when its stamp moved since the last time (or with force): new tables get a proxy
  // and a form list, deleted ones lose theirs (their forms join the project form list), and a
  // table re-created at its number under a new UUID is both. changed: the stamp had moved.
  void SyncStructureChanges(bool force, bool* outChanged);
  // A proxy at the engine table's number, given the entry's form list or a new one; nothing when
  // a proxy stands there already.
  void AddTableProxy(nexa::CDBQzTable* table);
  // The proxy of the table with that UUID goes: its forms move to the project form list, its
  // form list resource is deleted and its trigger kept as a project method.
  void RemoveTableProxy(const nexa::DBQzUUID& uuid);
  // Moves the forms, given as (table number, form key), to the target table's list (the project
  // list when there is no such table) under design locks on every list concerned; without them
  // nothing moves. A form whose name the target list has already stays, and the alert names it.
  bool MoveForms(const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& forms, nexa::sLONG options,
                 nexa::sLONG target);
  // Every slot's proxy structure stamp, 0 for an empty slot.
  void CollectTableStamps(std::vector<nexa::sLONG>& out) const;
  nexa::sLONG GetStructureStamp() const { return fStructureStamp; }
  size_t CountRemovedProxies() const { return fRemovedProxies.size(); }
  const std::vector<nexa::sLONG>& GetOrphanedFormLists() const { return fOrphanedFormLists; }
  const std::vector<nexa::sLONG>& GetOrphanedTriggers() const { return fOrphanedTriggers; }

  // --- triggers ---
  nexa::sLONG GetTriggerMethodId(const VDBQzTableProxy* table) const;
  bool SetTriggerMethodId(const VDBQzTableProxy* table, nexa::sLONG id);
  bool IsTriggerActive(const VDBQzTableProxy* table, nexa::sLONG event) const;
  nexa::sWORD RunTrigger(VDBLanguageContext* context, const VDBQzTableProxy* table, nexa::sLONG event, nexa::sLONG count,
                         ValueCell* arguments);
  bool DeleteTriggerMethod(const VDBQzTableProxy* table, nexa::sLONG* outID);
  bool SetDatabaseMethodId(nexa::sLONG kind, nexa::sLONG id);
  bool DeleteDatabaseMethod(nexa::sLONG kind, nexa::sLONG* outID);
  nexa::sLONG GetOrCreateDatabaseMethod(nexa::sLONG kind);
  // Runs database method 15 of every component with the event code, when the structure asks it.
  void SendHostDatabaseEvent(VDBLanguageContext* context, nexa::sLONG event);

  // --- recently used tables ---
  void TouchRecentTable(nexa::sLONG table);
  void ForgetRecentTable(nexa::sLONG table);
  nexa::sLONG GetRecentTable(nexa::sLONG n) const;  // from 1 (0 also the first); 0 past the list
  void CopyRecentTables(std::vector<nexa::sLONG>& out) const { out = fRecentTables; }
  void SaveRecentTables(nexa::sLONG user);

  // --- components ---
  void LoadComponentsOfFolder(nexa::sLONG kind);
  bool AddComponentFile(nexa::sLONG kind, const std::string& structurePath);

  // --- the open sequence (in this order; each answers success) ---
  bool RunOpenSequence();
  bool OpenEngineDatabase();
  bool InitResourceChain();
  bool InitParameterResource();
  bool InitSecurityManager();
  bool InitLocalizationManager();
  bool InitPictureManager();
  bool CheckVersionAndConvert();
  bool Login();
  bool InitTableProxies();
  bool InitMethodList();
  bool InitFormLists();
  bool InitDatabaseMethods() { return LoadDatabaseMethodIds(); }
  void DetectCompiledCode();
  // The data file: found, opened or created, with its journal. 0, -128, 3, 5, 6 (and the
  // journal's 4), see OpenDataFile's table.
  nexa::sWORD OpenDataFile(VDatabaseStartupParameters* parameters);
  // After a failed open: closes the data file and removes what the open created of it.
  void DiscardCreatedDataFiles();
  // 0 open, 3 the user was told why it cannot be used, 1 any other failure.
  nexa::sWORD OpenEngineDataFile(const nexa::VString& dataPath, bool plainOpen, bool newerVersion);
  bool AfterDatabaseOpened();
  bool LoadDatabasePlugins();
  bool StartDatabaseServices(bool create);
  bool SizeDatabaseCache();

  // --- the journal and the checks at open ---
  bool ConfirmRestoreFromBackup(const nexa::VString& keepName, bool* outKeep);
  bool CheckPrimaryKeysForJournal();
  nexa::sWORD AcceptPrimaryKeyCheck(bool checked) const { return checked ? 0 : -128; }
  // 0, 4 (working without its journal) or 6 (the integration failed).
  nexa::sWORD OpenJournal(const nexa::VString& dataPath);
  nexa::VError IntegrateJournal(const nexa::VString& dataPath, const nexa::VString& journalPath);

 protected:
  ~VQzDatabase_application_impl() override;

 private:
  bool CreateNewStructureResources();
  bool CheckCriticalResources();
  void LinkProxies();
  void ReleaseVirtualStructures();

  nexa::VString fName;
  nexa::VRefPtr<nexa::CDBQzBase> fEngine;
  bool fOwnsEngine = false;  // opened by the open sequence, closed by the close
  std::unique_ptr<CPseudoResManager> fResourceManager;
  nexa::sLONG fStructureStamp = 0;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fRemovedProxies;
  nexa::VRefPtr<VDatabaseStartupParameters> fStartupParameters;
  bool fInterpretedRequest;
  nexa::VString fStructureFile;
  nexa::VString fDataFile;
  nexa::VTime fOpeningTime;
  bool fOpeningTimeSet = false;
  nexa::sLONG fDesignModeCounter = 0;
  bool fCompiledCodeAvailable = false;
  bool fMaintenance = false;
  bool fStructureWriteAllowed = true;
  bool fExecuteHostDatabaseEvent = false;
  nexa::sLONG fOpenState = 1;
  std::vector<nexa::sLONG> fRecentTables;  // most recent first, at most 16
  nexa::sLONG fTimeoutSeconds = 120;
  [[maybe_unused]] bool fAutoRegisterClients = true;
  bool fRadioButtonGroups = true;
  bool fFieldsEnterableInDialogs = true;
  std::vector<nexa::sLONG> fOrphanedFormLists;
  std::vector<nexa::sLONG> fOrphanedTriggers;
  nexa::VRefPtr<nexa::VPreferences> fDatabaseSettings;
  nexa::VRefPtr<nexa::VPreferences> fUserSettings;
  // They name table proxies: released before the proxies go.
  Owned<VVirtualStructure> fVirtualStructures[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

// A component: a structure of the host's Components folder opened beside it, read-only, whose
// shared methods and forms the host can use.
class VQzDatabase_component : public VQzDatabase {
 public:
  VQzDatabase_component(VQzDatabase* host, nexa::sLONG kind, const std::string& structurePath, nexa::sLONG index);

  bool IsComponent() const override { return true; }
  VQzDatabase* GetHostDatabase() override { return fHost; }
  VQzDatabase_application_impl* GetApplicationDatabase() override;
  void GetName(nexa::VString& out, bool withoutExtension = false) const override;
  using VQzDatabase::GetName;
  void GetReferenceName(nexa::VString& out) const override { GetName(out, false); }
  nexa::CDBQzBase* GetEngineDatabase() const override { return fEngine.Get(); }
  nexa::VString GetStructureFile() const override { return nexa::VString(fStructurePath.c_str()); }
  CPseudoResManager* GetPseudoResourceManager() const override { return fResourceManager.get(); }
  nexa::sLONG FindProjectMethod(const nexa::VString& name, VQzDatabase** outDatabase = nullptr) const override;
  bool CreatePreferences() override;
  bool CheckGroupAccess1(nexa::sLONG, nexa::sLONG, nexa::sLONG, nexa::sLONG) const override { return true; }
  nexa::sLONG GetKind() const { return fKind; }
  nexa::sLONG GetIndex() const { return fIndex; }

  bool OpenComponent();

 protected:
  ~VQzDatabase_component() override;

 private:
  VQzDatabase* fHost;  // not retained
  nexa::sLONG fKind;
  std::string fStructurePath;
  std::unique_ptr<CPseudoResManager> fResourceManager;
  nexa::VRefPtr<nexa::CDBQzBase> fEngine;
  nexa::sLONG fIndex;
};

// The component of a structure file, opened; null when it cannot be.
nexa::VRefPtr<VQzDatabase_component> CreateComponent(VQzDatabase* host, nexa::sLONG kind, const std::string& path,
                                                     nexa::sLONG index);

// The name of a structure object (an orphan form or method) that is still free: base, then base
// followed by "_" and 1, 2...; at most 31 characters, as names are stored.
nexa::VString FirstFreeName(const nexa::VString& base, const std::function<bool(const nexa::VString&)>& taken);
