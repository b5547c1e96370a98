#pragma once
// Writes a DOM node as XML text exactly as the parser library's own serializer lays it out
// (declaration, namespace declarations, escapes, indentation), but in one pass straight into the
// caller's buffer: the library's serializer spends most of its time in its formatter and in
// type checks of every node.
//
// Only UTF-8 and UTF-16 output, where every character can be written, is handled here, and only
// the nodes whose layout is known to match (elements, attributes, text, CDATA, comments,
// processing instructions). Anything else (another encoding, a document type, an entity
// reference, a defaulted attribute, XML 1.1, characters the library would escape or refuse)
// makes the writer give up, and the caller then uses the library's serializer.
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VString.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace XMLQzDOMWriter {

// The node (a document with its declaration and, for UTF-8 or UTF-16, its byte-order mark)
// appended to `out` as bytes in the encoding. False, with `out` as it was, when the node must
// go through the library's serializer.
bool WriteBytes(const xercesc::DOMNode* node, bool indentation, const nexa::VString& encoding, std::string& out);
// The node as text, its declaration naming UTF-16, without a byte-order mark.
bool WriteText(const xercesc::DOMNode* node, bool indentation, std::u16string& out);

}  // namespace XMLQzDOMWriter
