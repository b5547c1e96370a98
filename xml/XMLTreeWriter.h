#pragma once
// Writes a node of a libxml2 tree as XML text exactly as the parser library's serializer lays out
// the same document (declaration, namespace declarations, escapes, indentation), in one pass
// straight into the caller's buffer.
//
// Only UTF-8 and UTF-16 output is handled here, and only the nodes whose layout is known to match
// (elements, attributes, text, CDATA, comments, processing instructions). Anything else (another
// encoding, a document type, a defaulted attribute, XML 1.1, characters the library would escape
// or refuse) makes the writer give up, and the caller then goes through the library.
#include <string>
#include <unordered_set>

#include <libxml/tree.h>

#include "platform/fundus/VString.h"

namespace XMLTreeWriter {

using Defaulted = std::unordered_set<const xmlAttr*>;

// The node (a document with its declaration and, for UTF-8 or UTF-16, its byte-order mark)
// appended to `out` as bytes in the encoding. False, with `out` as it was, when the node must go
// through the library.
bool WriteBytes(const xmlNode* node, bool indentation, const nexa::VString& encoding, const Defaulted* defaulted,
                std::string& out);
// The node as text, its declaration naming UTF-16, without a byte-order mark.
bool WriteText(const xmlNode* node, bool indentation, const Defaulted* defaulted, std::u16string& out);

}  // namespace XMLTreeWriter
