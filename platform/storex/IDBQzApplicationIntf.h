#pragma once
// What the engine asks of the application it serves, from its own threads: the encodings a
// picture is stored in, and the groups of a schema's accesses. The application hands its
// implementations to the engine manager at start-up, the graphics interface first.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

class CDBQzContext;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzTable;
class VJSONArray;
class VJSONValue;
class VProgressIndicator;

// One project method the application offers as a method of a table.
struct PublicQzMethodInfo {
  VString methodName;
  VString tableName;
  uBYTE methodKind = 0;  // never 0 in a list
};

class IDBQz_GraphicsIntf {
 public:
  virtual ~IDBQz_GraphicsIntf() = default;
  // The picture keeps the first listed extension it holds (or its own stored form) as its
  // current data, else is encoded into the first; ('nexa', 3) for a value that is no picture or
  // an empty list.
  virtual VError EnsurePictureFormat(VValue* value, const std::vector<VString>& extensions) = 0;
};

class IDBQz_ApplicationIntf {
 public:
  virtual ~IDBQz_ApplicationIntf() = default;
  // The group ids of the schema's read-only, read-write and all accesses, with their names.
  virtual VError GetSchemaAccessGroups(sLONG schema, sLONG& readOnly, VString& readOnlyName, sLONG& readWrite,
                                       VString& readWriteName, sLONG& allAccess, VString& allAccessName) = 0;
  // Whether a REST client may log in with that name and password (the password a digest when
  // `passwordIsDigest`); the identifier and the text are not read. The caller's thread waits.
  virtual bool AuthenticateRESTUser(const VString& user, const VString& password, const VString& identifier,
                                    const VString& text, bool passwordIsDigest) = 0;
  // The project methods offered as table methods: 0, or 1 when they could not be collected.
  virtual sLONG8 GetPublicMethods(std::vector<PublicQzMethodInfo>& list) = 0;
  // Runs a project method for a REST client of the context's session with the JSON parameters,
  // on the selection (else the record) of the table; its result as JSON (undefined after an
  // error). 0 without running it when no process can take the call.
  virtual VError CallRESTMethod(const VString& method, const VJSONArray* parameters, CDBQzTable* table,
                                CDBQzSelection* selection, CDBQzRecord* record, VJSONValue& result,
                                CDBQzContext* context) = 0;
  // A progress indicator for a long operation of the engine, owned by the caller.
  virtual VProgressIndicator* NewProgressIndicator() = 0;
};

// The engine manager's registrations (null: none); they may be read from any thread.
void RegisterDBQzGraphicsIntf(IDBQz_GraphicsIntf* graphics);
IDBQz_GraphicsIntf* GetDBQzGraphicsIntf();
void RegisterDBQzApplicationIntf(IDBQz_ApplicationIntf* application);
IDBQz_ApplicationIntf* GetDBQzApplicationIntf();

}  // namespace nexa
