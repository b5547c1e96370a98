#pragma once
// Element paths: "/"-separated element names, each optionally followed by "[n]", the n-th child
// element of that name counted from 1; an optional leading "/". Resolved relative to an element.
#include <vector>

#include <libxml/tree.h>

#include "platform/fundus/VString.h"

namespace VXmlPrefs {

struct PathCheck {
  bool valid = false;
  bool isPath = false;  // false for a plain name (not checked here)
};
PathCheck CheckElementPath(const nexa::VString& text);
bool IsValidXMLName(const nexa::VString& name);

// With `create` missing elements are appended (as many as [n] needs); with `createLast` a new
// element is always appended for the last segment. Null when not found (or not made).
xmlNode* FindElementByPath(xmlNode* from, const nexa::VString& path, bool create, bool createLast);
// Every element the path matches, in document order.
std::vector<xmlNode*> FindAllElementsByPath(xmlNode* from, const nexa::VString& path);

}  // namespace VXmlPrefs
