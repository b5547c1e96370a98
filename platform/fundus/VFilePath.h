#pragma once
#include "platform/fundus/VString.h"

namespace nexa {

// Path texts: the system's own form; on this platform both are POSIX paths with "/".
enum FilePathStyle { FPS_SYSTEM = 0, FPS_POSIX = 1 };

// An absolute POSIX path to a file or a folder. A folder path ends with "/", a file path does
// not. Paths are kept lexically clean: no empty or "." parts; ".." parts of a full path are kept
// as given (they may cross symbolic links). An empty path designates nothing.
class VFilePath {
 public:
  VFilePath() = default;
  // A relative text is taken from the current folder.
  explicit VFilePath(const VString& fullPath, FilePathStyle style = FPS_SYSTEM);
  // The file or folder "relative" inside the folder "base" (see FromRelativePath).
  VFilePath(const VFilePath& base, const VString& relative, FilePathStyle style = FPS_SYSTEM);

  VFilePath& FromFullPath(const VString& fullPath, FilePathStyle style = FPS_SYSTEM);
  // Relative to the folder of base (or base itself when it is a folder). "." and ".." parts are
  // resolved, but the result must stay inside that folder: a text that climbs out of it or is
  // absolute makes the path empty and answers false.
  bool FromRelativePath(const VFilePath& base, const VString& relative, FilePathStyle style = FPS_SYSTEM);
  // The text that leads from the folder base to this path; false when this path is not inside it.
  bool GetRelativePath(const VFilePath& base, VString& outRelative) const;

  bool IsEmpty() const { return fPath.IsEmpty(); }
  bool IsFolder() const;
  bool IsFile() const { return !IsEmpty() && !IsFolder(); }

  const VString& GetPath() const { return fPath; }
  void GetPath(VString& out) const { out = fPath; }
  void GetPosixPath(VString& out) const { out = fPath; }
  std::string GetPosixPathUTF8() const { return fPath.ToUTF8(); }

  // The last part: a file name with its extension, or a folder name without "/".
  void GetName(VString& out) const;
  // The file name, with or without its extension (empty for a folder).
  void GetFileName(VString& out, bool withExtension = true) const;
  // After the last "." of a file name ("" for none; a leading dot does not start one).
  void GetExtension(VString& out) const;
  // ASCII case-insensitive; the text may start with ".".
  bool MatchExtension(const VString& extension) const;

  // Editing. Names are single parts: no "/", no NUL, not "." or "..". They answer false and leave
  // the path alone otherwise.
  bool SetFileName(const VString& name);              // file paths only
  bool SetExtension(const VString& extension);        // file paths only; "" removes it
  bool ToSubFolder(const VString& name);              // folder paths only
  bool ToSubFile(const VString& name);                // folder paths only
  bool ToParent();                                    // false at the root
  VFilePath GetParent() const;                        // empty at the root
  // The same place as a folder path (or as a file path).
  VFilePath ToFolder() const;
  VFilePath ToFile() const;

  static bool IsValidName(const VString& name);

  bool operator==(const VFilePath& other) const { return fPath.EqualToStringRaw(other.fPath); }
  bool operator!=(const VFilePath& other) const { return !(*this == other); }

 private:
  VString fPath;
};

}  // namespace nexa
