#pragma once
// The engine's definition reader and writer: a structure as a catalog bag (root "base" with
// "table", "relation" and "index" elements, as in a .QzCatalog file), to and from a base.
#include <string>
#include <vector>

#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzBagXML.h"

namespace nexa {

class CDBQzBase;

struct DBQzImportOptions {
  bool stopOnFirstError = true;  // else every element that can be made is made
  bool checkNames = true;        // else names the engine would refuse are taken as they are
};

// Creates the tables (with their fields), relations and indexes of a definition in a base. A
// table, field or relation that cannot be made gives kDBErr_BadDefinition (the first error) and
// a line in problems. The base's own UUID and collation are the caller's (CDBQzManager).
VError DBQzImportDefinition(CDBQzBase& base, const DBQzBag& definition, const DBQzImportOptions& options,
                            std::vector<std::string>* problems);

// The base's structure as a definition bag.
VRefPtr<DBQzBag> DBQzExportDefinition(const CDBQzBase& base);

// How catalogs are written: the XML declaration and the catalog's document type.
DBQzXMLWriteOptions DBQzCatalogWriteOptions();
constexpr const char* kDBQzCatalogDTD = "http://www.qzengine.org/dtd/2007/base.dtd";

VError DBQzReadDefinitionFile(const std::string& path, VRefPtr<DBQzBag>& out);
// Written to a temporary file beside the destination, then renamed over it.
VError DBQzWriteDefinitionFile(const DBQzBag& definition, const std::string& path);

}  // namespace nexa
