#include "platform/tagwork/XercesLimits.h"

#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLValidator.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/AbstractDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/SecurityManager.hpp>

xercesc::SecurityManager& GetXMLSecurityManager() {
  // Shared by every parser: it only holds limits.
  static xercesc::SecurityManager* manager = [] {
    auto* made = new xercesc::SecurityManager();
    made->setEntityExpansionLimit(kMaxEntityExpansions);
    return made;
  }();
  return *manager;
}

void SetDOMParameter(xercesc::DOMConfiguration* config, const XMLCh* name, bool value) {
  if (config->canSetParameter(name, value)) config->setParameter(name, value);
}

bool IsNestedTooDeep(const xercesc::DOMNode* root) {
  // The way back up is kept here: the library's parent lookup checks the node's class with a
  // cast each time, and a document has a node for every tag and text.
  std::vector<const xercesc::DOMNode*> ancestors;
  const xercesc::DOMNode* node = root;
  while (node) {
    if (const xercesc::DOMNode* child = node->getFirstChild()) {
      ancestors.push_back(node);
      if (nexa::sLONG(ancestors.size()) > kMaxElementDepth) return true;
      node = child;
      continue;
    }
    while (node != root && !node->getNextSibling()) {
      node = ancestors.back();
      ancestors.pop_back();
    }
    if (node == root) break;
    node = node->getNextSibling();
  }
  return false;
}

bool AreBytesNestedTooDeep(std::string_view bytes) {
  nexa::sLONG depth = 0;
  const size_t size = bytes.size();
  auto skipPast = [&](size_t from, std::string_view end) {
    size_t found = bytes.find(end, from);
    return found == std::string_view::npos ? size : found + end.size();
  };
  for (size_t at = bytes.find('<'); at < size; at = bytes.find('<', at)) {
    std::string_view rest = bytes.substr(at);
    if (rest.size() < 2) break;
    char next = rest[1];
    if (next == '/') {
      --depth;
      at = skipPast(at, ">");
    } else if (next == '?') {
      at = skipPast(at, "?>");
    } else if (rest.substr(0, 4) == "<!--") {
      at = skipPast(at + 4, "-->");
    } else if (rest.substr(0, 9) == "<![CDATA[") {
      at = skipPast(at + 9, "]]>");
    } else if (next == '!') {
      // A declaration; its internal subset, if any, ends at "]" then ">".
      size_t close = bytes.find_first_of("[>", at);
      at = close < size && bytes[close] == '[' ? skipPast(close, "]") : close;
      at = at < size ? skipPast(at, ">") : size;
    } else {
      // A start tag: its end is the first ">" outside a quoted attribute value.
      size_t end = at + 1;
      char quote = 0;
      for (; end < size; ++end) {
        char c = bytes[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (end >= size) break;
      if (bytes[end - 1] != '/' && ++depth > kMaxElementDepth) return true;
      at = end + 1;
    }
  }
  return false;
}

namespace {

// The parser keeps its scanner (and with it the position) to its subclasses.
struct ScannerOf : xercesc::AbstractDOMParser {
  static xercesc::XMLScanner* Get(const xercesc::AbstractDOMParser* parser) {
    return (parser->*&ScannerOf::getScanner)();
  }
};

}  // namespace

DepthLimitFilter::DepthLimitFilter(xercesc::DOMLSParser* parser) {
  if (auto* own = dynamic_cast<xercesc::AbstractDOMParser*>(parser))
    if (xercesc::XMLScanner* scanner = ScannerOf::Get(own)) fLocator = scanner->getLocator();
}

xercesc::DOMLSParserFilter::FilterAction DepthLimitFilter::acceptNode(xercesc::DOMNode*) {
  --fDepth;
  return FILTER_ACCEPT;
}

xercesc::DOMLSParserFilter::FilterAction DepthLimitFilter::startElement(xercesc::DOMElement*) {
  // The limit counts the levels below the root element, as IsNestedTooDeep does.
  if (++fDepth > fDeepest) fDeepest = fDepth;
  if (fDepth <= kMaxElementDepth + 1) return FILTER_ACCEPT;
  fRefused = true;
  if (fLocator) {
    fLine = nexa::sLONG(fLocator->getLineNumber());
    fColumn = nexa::sLONG(fLocator->getColumnNumber());
  }
  return FILTER_INTERRUPT;
}

xercesc::DOMNodeFilter::ShowType DepthLimitFilter::getWhatToShow() const { return xercesc::DOMNodeFilter::SHOW_ELEMENT; }
