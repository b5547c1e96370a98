#pragma once
// What every DOM and SAX parser of the program shares: the limits it runs with (entity
// expansion bounded), and configuration that sets only what a parser accepts.
#include <string_view>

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
constexpr nexa::sLONG kMaxElementDepth = 1000;

// Whether nodes under `root` nest deeper than kMaxElementDepth (walked without recursion).
bool IsNestedTooDeep(const xercesc::DOMNode* root);

// Whether the elements of the bytes (an ASCII-compatible encoding) nest deeper than
// kMaxElementDepth, seen in one pass before any parser reads them: a parser resolves each tag's
// prefixes through every open element, so a deep document costs it the square of its depth.
bool AreBytesNestedTooDeep(std::string_view bytes);

// Stops a DOM parse as soon as an element opens deeper than kMaxElementDepth (the parse then
// fails); `Refused` tells the caller why and where.
class DepthLimitFilter : public xercesc::DOMLSParserFilter {
 public:
  // The parser's position, for the refusal's line and column (none when it is not Xerces-C's own).
  explicit DepthLimitFilter(xercesc::DOMLSParser* parser);
  FilterAction acceptNode(xercesc::DOMNode* node) override;
  FilterAction startElement(xercesc::DOMElement* element) override;
  xercesc::DOMNodeFilter::ShowType getWhatToShow() const override;

  bool Refused() const { return fRefused; }
  // Whether a node of the parsed document may still nest too deep: only text and other leaves
  // under the deepest elements the filter let through can, so below them no walk is needed.
  bool MayNestTooDeep() const { return fDeepest > kMaxElementDepth; }
  nexa::sLONG fLine = 0;
  nexa::sLONG fColumn = 0;

 private:
  const xercesc::Locator* fLocator = nullptr;
  nexa::sLONG fDepth = 0;
  nexa::sLONG fDeepest = 0;
  bool fRefused = false;
};

xercesc::SecurityManager& GetXMLSecurityManager();
void SetDOMParameter(xercesc::DOMConfiguration* config, const XMLCh* name, bool value);
