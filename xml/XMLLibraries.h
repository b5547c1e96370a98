#pragma once
// The XML parser and XSLT libraries are started by their first user and ended by their last. The
// application holds one use from start-up to quit, so they never end while it runs.

void AcquireXmlLibraries();
void ReleaseXmlLibraries();
