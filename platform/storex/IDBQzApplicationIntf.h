#pragma once
// What the engine asks of the application it serves, from its own threads: the encodings a
// picture is stored in, and the groups of a schema's accesses. The application hands its
// implementations to the engine manager at start-up, the graphics interface first.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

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
};

// The engine manager's registrations (null: none); they may be read from any thread.
void RegisterDBQzGraphicsIntf(IDBQz_GraphicsIntf* graphics);
IDBQz_GraphicsIntf* GetDBQzGraphicsIntf();
void RegisterDBQzApplicationIntf(IDBQz_ApplicationIntf* application);
IDBQz_ApplicationIntf* GetDBQzApplicationIntf();

}  // namespace nexa
