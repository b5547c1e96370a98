#include "xml/XMLTree.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/dom/impl/DOMDocumentTypeImpl.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "xml/XMLMgr.h"
#include "xml/XMLStrings.h"

using nexa::VString;

namespace XMLTree {

namespace {

const xmlChar kXmlnsURI[] = "http://www.w3.org/2000/xmlns/";

std::string DeclarationName(const xmlNs* ns) {
  if (!ns->prefix) return "xmlns";
  std::string name = "xmlns:";
  name += Chars(ns->prefix);
  return name;
}

std::string AttributeValue(const xmlAttr* attribute) {
  const xmlNode* first = attribute->children;
  if (!first) return std::string();
  if (!first->next && first->type == XML_TEXT_NODE) return Chars(first->content);
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
  std::string out = Chars(value);
  xmlFree(value);
  return out;
}

// Compares "prefix:name" without building it.
bool HasQualifiedName(const xmlNode* node, std::string_view name) {
  const char* local = Chars(node->name);
  if (!node->ns || !node->ns->prefix) return name == local;
  const char* prefix = Chars(node->ns->prefix);
  size_t length = std::strlen(prefix);
  return name.size() > length && name.compare(0, length, prefix) == 0 && name[length] == ':' &&
         name.substr(length + 1) == local;
}

}  // namespace

int KindOf(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return kElement;
    case XML_ATTRIBUTE_NODE: return kAttribute;
    case XML_TEXT_NODE: return kText;
    case XML_CDATA_SECTION_NODE: return kCData;
    case XML_ENTITY_REF_NODE: return kEntityReference;
    case XML_ENTITY_NODE: return kEntity;
    case XML_PI_NODE: return kInstruction;
    case XML_COMMENT_NODE: return kComment;
    case XML_DOCUMENT_NODE: return kDocument;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return kDocumentType;
    case XML_DOCUMENT_FRAG_NODE: return kFragment;
    case XML_NOTATION_NODE: return kNotation;
    default: return 0;
  }
}

std::string QualifiedName(const xmlNode* node) {
  std::string name;
  if (node->ns && node->ns->prefix) {
    name = Chars(node->ns->prefix);
    name.push_back(':');
  }
  name += Chars(node->name);
  return name;
}

VString NodeName(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return VString(std::string_view(QualifiedName(node)));
    case XML_TEXT_NODE: return VString("#text");
    case XML_CDATA_SECTION_NODE: return VString("#cdata-section");
    case XML_COMMENT_NODE: return VString("#comment");
    case XML_DOCUMENT_NODE: return VString("#document");
    case XML_DOCUMENT_FRAG_NODE: return VString("#document-fragment");
    default: return ToVString(node->name);
  }
}

std::string NodeValue(const xmlNode* node) {
  if (node->type == XML_ATTRIBUTE_NODE) return AttributeValue(reinterpret_cast<const xmlAttr*>(node));
  return Chars(node->content);
}

std::vector<Attribute> AttributesOf(const xmlNode* element) {
  std::vector<Attribute> out;
  if (element->type != XML_ELEMENT_NODE) return out;
  for (xmlNs* ns = element->nsDef; ns; ns = ns->next) out.push_back(Attribute{DeclarationName(ns), Chars(ns->href), ns, nullptr});
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
    out.push_back(Attribute{QualifiedName(reinterpret_cast<const xmlNode*>(attribute)), AttributeValue(attribute), nullptr,
                            attribute});
  std::stable_sort(out.begin(), out.end(), [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
  return out;
}

size_t CountAttributes(const xmlNode* element) {
  if (element->type != XML_ELEMENT_NODE) return 0;
  size_t count = 0;
  for (xmlNs* ns = element->nsDef; ns; ns = ns->next) ++count;
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) ++count;
  return count;
}

bool FindAttribute(const xmlNode* element, std::string_view name, Attribute& out) {
  if (element->type != XML_ELEMENT_NODE) return false;
  for (xmlNs* ns = element->nsDef; ns; ns = ns->next) {
    if (DeclarationName(ns) == name) {
      out = Attribute{std::string(name), Chars(ns->href), ns, nullptr};
      return true;
    }
  }
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    if (HasQualifiedName(reinterpret_cast<const xmlNode*>(attribute), name)) {
      out = Attribute{std::string(name), AttributeValue(attribute), nullptr, attribute};
      return true;
    }
  }
  return false;
}

