#include "platform/tagwork/XercesLimits.h"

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
  nexa::sLONG depth = 0;
  const xercesc::DOMNode* node = root;
  while (node) {
    if (const xercesc::DOMNode* child = node->getFirstChild()) {
      node = child;
      if (++depth > kMaxElementDepth) return true;
      continue;
    }
    while (node && node != root && !node->getNextSibling()) {
      node = node->getParentNode();
      --depth;
    }
    if (!node || node == root) break;
    node = node->getNextSibling();
  }
  return false;
}
