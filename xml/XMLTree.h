#pragma once
// The DOM documents the language opens are libxml2 trees: this is what the commands need of them
// in the DOM's own terms (node kinds, qualified names, attributes with the namespace declarations
// among them), and the ways between these trees and the parser library's DOM, which validation,
// the XSLT processor and the library's serializer still work on.
//
// Nodes are linked and unlinked here without libxml2's merging of neighbouring texts: a node the
// language holds a reference to stays the node it names.
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VString.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
XERCES_CPP_NAMESPACE_END

class XMLQzDoc;

namespace XMLTree {

// The DOM's node kinds, which the commands hand out and take.
enum Kind : int {
  kElement = 1,
  kAttribute = 2,
  kText = 3,
  kCData = 4,
  kEntityReference = 5,
  kEntity = 6,
  kInstruction = 7,
  kComment = 8,
  kDocument = 9,
  kDocumentType = 10,
  kFragment = 11,
  kNotation = 12,
};
int KindOf(const xmlNode* node);

inline const char* Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }
inline const xmlChar* Bytes(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
inline nexa::VString ToVString(const xmlChar* text) { return nexa::VString(std::string_view(Chars(text))); }

// "prefix:name" or the name: of an element or an attribute.
std::string QualifiedName(const xmlNode* node);
// The DOM's node name ("#text", "#comment", "#document"...; a processing instruction's target).
nexa::VString NodeName(const xmlNode* node);
// The text of a text, CDATA or comment node, a processing instruction's data, an attribute's value.
std::string NodeValue(const xmlNode* node);

// An attribute as the parser library's DOM lists them: the element's namespace declarations
// ("xmlns", "xmlns:p") among its attributes, all in the order of their qualified names.
struct Attribute {
  std::string name;
  std::string value;
  xmlNs* declaration = nullptr;
  xmlAttr* attribute = nullptr;
};
std::vector<Attribute> AttributesOf(const xmlNode* element);
size_t CountAttributes(const xmlNode* element);
bool FindAttribute(const xmlNode* element, std::string_view name, Attribute& out);
// Set by its qualified name, as an attribute outside any namespace when none has that name.
void SetAttribute(XMLQzDoc& doc, xmlNode* element, const std::string& name, const std::string& value);
// False when the element has no attribute of that name. A namespace declaration removed stays
// allocated with the document, for the nodes that still name its namespace.
bool RemoveAttribute(XMLQzDoc& doc, xmlNode* element, std::string_view name);

// Links the node (unlinked) into the parent before `before` (at the end when null); the
// subtree then belongs to the parent's document.
void InsertChild(xmlNode* parent, xmlNode* child, xmlNode* before);
xmlNode* FirstElementChild(const xmlNode* node);
xmlNode* NextElementSibling(const xmlNode* node);
// The document element, or null.
xmlNode* RootOf(const xmlDoc* document);

// A deep copy of the node (of `source`'s document; null for a document of no record) for `doc`'s
// document. The namespaces it names from outside the copied nodes are the same ones within a
// document and copies owned by `doc` across documents, where attributes the grammar defaulted are
// left out as an import leaves them.
xmlNode* CopyTree(const xmlNode* node, XMLQzDoc& doc, const XMLQzDoc* source);

// The parser library's document read into `doc`'s (empty) libxml2 document.
void ReadFromLibraryDocument(const xercesc::DOMDocument* source, XMLQzDoc& doc);
// The children of a node of the library's DOM read into a new element of `doc`'s document (not
// linked), whose children they become.
xmlNode* ReadLibraryChildrenAlone(const xercesc::DOMNode* from, XMLQzDoc& doc);
// The document (or, for any other node, a copy of that node alone in a new document) in the
// parser library's DOM: `node` receives what stands for the given node. The caller releases the
// document. Defaulted attributes are left out unless `withDefaulted`.
xercesc::DOMDocument* MakeLibraryDocument(const XMLQzDoc& doc, const xmlNode* from, bool withDefaulted,
                                          xercesc::DOMNode*& node);

}  // namespace XMLTree
