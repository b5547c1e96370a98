#pragma once
// The explorer's objects as they leave it in a drag: a description of each (a collection, under
// a private kind of this program) and their names as plain text, one a line, for other programs.
// What comes back is acted on only while every described object is still as it was.
#include <vector>

class ObjectQz;
class VExplorerCollection;
namespace nexa {
class VScrap;
}

constexpr const char* kExplorerCollectionScrapKind = "com.qz.private-explorer-collection";

// False (the scrap untouched) without an object.
bool PutExplorerObjectsOnScrap(nexa::VScrap& scrap, const std::vector<const ObjectQz*>& objects);
// The collection the scrap carries; false when it has none, or when one of its objects was
// renamed, moved, trashed or deleted since.
bool ReadExplorerObjectsFromScrap(const nexa::VScrap& scrap, VExplorerCollection& out);
