#pragma once
// Kinds of documents: an identifier, a description, the legacy four-character file types and
// the extensions (without ".") that stand for it, the first of each preferred. The manager
// knows the common kinds and those registered while the program runs.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

struct VFileKind {
  VString identifier;
  VString description;
  std::vector<OsType> osTypes;
  std::vector<VString> extensions;

  bool GetPreferredExtension(VString& out) const;
  bool GetPreferredOsType(OsType& out) const;
};

class VFileKindManager {
 public:
  static VFileKindManager* Get();

  // The first kind that has the type / the extension (any case, a leading "." ignored) / the
  // identifier; false when none does.
  bool FindKindByOsType(OsType type, VFileKind& out) const;
  bool FindKindByExtension(const VString& extension, VFileKind& out) const;
  bool FindKindByIdentifier(const VString& identifier, VFileKind& out) const;
  // Adds a kind known to this process only; false when the identifier is taken.
  bool RegisterPrivateFileKind(const VString& identifier, const VString& description,
                               const std::vector<OsType>& osTypes, const std::vector<VString>& extensions,
                               const std::vector<VString>& parentIdentifiers);

  // A four-character text as a type (the characters' low bytes, first in the high byte).
  static bool OsTypeFromText(const VString& text, OsType& out);
  static VString OsTypeToText(OsType type);

 private:
  VFileKindManager();
  std::vector<VFileKind> fKinds;
};

}  // namespace nexa
