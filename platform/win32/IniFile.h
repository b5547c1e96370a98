#pragma once
// Profile (INI) files: "[section]" headers and "key=value" lines. Section and key names
// compare without regard to ASCII case; ';' and '#' start comment lines.
#include <string>

namespace win32 {

// The integer value of key in section; the default when the file, section or key is missing or
// the value is not a number. Like the Windows call, the leading digits count ("12abc" is 12).
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);

// The text value; the default when missing. Surrounding blanks are trimmed.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// Writes (or, with an empty value and remove set, deletes) a key. The file is replaced
// atomically so a crash leaves either the old or the new file. Returns false on failure.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path, bool remove = false);

}  // namespace win32
