#pragma once
// The toolbox's own SAX readers over Xerces (value bags, VXMLParser): one way to start the
// library and one set of safe features, so that no reader fetches outside entities or DTDs.
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <memory>

namespace nexa {

// Xerces started once for the program.
void InitXercesOnce();
// A reader without namespaces or validation that loads no external DTD and expands a bounded
// number of entities (`security` must outlive it).
std::unique_ptr<xercesc::SAX2XMLReader> NewSafeSAXReader(xercesc::SecurityManager& security);

}  // namespace nexa
