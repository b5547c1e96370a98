#pragma once
// What the SQL component asks of the application it serves, from its own threads: the folders
// of the structure, the check of a user's name and password, the schemas of the users'
// privileges, and the report of an error into the language process that runs SQL. The
// application hands its implementation to the component (VSQLServer::SetApplication).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

namespace nexa {

class CDBQzBaseContext;

class ISQL_ApplicationIntf {
 public:
  virtual ~ISQL_ApplicationIntf() = default;

  // The object the application registered for the server (null: none), retained.
  virtual VRefPtr<VRefCountable> RetainServerObject() = 0;
  // The "Resources" folder beside the structure; 'nexa' 650 when there is none.
  virtual VError GetResourcesFolderPath(std::string& outPath) = 0;
  virtual VError GetStructureFilePath(std::string& outPath) = 0;

  // Whether the user may read, write and fully use the schemas.
  virtual bool CheckSchemaPrivileges(sLONG user, const std::set<sLONG>& read, const std::set<sLONG>& write,
                                     const std::set<sLONG>& all) = 0;
  // 0 with the user's number when the name and the password are a user's; else an error.
  virtual VError CheckUser(const VString& name, const VString& password, sLONG& outUser) = 0;
  virtual VError CreateSchema(const VString& name, sLONG id) = 0;
  virtual VError DropSchema(const VString& name, sLONG id) = 0;
  virtual VError RenameSchema(const VString& name, sLONG id, const VString& newName) = 0;
  // kind: 1 read only, 2 read and write, 3 all access.
  virtual VError GrantSchemaAccess(const VString& name, sLONG id, sLONG kind, const VString& group) = 0;
  virtual VError RevokeSchemaAccess(const VString& name, sLONG id, sLONG kind) = 0;

  // A statement of an outside client changed the structure: the application follows it when it
  // can; the call does not wait.
  virtual void StructureChanged() = 0;

  // An outside client's session ended: what the application keeps for its engine context goes
  // (the language process that ran its methods and triggers).
  virtual void EndCooperativeTask(CDBQzBaseContext* context) { (void)context; }

  // A project method that a statement of a session of that user (0: none) calls, run in a
  // language process while the calling thread waits: the result, or null with the error and a
  // text for the statement's message.
  virtual std::unique_ptr<VValue> CallProjectMethod(const VString& method, uWORD resultKind,
                                                    const std::vector<const VValue*>& parameters, sLONG user,
                                                    VError& outError, VString& outMessage) {
    (void)method, (void)resultKind, (void)parameters, (void)user;
    outError = MakeVError(MakeOsType('S', 'Q', 'L', 'S'), 1201);
    outMessage = "this server runs no project methods";
    return nullptr;
  }

  // Reports the error in the running language process; true when that process must stop.
  virtual bool ReportSQLError(VError error, const VString& message, const VString* statement, sLONG start,
                              sLONG end) = 0;
};

}  // namespace nexa
