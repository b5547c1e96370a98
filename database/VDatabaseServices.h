#pragma once
// What the database object uses of the subsystems that sit above it: the design explorer (the
// project method list, the data file's location, primary keys), the form runtime (form lists,
// filters), menus and dialogs, the plug-in host, and backup and maintenance. Each subsystem
// installs its entries at start-up; the application installs all of them.
//
// An entry that is not installed leaves its subsystem out: the step that needs it does nothing
// and succeeds, so that the layers below the application (their tests, the tools) can open a
// database without the user-interface subsystems.
#include <functional>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

class VQzDatabase;
class VDBQzTableProxy;
class VDatabaseStartupParameters;
class VMethodList;
class VQzUserLock;
class VMethodInfo;
class VFormList;
class VMenuList;
class VFilterManager_resource;
class VVirtualStructure;
class VEnumManager_resource;
class IQzRemoteEngine;

// A project method offered through REST: its name, its table's number and its scope.
struct VRestMethod {
  nexa::VString name;
  nexa::sLONG table = 0;
  nexa::sLONG scope = 0;
};

struct VDatabaseServices {
  // --- the project method list ---
  // The database's list read from its structure; null when it cannot be read (the open fails).
  VMethodList* (*openMethodList)(VQzDatabase& database) = nullptr;
  void (*deleteMethodList)(VMethodList* list) = nullptr;
  nexa::sLONG (*countMethods)(const VMethodList& list) = nullptr;
  nexa::sLONG (*findMethodID)(const VMethodList& list, const nexa::VString& name) = nullptr;  // 0: none
  bool (*getMethodName)(const VMethodList& list, nexa::sLONG id, nexa::VString& out) = nullptr;
  bool (*isSharedMethod)(const VMethodList& list, nexa::sLONG id) = nullptr;
  bool (*hasSharedMethods)(const VMethodList& list) = nullptr;
  bool (*addMethod)(VMethodList& list, nexa::sLONG id, const nexa::VString& name) = nullptr;
  // Under the held lock when it covers the list.
  bool (*deleteMethod)(VMethodList& list, nexa::sLONG id, VQzUserLock* held) = nullptr;
  // The method's information for the language (retained); null for an unknown id.
  VMethodInfo* (*retainMethodInfo)(VMethodList& list, VQzDatabase& database, nexa::sLONG id) = nullptr;
  // The usable methods offered through REST, in list order.
  void (*collectRestMethods)(VMethodList& list, VQzDatabase& database, std::vector<VRestMethod>& out) = nullptr;

  // --- form lists and filters ---
  // A new empty list of a table (null: the project's) stored under a new id.
  VFormList* (*newFormList)(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG* outID) = nullptr;
  VFormList* (*loadFormList)(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG id) = nullptr;
  void (*deleteFormList)(VFormList* list) = nullptr;
  nexa::sLONG (*countForms)(const VFormList& list) = nullptr;
  bool (*getFormAt)(const VFormList& list, nexa::sLONG index, nexa::sLONG* outID, nexa::VString* outName) = nullptr;
  bool (*hasFormNamed)(const VFormList& list, const nexa::VString& name) = nullptr;
  bool (*addForm)(VFormList& list, nexa::sLONG id, const nexa::VString& name) = nullptr;
  // The entry of that key, whole, from one list to the other (renamed when a name is given).
  bool (*moveForm)(VFormList& from, VFormList& to, nexa::sLONG id, const nexa::VString* name) = nullptr;
  bool (*upgradeFormListFormat)(VFormList& list) = nullptr;
  // Repairs the entries that lost their definition; claimed passes from one list to the next.
  bool (*recoverForms)(VFormList& list, bool claimed) = nullptr;
  VFilterManager_resource* (*newFilterManager)(VQzDatabase& database) = nullptr;
  void (*deleteFilterManager)(VFilterManager_resource* manager) = nullptr;

  // --- the virtual structures (the application kind has two) and the choice lists ---
  VVirtualStructure* (*newVirtualStructure)(VQzDatabase& database) = nullptr;
  void (*deleteVirtualStructure)(VVirtualStructure* structure) = nullptr;
  // The database's choice lists read from its structure; null when they cannot be read.
  VEnumManager_resource* (*newEnumManager)(VQzDatabase& database) = nullptr;
  void (*deleteEnumManager)(VEnumManager_resource* manager) = nullptr;

  // --- menus and dialogs ---
  VMenuList* (*newMenuList)(VQzDatabase& database) = nullptr;
  void (*deleteMenuList)(VMenuList* list) = nullptr;
  // 0 when the user logged in.
  nexa::sWORD (*runLoginDialog)(VQzDatabase& database, VDatabaseStartupParameters* parameters) = nullptr;

  // --- the design explorer's groups ---
  // The groups manager loaded for the database (reference counted; the database keeps it);
  // createDefaultGroups when this opening created the structure file.
  nexa::VRefCountable* (*newGroupManager)(VQzDatabase& database, bool createDefaultGroups) = nullptr;

