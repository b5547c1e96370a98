#pragma once
// Files that hold secrets (private keys, password verifiers) and the folders that hold them:
// made with their modes whatever the umask, and checked before use.
#include <string>

namespace nexa {

// What makes the file unsafe to trust with a secret, as a clause ("can be read by others than
// its owner (mode 644)", "lies in a folder others can write (mode 777)"); empty when nothing does.
// A folder writable by others but sticky (as /tmp) lets nobody replace what its owner made.
std::string DescribeUnsafeSecretFile(const std::string& path);
// For a file that may be read by all but must not be replaced (a certificate): written to by
// others than its owner, or in a folder others can write.
std::string DescribeReplaceableFile(const std::string& path);
// The same for a folder of secrets: writable, or readable, by others than its owner.
std::string DescribeUnsafeSecretFolder(const std::string& path);
// Makes the folder (and its missing parents) with that mode, and gives an existing one that mode;
// false when it cannot.
bool MakeFolderWithMode(const std::string& path, unsigned mode);
// Writes the file whole under a passing name (PATH.writing), with that mode whatever the umask,
// synced and renamed over the old one: a crash leaves the old file or the new. False when it
// cannot (errno says why).
bool WriteFileWithMode(const std::string& path, const std::string& data, unsigned mode);

}  // namespace nexa
