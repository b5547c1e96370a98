#pragma once
// The XML parser and XSLT libraries are started by their first user and ended by their last. The
// application holds one use from start-up to quit, so they never end while it runs.

void AcquireXmlLibraries();
void ReleaseXmlLibraries();
// One use held until the program exits, taken on first call: for callers that may run without an
// application (the web server's pages and SOAP requests, and their tests).
void EnsureXmlLibrariesUntilExit();
