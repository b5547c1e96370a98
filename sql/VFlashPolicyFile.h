#pragma once
// The socket-policy file with which the SQL server answers Flash Player's policy requests:
// "socketpolicy.xml" in the SQL/Flash folder of the database's Preferences folder, or
// "disabled_socketpolicy.xml" when it is switched off (the disabled one wins when both exist).
#include <filesystem>

#include "platform/fundus/VString.h"

class VFlashPolicyFile : public nexa::VObject {
 public:
  // In the given folder; the default is the Preferences/SQL/Flash folder of the host database.
  VFlashPolicyFile();
  explicit VFlashPolicyFile(const std::filesystem::path& folder);
  ~VFlashPolicyFile() override;

  // Reads "domain" and "to-ports" of the root's "allow-access-from"; false when the file does
  // not exist or has no such element.
  bool Read();
  // Writes the file (its folders made when missing) when it does not exist or a write failed;
  // the result is whether it was written.
  bool Write();
  // Switches the policy by renaming the file; false when nothing changed.
  bool SetEnabled(bool on);
  const std::filesystem::path& GetFile() const { return fFile; }
  bool IsEnabled() const { return fEnabled; }

  nexa::VString fDomain = "*";
  nexa::sLONG fToPorts = 0;

 private:
  std::filesystem::path fFolder;
  std::filesystem::path fFile;
  bool fNeedsWriting = false;
  bool fEnabled = true;
};
