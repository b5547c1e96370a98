#pragma once
// Smart constants: for a parameter of a command, the constants (or the table names) that the
// method editor offers, possibly depending on the constant given to the parameter before it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"

class VMapConstantContent : public nexa::VObject {
 public:
  bool fTable = false;     // the list is the names of the database's tables
  nexa::sLONG fGroup = 0;  // a group of language constants; 0 for none
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fItems;  // (group, constant number)
};

class VSmartConstants : public nexa::VObject {
 public:
  // Four 16-bit numbers, most significant first.
  static uint64_t MakeKey(nexa::sLONG command, nexa::sLONG position, nexa::sLONG previousGroup,
                          nexa::sLONG previousConstant);

  // An existing key keeps its first content.
  void Add(uint64_t key, const VMapConstantContent& content);
  // The exact entry, else the entry of the parameter without previous constant; null if none.
  const VMapConstantContent* Find(nexa::sLONG command, nexa::sLONG position,
                                  nexa::sLONG previousGroup, nexa::sLONG previousConstant) const;
  size_t Count() const { return fMap.size(); }

 private:
  std::map<uint64_t, VMapConstantContent> fMap;
};

// Reads a smart-constants file; null when it is missing or is not well-formed XML.
std::unique_ptr<VSmartConstants> NewSmartConstantsFromFile(const std::string& path);
// The same from the file's bytes.
std::unique_ptr<VSmartConstants> NewSmartConstantsFromData(const std::string& data);
