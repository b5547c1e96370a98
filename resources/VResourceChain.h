#pragma once
// The chain of resource stores in which a database looks up its resources: pseudo-resource
// containers and legacy resource files, searched in the order they were added.
#include <string>
#include <vector>

#include "resources/CPseudoResContainer.h"
#include "resources/VLegacyResourceFile.h"

class VResourceChain : public nexa::VRefCountable {
 public:
  void AddContainer(CPseudoResContainer* container);
  void AddResourceFile(VLegacyResourceFile* file);
  nexa::sLONG CountStores() const { return nexa::sLONG(fContainers.size() + fFiles.size()); }

  // The first store's resource; false when none has it.
  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                   nexa::VString* outName = nullptr) const;

 private:
  std::vector<nexa::VRefPtr<CPseudoResContainer>> fContainers;
  std::vector<nexa::VRefPtr<VLegacyResourceFile>> fFiles;
};

// The string at a 1-based index of a string list resource ('STR#': a 16-bit count, then
// length-prefixed strings in the Mac character set); false past its end or when the stored count
// or a length runs past the bytes present.
bool GetIndexedStringFromList(const std::vector<nexa::uBYTE>& list, nexa::sLONG index, nexa::VString& out);

// Opens a legacy resource file; 0, -43 when missing, -39 when it is not a resource file. Files
// are read whole and kept in memory: nothing is written back.
nexa::sWORD OpenResourceFileOfFile(const std::string& path, bool readOnly, nexa::VRefPtr<VLegacyResourceFile>& out);
