#pragma once
// The description of one file of a server folder, as a list of files travels: name, the alias
// file's own name (empty unless an alias), the modification time, the two fork sizes. One with
// an empty name ends a list.
#include <filesystem>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

namespace nexa {
class VStream;
class VValueBag;
}

class VRemoteFileInfo {
 public:
  VRemoteFileInfo() = default;
  // From a local file; an alias (symbolic link) names the file it points to, its sizes and time
  // are its own.
  explicit VRemoteFileInfo(const std::filesystem::path& file);

  nexa::VError WriteToStream(nexa::VStream* stream) const;
  nexa::VError ReadFromStream(nexa::VStream* stream);
  bool operator==(const VRemoteFileInfo& other) const;
  // Whether a local copy is current: the same name (any case), the same size, and a modification
  // time less than 10 seconds apart (copies and file systems round times). Fork sizes beyond the
  // data fork are not compared.
  bool IsSameAsFile(const std::filesystem::path& file) const;
  // As attributes "name", "alias_name", "modification_time", "data_fork_size" and
  // "resource_fork_size" of a bag stored under the element "remote_file_info"; reading leaves a
  // field whose attribute is missing as it was.
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outElementName) const;
  void LoadFromBag(const nexa::VValueBag& bag);

  nexa::VString fName;
  nexa::VString fAliasName;
  nexa::VTime fModificationTime;
  nexa::sLONG8 fDataForkSize = 0;
  nexa::sLONG8 fResourceForkSize = 0;
};

// A 64-bit attribute of a bag; false when the bag has none of that name.
bool GetLong8FromBag(const nexa::VValueBag& bag, const nexa::VString& key, nexa::sLONG8& out);
