#pragma once
#include <string>
#include <string_view>

#include "platform/storex/DBQzBag.h"

namespace nexa {

// XML form of a bag: the root element carries the bag's attributes, each child element a child
// bag, a text body is written as CDATA. This is the form of structure definitions (root "base"),
// of .QzCatalog files and of the property bags the engine stores.
struct DBQzXMLWriteOptions {
  bool declaration = true;        // the leading <?xml ...?> line
  std::string doctypeSystemId;    // when not empty: <!DOCTYPE root SYSTEM "id" >
};

std::string WriteBagToXML(const DBQzBag& bag, std::string_view rootName, const DBQzXMLWriteOptions& options = {});

// Parses UTF-8 (or any encoding the document declares). The root element must be named
// rootName unless rootName is empty. External DTDs and entities are never loaded.
VError ReadBagFromXML(std::string_view xml, std::string_view rootName, VRefPtr<DBQzBag>& out);

}  // namespace nexa