void SetAttribute(XMLQzDoc& doc, xmlNode* element, const std::string& name, const std::string& value) {
  Attribute found;
  if (FindAttribute(element, name, found)) {
    if (found.declaration) {
      // A declaration takes the new value in its place; the nodes that name its namespace keep
      // the one they have, as the library's nodes keep theirs.
      xmlNs* declaration = xmlNewNs(nullptr, Bytes(value), found.declaration->prefix);
      if (!declaration) return;
      for (xmlNs** at = &element->nsDef; *at; at = &(*at)->next) {
        if (*at == found.declaration) {
          declaration->next = found.declaration->next;
          *at = declaration;
          found.declaration->next = nullptr;
          doc.KeepNamespace(found.declaration);
          break;
        }
      }
    } else {
      // Set by the method, it is no longer the grammar's default.
      doc.fDefaulted.erase(found.attribute);
      xmlSetNsProp(element, found.attribute->ns, found.attribute->name, Bytes(value));
    }
    return;
  }
  xmlNewNsProp(element, nullptr, Bytes(name), Bytes(value));
}

bool RemoveAttribute(XMLQzDoc& doc, xmlNode* element, std::string_view name) {
  Attribute found;
  if (!FindAttribute(element, name, found)) return false;
  if (found.declaration) {
    for (xmlNs** at = &element->nsDef; *at; at = &(*at)->next) {
      if (*at == found.declaration) {
        *at = found.declaration->next;
        found.declaration->next = nullptr;
        doc.KeepNamespace(found.declaration);
        break;
      }
    }
    return true;
  }
  doc.fDefaulted.erase(found.attribute);
  doc.fIdentifiers.erase(found.attribute);
  xmlRemoveProp(found.attribute);
  return true;
}

void InsertChild(xmlNode* parent, xmlNode* child, xmlNode* before) {
  if (before && before->parent != parent) before = nullptr;
  if (child->doc != parent->doc) xmlSetTreeDoc(child, parent->doc);
  child->parent = parent;
  if (before) {
    child->next = before;
    child->prev = before->prev;
    if (before->prev)
      before->prev->next = child;
    else
      parent->children = child;
    before->prev = child;
  } else {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
      parent->last->next = child;
    else
      parent->children = child;
    parent->last = child;
  }
}

xmlNode* FirstElementChild(const xmlNode* node) {
  for (xmlNode* child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) return child;
  return nullptr;
}

xmlNode* NextElementSibling(const xmlNode* node) {
  for (xmlNode* next = node->next; next; next = next->next)
    if (next->type == XML_ELEMENT_NODE) return next;
  return nullptr;
}

xmlNode* RootOf(const xmlDoc* document) {
  return document ? FirstElementChild(reinterpret_cast<const xmlNode*>(document)) : nullptr;
}

namespace {

class TreeCopier {
 public:
  TreeCopier(XMLQzDoc& doc, const XMLQzDoc* source)
      : fDoc(doc), fSource(source), fTarget(doc.GetDocument()), fSame(source == &doc) {}

  xmlNode* Copy(const xmlNode* node) {
    xmlNode* made = nullptr;
    switch (node->type) {
      case XML_ELEMENT_NODE: {
        made = xmlNewDocNode(fTarget, nullptr, node->name, nullptr);
        for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
          if (xmlNs* copy = xmlNewNs(made, ns->href, ns->prefix)) fMapped[ns] = copy;
        made->ns = Namespace(node->ns, made);
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
          const bool defaulted = fSource && fSource->fDefaulted.count(attribute);
          if (defaulted && !fSame) continue;
          xmlAttr* copy = xmlNewNsProp(made, Namespace(attribute->ns, made), attribute->name, Bytes(AttributeValue(attribute)));
          if (defaulted && copy) fDoc.fDefaulted.insert(copy);
        }
        for (const xmlNode* child = node->children; child; child = child->next)
          if (xmlNode* copy = Copy(child)) InsertChild(made, copy, nullptr);
        break;
      }
      case XML_TEXT_NODE: made = xmlNewDocText(fTarget, node->content); break;
      case XML_CDATA_SECTION_NODE: made = xmlNewCDataBlock(fTarget, node->content, xmlStrlen(node->content)); break;
      case XML_COMMENT_NODE: made = xmlNewDocComment(fTarget, node->content); break;
      case XML_PI_NODE: made = xmlNewDocPI(fTarget, node->name, node->content); break;
      default: break;
    }
    return made;
  }

