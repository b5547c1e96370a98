#pragma once
// What the database engine asks of the application from its own threads: the encodings a picture
// is stored in, the groups of a schema's accesses by name, and the REST clients' logins and
// method calls, carried into web processes. The application registers the one bridge with the
// engine manager at start-up.
#include <functional>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/storex/IDBQzApplicationIntf.h"

class VDBLanguageContext;
class VQzDatabase;
class VSecurityManager;

// Runs the work in a web process for REST calls (the session's when an identifier is given) and
// waits for it; false when no process could take it. The web server installs it.
using RESTProcessRunner = bool (*)(const std::string& sessionID, const std::function<void(VDBLanguageContext*)>& work);

class VComponentBridgeDBQz final : public nexa::IDBQz_GraphicsIntf, public nexa::IDBQz_ApplicationIntf {
 public:
  static VComponentBridgeDBQz& Get();
  // Hands the graphics interface, then the application interface, to the engine manager.
  static void Register();
  static void SetRESTProcessRunner(RESTProcessRunner runner);

  // --- IDBQz_GraphicsIntf ---
  nexa::VError EnsurePictureFormat(nexa::VValue* value, const std::vector<nexa::VString>& extensions) override;
  // --- IDBQz_ApplicationIntf: the host database's security data ---
  nexa::VError GetSchemaAccessGroups(nexa::sLONG schema, nexa::sLONG& readOnly, nexa::VString& readOnlyName,
                                     nexa::sLONG& readWrite, nexa::VString& readWriteName, nexa::sLONG& allAccess,
                                     nexa::VString& allAccessName) override;
  // --- IDBQz_ApplicationIntf: REST clients, in web processes ---
  // Refused when no process can run the check.
  bool AuthenticateRESTUser(const nexa::VString& user, const nexa::VString& password, const nexa::VString& identifier,
                            const nexa::VString& text, bool passwordIsDigest) override;
  nexa::sLONG8 GetPublicMethods(std::vector<nexa::PublicQzMethodInfo>& list) override;
  nexa::VError CallRESTMethod(const nexa::VString& method, const nexa::VJSONArray* parameters, nexa::CDBQzTable* table,
                              nexa::CDBQzSelection* selection, nexa::CDBQzRecord* record, nexa::VJSONValue& result,
                              nexa::CDBQzContext* context) override;
  nexa::VProgressIndicator* NewProgressIndicator() override;

  struct SchemaGroups {
    nexa::sLONG readOnly = 1, readWrite = 1, allAccess = 1;
    nexa::VString readOnlyName, readWriteName, allAccessName;
  };
  // The group ids of the schema's three accesses and their names: "<EVERYBODY>" for 0,
  // "<NOBODY>" for 1, else the group's. 'brdg' 1111 for an unknown schema, the names then saying
  // "<NOT AVAILABLE>"; the security manager's error when it cannot read them.
  static nexa::VError GetSchemaAccessGroups(VSecurityManager* security, nexa::sLONG schema, SchemaGroups& out);

  // In the main task: the usable project methods offered through REST, with their tables, in
  // list order. 0, or 1 when they could not be collected.
  static nexa::sLONG8 CollectPublicMethods(VQzDatabase* database, std::vector<nexa::PublicQzMethodInfo>& list);
  // In the language process: the REST authentication method when the database has one (its
  // answer), else, with a REST group, a user of that name and password (a digest with the option)
  // in it; with neither, everybody is let in.
  static bool RunRESTAuthentication(VDBLanguageContext* context, const nexa::VString& user,
                                    const nexa::VString& password, bool passwordOption, nexa::sLONG restGroup);
  // In the language process: the project method with the JSON parameters (the selection's first
  // record current, else the record alone), its result as JSON. The errors it raised, the first
  // of them returned, leave the result undefined; an unknown method raises -10508.
  static nexa::VError RunRESTMethod(VDBLanguageContext* context, const nexa::VString& method,
                                    const nexa::VJSONArray* parameters, nexa::CDBQzTable* table,
                                    nexa::CDBQzSelection* selection, nexa::CDBQzRecord* record,
                                    nexa::VJSONValue& result);
};
