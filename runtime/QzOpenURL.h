#pragma once
// Opening a URL, or a document, with the program the desktop chooses for it. The text goes to
// the opener as one argument, never through a shell.
#include <functional>
#include <string>


// A URL (UTF-8, escaped as it must be) without a scheme is taken as a web address ("http://" in
// front). False when no opener could start.
bool OpenURL(const std::string& url);
// The URL OpenURL hands to the opener.
std::string CompleteURL(const std::string& url);

// The opener; the default starts "xdg-open URL" (QZ_URL_OPENER names another program). An empty
// function restores it. Returns the previous one.
using URLOpener = std::function<bool(const std::string& url)>;
URLOpener SetURLOpener(URLOpener opener);