 private:
  xmlNs* Namespace(xmlNs* ns, xmlNode* at) {
    if (!ns) return nullptr;
    auto found = fMapped.find(ns);
    if (found != fMapped.end()) return found->second;
    if (fSame) return ns;
    // The target document's own declaration of the xml prefix (found only from a node).
    if (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml")) return xmlSearchNs(fTarget, at, ns->prefix);
    return fMapped[ns] = fDoc.LooseNamespace(ns->href, ns->prefix);
  }

  XMLQzDoc& fDoc;
  const XMLQzDoc* fSource;
  xmlDoc* fTarget;
  bool fSame;
  std::map<const xmlNs*, xmlNs*> fMapped;
};

std::string UTF8Of(const XMLCh* text) { return XMLToVString(text).ToUTF8(); }

// The namespace in scope at the node for that prefix and URI, else one the record owns.
xmlNs* ScopedNamespace(XMLQzDoc& doc, xmlNode* node, const std::string& prefix, const std::string& uri) {
  const xmlChar* wanted = prefix.empty() ? nullptr : Bytes(prefix);
  if (xmlNs* ns = xmlSearchNs(doc.GetDocument(), node, wanted))
    if (xmlStrEqual(ns->href, Bytes(uri))) return ns;
  return doc.LooseNamespace(Bytes(uri), wanted);
}

void ReadLibraryChildren(const xercesc::DOMNode* from, xmlNode* into, XMLQzDoc& doc);

xmlNode* ReadLibraryNode(const xercesc::DOMNode* node, xmlNode* parent, XMLQzDoc& doc) {
  using xercesc::DOMNode;
  xmlDoc* target = doc.GetDocument();
  xmlNode* made = nullptr;
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      const XMLCh* local = node->getLocalName();
      made = xmlNewDocNode(target, nullptr, Bytes(UTF8Of(local ? local : node->getNodeName())), nullptr);
      InsertChild(parent, made, nullptr);
      const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
      const XMLSize_t count = attributes ? attributes->getLength() : 0;
      for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        const XMLCh* uri = attribute->getNamespaceURI();
        if (uri && xercesc::XMLString::equals(uri, xercesc::XMLUni::fgXMLNSURIName)) {
          const bool unprefixed = xercesc::XMLString::equals(attribute->getNodeName(), xercesc::XMLUni::fgXMLNSString);
          std::string prefix = unprefixed ? std::string() : UTF8Of(attribute->getLocalName());
          xmlNewNs(made, Bytes(UTF8Of(attribute->getNodeValue())), unprefixed ? nullptr : Bytes(prefix));
        }
      }
      if (const XMLCh* uri = node->getNamespaceURI(); uri && *uri) {
        const XMLCh* prefix = node->getPrefix();
        made->ns = ScopedNamespace(doc, made, prefix ? UTF8Of(prefix) : std::string(), UTF8Of(uri));
      }
      for (XMLSize_t i = 0; i < count; ++i) {
        const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
        const XMLCh* uri = attribute->getNamespaceURI();
        if (uri && xercesc::XMLString::equals(uri, xercesc::XMLUni::fgXMLNSURIName)) continue;
        xmlNs* ns = nullptr;
        const XMLCh* local = attribute->getLocalName();
        if (uri && *uri) {
          const XMLCh* prefix = attribute->getPrefix();
          ns = ScopedNamespace(doc, made, prefix ? UTF8Of(prefix) : std::string(), UTF8Of(uri));
        }
        xmlAttr* copy = xmlNewNsProp(made, ns, Bytes(UTF8Of(ns && local ? local : attribute->getNodeName())),
                                     Bytes(UTF8Of(attribute->getValue())));
        if (copy && !attribute->getSpecified()) doc.fDefaulted.insert(copy);
        // Identifiers the grammar declares, under whatever name.
        if (copy && attribute->isId()) doc.fIdentifiers.insert(copy);
      }
      ReadLibraryChildren(node, made, doc);
      return made;
    }
    case DOMNode::TEXT_NODE: made = xmlNewDocText(target, Bytes(UTF8Of(node->getNodeValue()))); break;
    case DOMNode::CDATA_SECTION_NODE: {
      std::string text = UTF8Of(node->getNodeValue());
      made = xmlNewCDataBlock(target, Bytes(text), int(text.size()));
      break;
    }
    case DOMNode::COMMENT_NODE: made = xmlNewDocComment(target, Bytes(UTF8Of(node->getNodeValue()))); break;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      made = xmlNewDocPI(target, Bytes(UTF8Of(node->getNodeName())), Bytes(UTF8Of(node->getNodeValue())));
      break;
    case DOMNode::ENTITY_REFERENCE_NODE: ReadLibraryChildren(node, parent, doc); return nullptr;
    case DOMNode::DOCUMENT_TYPE_NODE: {
      const auto* type = static_cast<const xercesc::DOMDocumentType*>(node);
      const XMLCh* publicId = type->getPublicId();
      const XMLCh* systemId = type->getSystemId();
      std::string name = UTF8Of(type->getName()), pub = UTF8Of(publicId), sys = UTF8Of(systemId);
      xmlDtd* dtd = xmlCreateIntSubset(target, Bytes(name), publicId && *publicId ? Bytes(pub) : nullptr,
                                       systemId && *systemId ? Bytes(sys) : nullptr);
      doc.fInternalSubset = UTF8Of(type->getInternalSubset());
      // Made as the document's first child; moved where the document has it.
      if (dtd) {
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        InsertChild(parent, reinterpret_cast<xmlNode*>(dtd), nullptr);
        target->intSubset = dtd;
      }
      return nullptr;
    }
    default: return nullptr;
  }
  if (made) InsertChild(parent, made, nullptr);
  return made;
}

