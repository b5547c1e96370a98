#pragma once
// What every DOM and SAX parser of the program shares: the limits it runs with (entity
// expansion bounded), and configuration that sets only what a parser accepts.
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMLSParserFilter.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/Kernel.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMConfiguration;
class DOMLSParser;
class DOMNode;
class Locator;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

constexpr nexa::sLONG kMaxEntityExpansions = 10000;
// Elements nested deeper than this are refused by every parser of outside XML: later walks of
// the tree (serialisation among them) recurse and must not run out of stack.
// A node's level: the document element is at level 0 and every node (element, text, comment...)
// is one level below its parent. Nodes past level kMaxElementDepth are refused by every parser of
// outside XML: later walks of the tree (serialisation among them) recurse and must not run out of
// stack.
constexpr nexa::sLONG kMaxElementDepth = 1000;

// Whether a node under `top` (a document, or a node at level `topLevel`) sits past level
// kMaxElementDepth; walked without recursion, on any tree with the DOM's ways of moving.
template <class Node>
bool NodesNestTooDeep(const Node* top, nexa::sLONG topLevel) {
  // The way back up is kept here: the library's parent lookup checks the node's class with a
  // cast each time, and a document has a node for every tag and text.
  std::vector<const Node*> ancestors;
  const Node* node = top;
  while (node) {
    if (const Node* child = node->getFirstChild()) {
      ancestors.push_back(node);
      if (topLevel + nexa::sLONG(ancestors.size()) > kMaxElementDepth) return true;
      node = child;
      continue;
    }
    while (node != top && !node->getNextSibling()) {
      node = ancestors.back();
      ancestors.pop_back();
    }
    if (node == top) break;
    node = node->getNextSibling();
  }
  return false;
}

// The level of a node in its document (-1 for the document itself; a node outside any document
// counts from its topmost ancestor).
nexa::sLONG LevelOf(const xercesc::DOMNode* node);

// Whether nodes under `root` sit past level kMaxElementDepth, `root` being at its own level in its
// document unless `rootLevel` says otherwise.
bool IsNestedTooDeep(const xercesc::DOMNode* root);
bool IsNestedTooDeep(const xercesc::DOMNode* root, nexa::sLONG rootLevel);

// Whether the nodes of the bytes (an ASCII-compatible encoding) sit past level kMaxElementDepth,
// seen in one pass before any parser reads them: a parser resolves each tag's prefixes through
// every open element, so a deep document costs it the square of its depth.
bool AreBytesNestedTooDeep(std::string_view bytes);

// Stops a DOM parse as soon as an element opens deeper than kMaxElementDepth (the parse then
// fails); `Refused` tells the caller why and where.
class DepthLimitFilter : public xercesc::DOMLSParserFilter {
 public:
  // The parser's position, for the refusal's line and column (none when it is not Xerces-C's own).
  // `rootLevel` is the level the parsed document element stands for (a fragment's wrapper stands
  // for the node it goes into).
  explicit DepthLimitFilter(xercesc::DOMLSParser* parser, nexa::sLONG rootLevel = 0);
  FilterAction acceptNode(xercesc::DOMNode* node) override;
  FilterAction startElement(xercesc::DOMElement* element) override;
  xercesc::DOMNodeFilter::ShowType getWhatToShow() const override;

  bool Refused() const { return fRefused; }
  // Whether a node of the parsed document may still nest too deep: only text and other leaves
  // under the deepest elements the filter let through can, so below them no walk is needed.
  bool MayNestTooDeep() const { return fRootLevel + fDeepest - 1 >= kMaxElementDepth; }
  nexa::sLONG fLine = 0;
  nexa::sLONG fColumn = 0;

 private:
  const xercesc::Locator* fLocator = nullptr;
  nexa::sLONG fRootLevel = 0;
  // Open elements, the document element first.
  nexa::sLONG fDepth = 0;
  nexa::sLONG fDeepest = 0;
  bool fRefused = false;
};

xercesc::SecurityManager& GetXMLSecurityManager();
void SetDOMParameter(xercesc::DOMConfiguration* config, const XMLCh* name, bool value);
