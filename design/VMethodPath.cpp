#include "design/VMethodPath.h"

#include <vector>

#include "database/VQzDatabase.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

constexpr const char* kDatabaseMethodMarker = "[databaseMethod]";
constexpr const char* kTriggerMarker = "[trigger]";
constexpr const char* kProjectFormMarker = "[projectForm]";
constexpr const char* kTableFormMarker = "[tableForm]";
constexpr const char* kFormMethodName = "{formMethod}";

bool IsEscaped(UniChar c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '%':
      return true;
    default:
      return false;
  }
}

VString Escaped(const VString& text) {
  VString copy(text);
  EscapePathComponent(copy);
  return copy;
}

VString Unescaped(const VString& text) {
  VString copy(text);
  UnescapePathComponent(copy);
  return copy;
}

VString ObjectComponent(const VString& object) {
  return object.IsEmpty() ? VString(kFormMethodName) : Escaped(object);
}

}  // namespace

void EscapePathComponent(VString& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  VString out;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    UniChar c = text[i];
    if (IsEscaped(c)) {
      out.AppendUniChar('%');
      out.AppendUniChar(UniChar(kDigits[(c >> 4) & 15]));
      out.AppendUniChar(UniChar(kDigits[c & 15]));
    } else {
      out.AppendUniChar(c);
    }
  }
  text = out;
}

void UnescapePathComponent(VString& text) {
  VString out;
  const sLONG length = text.GetLength();
  for (sLONG i = 0; i < length; ++i) {
    UniChar c = text[i];
    if (c != '%') {
      out.AppendUniChar(c);
    } else if (i + 2 < length) {
      // GetSubString counts from 1: the two characters after the "%".
      out.AppendUniChar(UniChar(text.GetSubString(i + 2, 2).GetHexLong()));
      i += 2;
    }
  }
  text = out;
}

bool GetDatabaseMethodName(sLONG index, VString& out) {
  out.Clear();
  if (index < 1 || index > kDatabaseMethod_Count) return false;
  out = VString(::GetDatabaseMethodName(index));
  return true;
}

bool GetDatabaseMethodIndex(const VString& name, sLONG* outIndex) {
  for (sLONG index = 1; index <= kDatabaseMethod_Count; ++index) {
    if (name == VString(::GetDatabaseMethodName(index))) {
      *outIndex = index;
      return true;
    }
  }
  *outIndex = 0;
  return false;
}

void VMethodPath::Clear() {
  fKind = kNone;
  fName.Clear();
  fTableName.Clear();
  fObjectName.Clear();
  fText.Clear();
}

void VMethodPath::SetProjectMethod(const VString& name) {
  Clear();
  fKind = kProjectMethod;
  fName = name;
}

void VMethodPath::SetDatabaseMethod(const VString& name) {
  Clear();
  fKind = kDatabaseMethod;
  fName = name;
}

void VMethodPath::SetProjectFormObject(const VString& form, const VString& object) {
  Clear();
  fKind = kProjectForm;
  fName = form;
  fObjectName = object;
}

void VMethodPath::SetTrigger(const VString& table) {
  Clear();
  fKind = kTrigger;
  fTableName = table;
}

void VMethodPath::SetTableFormObject(const VString& table, const VString& form, const VString& object) {
  Clear();
  fKind = kTableForm;
  fTableName = table;
  fName = form;
  fObjectName = object;
}

void VMethodPath::FromText(const VString& text) {
  Clear();
  fText = text;
  std::vector<VString> parts;
  if (!text.GetSubStrings('/', parts, false, false) || parts.empty()) return;
  const size_t count = parts.size();
  const VString& first = parts[0];
  if (first.EqualToString(VString(kDatabaseMethodMarker))) {
    if (count == 2) fKind = kDatabaseMethod, fName = parts[1];
  } else if (first.EqualToString(VString(kTriggerMarker))) {
    if (count == 2) fKind = kTrigger, fTableName = Unescaped(parts[1]);
  } else if (first.EqualToString(VString(kProjectFormMarker))) {
    if (count == 3) {
      fKind = kProjectForm;
      fName = Unescaped(parts[1]);
      if (parts[2] != VString(kFormMethodName)) fObjectName = Unescaped(parts[2]);
    }
  } else if (first.EqualToString(VString(kTableFormMarker))) {
    if (count == 4) {
      fKind = kTableForm;
      fTableName = Unescaped(parts[1]);
      fName = Unescaped(parts[2]);
      if (parts[3] != VString(kFormMethodName)) fObjectName = Unescaped(parts[3]);
    }
  } else {
    fKind = kProjectMethod;
    fName = Unescaped(first);
  }
}

void VMethodPath::ToText(VString& out) const {
  out.Clear();
  switch (fKind) {
    case kProjectMethod: out = Escaped(fName); break;
    case kDatabaseMethod: out.AppendCString(kDatabaseMethodMarker).AppendCString("/").AppendString(fName); break;
    case kProjectForm:
      out.AppendCString(kProjectFormMarker).AppendCString("/").AppendString(Escaped(fName)).AppendCString("/");
      out.AppendString(ObjectComponent(fObjectName));
      break;
    case kTrigger: out.AppendCString(kTriggerMarker).AppendCString("/").AppendString(Escaped(fTableName)); break;
    case kTableForm:
      out.AppendCString(kTableFormMarker).AppendCString("/").AppendString(Escaped(fTableName)).AppendCString("/");
      out.AppendString(Escaped(fName)).AppendCString("/").AppendString(ObjectComponent(fObjectName));
      break;
    default: out = fText; break;
  }
}
