#pragma once
// What the database engine asks of the application from its own threads that needs no language
// process: the encodings a picture is stored in, the groups of a schema's accesses by name. The
// application registers the one bridge with the engine manager at start-up. The REST user check
// runs in the language process it is carried into.
#include "platform/fundus/VString.h"
#include "platform/storex/IDBQzApplicationIntf.h"

class VDBLanguageContext;
class VSecurityManager;

class VComponentBridgeDBQz final : public nexa::IDBQz_GraphicsIntf, public nexa::IDBQz_ApplicationIntf {
 public:
  static VComponentBridgeDBQz& Get();
  // Hands the graphics interface, then the application interface, to the engine manager.
  static void Register();

  // --- IDBQz_GraphicsIntf ---
  nexa::VError EnsurePictureFormat(nexa::VValue* value, const std::vector<nexa::VString>& extensions) override;
  // --- IDBQz_ApplicationIntf: the host database's security data ---
  nexa::VError GetSchemaAccessGroups(nexa::sLONG schema, nexa::sLONG& readOnly, nexa::VString& readOnlyName,
                                     nexa::sLONG& readWrite, nexa::VString& readWriteName, nexa::sLONG& allAccess,
                                     nexa::VString& allAccessName) override;

  struct SchemaGroups {
    nexa::sLONG readOnly = 1, readWrite = 1, allAccess = 1;
    nexa::VString readOnlyName, readWriteName, allAccessName;
  };
  // The group ids of the schema's three accesses and their names: "<EVERYBODY>" for 0,
  // "<NOBODY>" for 1, else the group's. 'brdg' 1111 for an unknown schema, the names then saying
  // "<NOT AVAILABLE>"; the security manager's error when it cannot read them.
  static nexa::VError GetSchemaAccessGroups(VSecurityManager* security, nexa::sLONG schema, SchemaGroups& out);

  // In the language process: the REST authentication method when the database has one (its
  // answer), else membership of the REST group. With neither, nobody is let in: an interface
  // nobody configured stays closed.
  static bool RunRESTAuthentication(VDBLanguageContext* context, const nexa::VString& user,
                                    const nexa::VString& password, bool passwordOption, nexa::sLONG restGroup);
};