  // --- plug-ins ---
  // A new empty list (reference counted; the database keeps it through nexa::VRefCountable).
  nexa::VRefCountable* (*newPluginList)() = nullptr;
  bool (*loadPlugins)(nexa::VRefCountable* list, VQzDatabase& database) = nullptr;
  void (*broadcastToPlugins)(nexa::sLONG event) = nullptr;

  // --- pictures ---
  // QuickTime's picture support, started once a database that asks for it is open.
  bool (*enableQuickTimeSupport)() = nullptr;

  // --- backup and journal ---
  void (*loadBackupSettings)(VQzDatabase& database, const nexa::VString& structurePath, const nexa::VString& dataPath,
                             bool create) = nullptr;
  bool (*isAutomaticRestore)() = nullptr;
  bool (*isAutomaticLogIntegration)() = nullptr;
  void (*requestBackup)() = nullptr;  // sets the backup scheduler's pending flag
  void (*stampLastJournalOperation)(const nexa::VTime& time) = nullptr;
  void (*setNextJournalPath)(VQzDatabase& database, const nexa::VString& path) = nullptr;
  nexa::VError (*disableJournal)(VQzDatabase& database) = nullptr;
  // Whether the dialog ended accepted; answer 1 integrate, 2 do not.
  bool (*askBackupIntegration)(nexa::sLONG* answer) = nullptr;
  // The question whether the last backup replaces the damaged data file, asked at the screen:
  // 1 yes (and whether the damaged file is kept under keptName), 0 refused, -1 not shown.
  int (*askRestoreFromBackup)(const nexa::VString& keptName, bool* outKeep) = nullptr;
  void (*logJournalIntegration)(bool automatic, const nexa::VString& dataPath, const nexa::VString& journalPath,
                                const nexa::VTime& start, const nexa::VTime& end, nexa::VError error) = nullptr;
  void (*logNewJournal)(const nexa::VTime& time) = nullptr;
  // Undoes a swap of restored files that a stopped program left unfinished in the data folder;
  // false when it could not be undone (the folder then holds a mix and must not be opened).
  bool (*recoverDataSwap)(const nexa::VString& dataFolder) = nullptr;
  // Restores the data file from its last backup or rebuilds it from its journal: 0, -128, 5, 6.
  nexa::sWORD (*restoreAndIntegrateJournal)(VQzDatabase& database, const nexa::VString& dataPath,
                                            VDatabaseStartupParameters* parameters) = nullptr;
  // Imports the records of legacy data files (the main file first) into the data file just made
  // for a converted structure, and carries their sequence numbers over. An error only when the
  // run stopped short of what the files hold: its records could not all be written (the engine's
  // disk-full error when the volume is full); records it reported one by one are no such error.
  nexa::VError (*importLegacyDataFiles)(VQzDatabase& database, const std::vector<nexa::VString>& files) = nullptr;
  // Converts a structure of the previous format; the parameter resource is converted in place.
  bool (*convertDatabase)(VQzDatabase& database, std::vector<nexa::uBYTE>& parameters, nexa::sLONG mode) = nullptr;

  // --- client of an application server ---
  // A new link (retained) of the process to the server of a remote engine; null when it cannot
  // be made, with the reason on the task's error stack.
  IQzRemoteEngine* (*openRemoteEngine)(VQzDatabase& database) = nullptr;
  // Registers this client under a name for the calls other clients send it, which then run in a
  // process of their own; and ends that. False when it could not be done.
  bool (*registerClientCalls)(const nexa::VString& name) = nullptr;
  bool (*unregisterClientCalls)() = nullptr;
  // The request log's number while it runs, else 0; with set, a positive number (re)starts it
  // under that number, 0 stops it, a negative one changes nothing. Null without a request log.
  nexa::sLONG (*requestLogNumber)(bool set, nexa::sLONG value) = nullptr;

  // --- the application and primary keys ---
  // Ends the current run and starts again with these parameters (a copy the application keeps).
  void (*restartWithParameters)(VDatabaseStartupParameters* parameters) = nullptr;
  // The tables whose primary key is missing or holds duplicate or null values, and of those the
  // tables the journal records.
  nexa::VError (*validatePrimaryKeys)(VQzDatabase& database, nexa::sLONG* outIssues,
                                      nexa::sLONG* outJournaledIssues) = nullptr;
};

VDatabaseServices& GetDatabaseServices();

// The "CacheAlert" question (the engine granted less cache than wanted) as a window, when
// someone is at the screen: 1 go on, 0 declined, -1 not shown (the responder is asked).
using CacheAlertWindowRunner = std::function<int(nexa::sLONG8 minimumMB, nexa::sLONG8 obtainedMB)>;
void SetCacheAlertWindowRunner(CacheAlertWindowRunner runner);
