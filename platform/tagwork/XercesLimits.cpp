#include "platform/tagwork/XercesLimits.h"

#include <xercesc/dom/DOMConfiguration.hpp>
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
