#pragma once
// The application's side of the SQL component: the component calls it from its threads to find
// the structure's folders, to check users (the Administrator account of the settings, then the
// users of the structure), to keep the schemas of the users' privileges, and to report errors
// into the running language process. The application makes one at start-up and hands it to the
// component; the host database it serves is set when it opens and cleared when it closes.
#include <mutex>

#include "platform/components/sqls/ISQLApplication.h"

class VQzDatabase;

class VComponentBridgeSQL final : public nexa::ISQL_ApplicationIntf {
 public:
  VComponentBridgeSQL() = default;
  VComponentBridgeSQL(const VComponentBridgeSQL&) = delete;
  VComponentBridgeSQL& operator=(const VComponentBridgeSQL&) = delete;

  // The application's bridge, handed to the component at start-up.
  static VComponentBridgeSQL& Get();

  void SetHost(VQzDatabase* host);
  VQzDatabase* GetHost() const;

  // Registers the object handed out by RetainServerObject (null: none).
  nexa::VError SetServerObject(nexa::VRefCountable* object);
  // At shutdown: the server object is let go.
  nexa::VError Stop();
  const nexa::VString& GetText() const { return fText; }

  // --- ISQL_ApplicationIntf ---
  nexa::VRefPtr<nexa::VRefCountable> RetainServerObject() override;
  nexa::VError GetResourcesFolderPath(std::string& outPath) override;
  nexa::VError GetStructureFilePath(std::string& outPath) override;
  bool CheckSchemaPrivileges(nexa::sLONG user, const std::set<nexa::sLONG>& read, const std::set<nexa::sLONG>& write,
                             const std::set<nexa::sLONG>& all) override;
  nexa::VError CheckUser(const nexa::VString& name, const nexa::VString& password, nexa::sLONG& outUser) override;
  nexa::VError CreateSchema(const nexa::VString& name, nexa::sLONG id) override;
  nexa::VError DropSchema(const nexa::VString& name, nexa::sLONG id) override;
  nexa::VError RenameSchema(const nexa::VString& name, nexa::sLONG id, const nexa::VString& newName) override;
  nexa::VError GrantSchemaAccess(const nexa::VString& name, nexa::sLONG id, nexa::sLONG kind,
                                 const nexa::VString& group) override;
  nexa::VError RevokeSchemaAccess(const nexa::VString& name, nexa::sLONG id, nexa::sLONG kind) override;
  void StructureChanged() override;
  bool ReportSQLError(nexa::VError error, const nexa::VString& message, const nexa::VString* statement,
                      nexa::sLONG start, nexa::sLONG end) override;

 private:
  mutable std::mutex fMutex;
  VQzDatabase* fHost = nullptr;
  nexa::VRefPtr<nexa::VRefCountable> fServerObject;
  nexa::VString fText;
};

// The bridge's own errors ('brdg').
enum : nexa::sLONG {
  kBridgeErr_UnknownUser = 1105,
  kBridgeErr_NoContext = 1107,
  kBridgeErr_SchemaExists = 1110,
  kBridgeErr_NoSuchSchema = 1111,
  kBridgeErr_NoSuchGroup = 1112,
};
nexa::VError MakeBridgeError(nexa::sLONG code);
