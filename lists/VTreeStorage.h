#pragma once
// The stored forms of a hierarchical list: the value bag ("TreeItem" elements, each with its
// sub-list as a "Tree" element), the "TREE" byte form that wraps the bag's stream form ('TREE',
// version 1, the byte count n, then n bytes; big-endian), and the legacy "BLLS" form of earlier
// versions, which is only read. Readers never trust a count or a nesting beyond the bytes and
// the depth they allow: a legacy list nests at most kMaxTreeReadDepth levels.
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"

class IDisplayLink;
class VQzDatabase;
class VTree;
namespace nexa {
class VStream;
}

constexpr nexa::sLONG kTreeFormTag = 0x54524545;    // 'TREE'
constexpr nexa::sLONG kLegacyTreeTag = 0x424C4C53;  // 'BLLS'
constexpr nexa::sLONG kMaxTreeReadDepth = 120;

// n and the bag stream (the bag made naming the list's first display link).
nexa::VError WriteTreeBytes(nexa::VStream& stream, const VTree* list);
// The whole "TREE" form; empty on failure.
std::vector<nexa::uBYTE> NewTreeBytesHandle(const VTree* list);
// The version after a 'TREE' tag (the reader then stands after both values); 0 without the tag.
nexa::sLONG ReadTreeVersion(nexa::VStream& stream);
// n and n bytes into a new list (retained); null for n <= 0, more bytes than there are, or a bag
// that cannot be read.
VTree* ReadTreeBytes(nexa::VStream& stream, VQzDatabase* database);
// The legacy form after its tag: a new list (retained); null when the header cannot be read.
VTree* ReadLegacyTree(nexa::VStream& stream, VQzDatabase* database);
// A list stored in a BLOB at the offset, in either form (retained); the offset moves past it.
// Null (offset unchanged) for no BLOB, a bad offset, another version of 'TREE' or no known tag.
VTree* ReadTreeFromBytes(const std::vector<nexa::uBYTE>* blob, nexa::sLONG& ioOffset, VQzDatabase* database);
// Choice list content: 'TREE' version 1, or the legacy form without tag; null otherwise.
VTree* ReadStoredTree(const std::vector<nexa::uBYTE>& bytes, VQzDatabase* database);
// Replaces legacy content (without tag) by the "TREE" form; false leaves the bytes alone.
bool ConvertLegacyTreeHandle(std::vector<nexa::uBYTE>& ioBytes);
