#pragma once
// What every DOM and SAX parser of the program shares: the limits it runs with (entity
// expansion bounded), and configuration that sets only what a parser accepts.
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/Kernel.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMConfiguration;
class DOMNode;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

constexpr nexa::sLONG kMaxEntityExpansions = 10000;
// Elements nested deeper than this are refused by every parser of outside XML: later walks of
// the tree (serialisation among them) recurse and must not run out of stack.
constexpr nexa::sLONG kMaxElementDepth = 1000;

// Whether nodes under `root` nest deeper than kMaxElementDepth (walked without recursion).
bool IsNestedTooDeep(const xercesc::DOMNode* root);

xercesc::SecurityManager& GetXMLSecurityManager();
void SetDOMParameter(xercesc::DOMConfiguration* config, const XMLCh* name, bool value);
