#include "platform/tagwork/XercesLimits.h"

#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMNode.hpp>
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