void ReadLibraryChildren(const xercesc::DOMNode* from, xmlNode* into, XMLQzDoc& doc) {
  for (const xercesc::DOMNode* child = from->getFirstChild(); child; child = child->getNextSibling())
    ReadLibraryNode(child, into, doc);
}

const XMLCh* Units(const VString& text) { return XMLText(text); }

// The library's own parser sets a document type's internal subset; its DOM offers no way to.
struct InternalSubsetSetter : xercesc::DOMDocumentTypeImpl {
  using xercesc::DOMDocumentTypeImpl::setInternalSubset;
};

void SetInternalSubset(xercesc::DOMDocumentType* type, const XMLCh* subset) {
  auto* impl = dynamic_cast<xercesc::DOMDocumentTypeImpl*>(type);
  if (impl) (impl->*(&InternalSubsetSetter::setInternalSubset))(subset);
}

class LibraryWriter {
 public:
  LibraryWriter(const XMLQzDoc& doc, xercesc::DOMDocument* target, bool withDefaulted)
      : fDoc(doc), fTarget(target), fDefaulted(withDefaulted) {}

  xercesc::DOMNode* Make(const xmlNode* node) {
    switch (node->type) {
      case XML_ELEMENT_NODE: {
        xercesc::DOMElement* element =
            node->ns && node->ns->href && *node->ns->href
                ? fTarget->createElementNS(Units(ToVString(node->ns->href)), Units(VString(std::string_view(QualifiedName(node)))))
                : fTarget->createElement(Units(ToVString(node->name)));
        for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
          element->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, Units(VString(std::string_view(DeclarationName(ns)))),
                                  Units(ToVString(ns->href)));
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
          if (!fDefaulted && fDoc.fDefaulted.count(attribute)) continue;
          VString name(std::string_view(QualifiedName(reinterpret_cast<const xmlNode*>(attribute))));
          VString value(std::string_view(AttributeValue(attribute)));
          if (attribute->ns && attribute->ns->href)
            element->setAttributeNS(Units(ToVString(attribute->ns->href)), Units(name), Units(value));
          else
            element->setAttribute(Units(name), Units(value));
        }
        for (const xmlNode* child = node->children; child; child = child->next)
          if (xercesc::DOMNode* made = Make(child)) element->appendChild(made);
        return element;
      }
      case XML_TEXT_NODE: return fTarget->createTextNode(Units(ToVString(node->content)));
      case XML_CDATA_SECTION_NODE: return fTarget->createCDATASection(Units(ToVString(node->content)));
      case XML_COMMENT_NODE: return fTarget->createComment(Units(ToVString(node->content)));
      case XML_PI_NODE: return fTarget->createProcessingInstruction(Units(ToVString(node->name)), Units(ToVString(node->content)));
      case XML_DTD_NODE: {
        const auto* dtd = reinterpret_cast<const xmlDtd*>(node);
        VString name = ToVString(dtd->name), publicId = ToVString(dtd->ExternalID), systemId = ToVString(dtd->SystemID);
        xercesc::DOMDocumentType* type = fTarget->getImplementation()->createDocumentType(
            Units(name), dtd->ExternalID ? Units(publicId) : nullptr, dtd->SystemID ? Units(systemId) : nullptr);
        if (!fDoc.fInternalSubset.empty()) {
          VString subset(std::string_view(fDoc.fInternalSubset));
          SetInternalSubset(type, Units(subset));
        }
        return type;
      }
      default: return nullptr;
    }
  }

 private:
  const XMLQzDoc& fDoc;
  xercesc::DOMDocument* fTarget;
  bool fDefaulted;
};

}  // namespace

