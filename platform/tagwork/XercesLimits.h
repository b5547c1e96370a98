#pragma once
// What every DOM and SAX parser of the program shares: the limits it runs with (entity
// expansion bounded), and configuration that sets only what a parser accepts.
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/Kernel.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMConfiguration;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

constexpr nexa::sLONG kMaxEntityExpansions = 10000;

xercesc::SecurityManager& GetXMLSecurityManager();
void SetDOMParameter(xercesc::DOMConfiguration* config, const XMLCh* name, bool value);
