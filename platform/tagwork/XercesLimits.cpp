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

nexa::sLONG LevelOf(const xercesc::DOMNode* node) {
  if (node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE) return -1;
  nexa::sLONG level = 0;
  for (const xercesc::DOMNode* parent = node->getParentNode();
       parent && parent->getNodeType() != xercesc::DOMNode::DOCUMENT_NODE; parent = parent->getParentNode())
    ++level;
  return level;
}

bool IsNestedTooDeep(const xercesc::DOMNode* root) { return root && NodesNestTooDeep(root, LevelOf(root)); }

bool IsNestedTooDeep(const xercesc::DOMNode* root, nexa::sLONG rootLevel) {
  return root && NodesNestTooDeep(root, rootLevel);
}

bool AreBytesNestedTooDeep(std::string_view bytes) {
  // Open elements: a node that starts while more than the limit are open sits past it.
  nexa::sLONG open = 0;
  const size_t size = bytes.size();
  auto skipPast = [&](size_t from, std::string_view end) {
    size_t found = bytes.find(end, from);
    return found == std::string_view::npos ? size : found + end.size();
  };
  for (size_t at = 0, tag = bytes.find('<'); tag < size; at = tag < size ? tag : size, tag = bytes.find('<', at)) {
    bool pastTheLimit = open > kMaxElementDepth;
    if (pastTheLimit && tag > at) return true;  // text
    at = tag;
    std::string_view rest = bytes.substr(at);
    if (rest.size() < 2) break;
    char next = rest[1];
    if (next == '/') {
      --open;
      tag = skipPast(at, ">");
      continue;
    }
    if (pastTheLimit) return true;
    if (next == '?') {
      tag = skipPast(at, "?>");
    } else if (rest.substr(0, 4) == "<!--") {
      tag = skipPast(at + 4, "-->");
    } else if (rest.substr(0, 9) == "<![CDATA[") {
      tag = skipPast(at + 9, "]]>");
    } else if (next == '!') {
      // A declaration; its internal subset, if any, ends at "]" then ">".
      size_t close = bytes.find_first_of("[>", at);
      tag = close < size && bytes[close] == '[' ? skipPast(close, "]") : close;
      tag = tag < size ? skipPast(tag, ">") : size;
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
      if (bytes[end - 1] != '/') ++open;
      tag = end + 1;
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

DepthLimitFilter::DepthLimitFilter(xercesc::DOMLSParser* parser, nexa::sLONG rootLevel) : fRootLevel(rootLevel) {
  if (auto* own = dynamic_cast<xercesc::AbstractDOMParser*>(parser))
    if (xercesc::XMLScanner* scanner = ScannerOf::Get(own)) fLocator = scanner->getLocator();
}

xercesc::DOMLSParserFilter::FilterAction DepthLimitFilter::acceptNode(xercesc::DOMNode*) {
  --fDepth;
  return FILTER_ACCEPT;
}

xercesc::DOMLSParserFilter::FilterAction DepthLimitFilter::startElement(xercesc::DOMElement*) {
  if (++fDepth > fDeepest) fDeepest = fDepth;
  if (fRootLevel + fDepth - 1 <= kMaxElementDepth) return FILTER_ACCEPT;
  fRefused = true;
  if (fLocator) {
    fLine = nexa::sLONG(fLocator->getLineNumber());
    fColumn = nexa::sLONG(fLocator->getColumnNumber());
  }
  return FILTER_INTERRUPT;
}

xercesc::DOMNodeFilter::ShowType DepthLimitFilter::getWhatToShow() const { return xercesc::DOMNodeFilter::SHOW_ELEMENT; }
