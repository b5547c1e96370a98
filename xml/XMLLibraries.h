#pragma once
// The XML parser's library is started by its first user and ended by its last. The application
// holds one use from start-up to quit, so it never ends while it runs. The XSLT processor's
// library is started only once its module is opened (XSLTCommands), and ended before the parser's.

void AcquireXmlLibraries();
void ReleaseXmlLibraries();
// One use held until the program exits, taken on first call: for callers that may run without an
// application (the web server's pages and SOAP requests, and their tests).
void EnsureXmlLibrariesUntilExit();
// The processor's library: started now if the parser's runs, and with it at each later start;
// stopped before the parser's at each end, its use of ICU cleaned up after. Called once, after
// its module is opened.
void AttachXsltLibrary(void (*start)(), void (*stop)(), void (*cleanUp)());