xmlNode* CopyTree(const xmlNode* node, XMLQzDoc& doc, const XMLQzDoc* source) { return TreeCopier(doc, source).Copy(node); }

xmlNode* ReadLibraryChildrenAlone(const xercesc::DOMNode* from, XMLQzDoc& doc) {
  xmlNode* holder = xmlNewDocNode(doc.GetDocument(), nullptr, BAD_CAST "root", nullptr);
  try {
    ReadLibraryChildren(from, holder, doc);
  } catch (...) {
    doc.Discard(holder);
    throw;
  }
  return holder;
}

void ReadFromLibraryDocument(const xercesc::DOMDocument* source, XMLQzDoc& doc) {
  xmlDoc* target = doc.GetDocument();
  if (const XMLCh* version = source->getXmlVersion(); version && *version) {
    xmlFree(const_cast<xmlChar*>(target->version));
    target->version = xmlStrdup(Bytes(UTF8Of(version)));
  }
  target->standalone = source->getXmlStandalone() ? 1 : -1;
  if (const XMLCh* encoding = source->getXmlEncoding(); encoding && *encoding)
    target->encoding = xmlStrdup(Bytes(UTF8Of(encoding)));
  if (const XMLCh* uri = source->getDocumentURI(); uri && *uri) target->URL = xmlStrdup(Bytes(UTF8Of(uri)));
  ReadLibraryChildren(source, reinterpret_cast<xmlNode*>(target), doc);
}

xercesc::DOMDocument* MakeLibraryDocument(const XMLQzDoc& doc, const xmlNode* from, bool withDefaulted,
                                          xercesc::DOMNode*& node) {
  static const XMLCh kCore[] = {xercesc::chLatin_C, xercesc::chLatin_o, xercesc::chLatin_r, xercesc::chLatin_e,
                                xercesc::chNull};
  xercesc::DOMDocument* made = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore)->createDocument();
  try {
    LibraryWriter writer(doc, made, withDefaulted);
    const xmlDoc* source = doc.GetDocument();
    if (from->type == XML_DOCUMENT_NODE || from == RootOf(source)) {
      made->setXmlStandalone(source->standalone == 1);
      if (source->version && xmlStrEqual(source->version, BAD_CAST "1.1")) made->setXmlVersion(xercesc::XMLUni::fgVersion1_1);
      for (const xmlNode* child = source->children; child; child = child->next)
        if (xercesc::DOMNode* each = writer.Make(child)) made->appendChild(each);
      node = made;
    } else {
      node = writer.Make(from);
    }
    return made;
  } catch (...) {
    made->release();
    throw;
  }
}

}  // namespace XMLTree
