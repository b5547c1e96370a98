#pragma once
// URLs of web areas: the text a method or the user gives made into a URL the area can open, and
// the local files an area may show, which never lie outside its folder.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

// The text made into a URL: "\\server\path" gives a file URL with forward slashes, "www.x.y" and
// "mail.x.y" get "http://", a scheme without a path gets "/", "file://C:/" gets its third slash.
// With checkFile, a text that is no URL but names an existing file becomes that file's URL. False
// for a text that cannot be a URL ("www.x", a "file:" without its two slashes, and with checkRFC
// a text that is no URL of the standard).
bool NormalizeWebAreaURL(nexa::VString& ioText, bool absolute, bool checkFile, bool checkRFC);

// The local file a URL of the area names, relative to the area's folder or a file URL: its path
// when it lies inside the folder, once "." and ".." and links are resolved. Empty otherwise, and
// for every other scheme.
std::string MapWebAreaURLToFile(const nexa::VString& url, const std::string& folder);
// The file URL of a path, its characters percent-encoded where a URL may not hold them.
std::string WebAreaFileURL(const std::string& path);

// Whether the URL passes the area's filters: each pattern ("*" any text) that matches decides,
// the last one winning; a URL no pattern matches passes.
struct WebAreaFilter {
  nexa::VString pattern;
  bool allow = false;
};
bool IsWebAreaURLAllowed(const nexa::VString& url, const std::vector<WebAreaFilter>& filters);
