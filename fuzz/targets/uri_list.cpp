// The file list another program of the desktop pastes or drops on the Files page
// ("text/uri-list"): the paths it reads are local, hold no NUL, and written back as a list they
// read again to themselves.
#include <cstdlib>
#include <string>
#include <vector>

#include "design/toolbox/ToolKitResourceUpdater.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(uri_list) {
  if (size > 1 << 18) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> paths = ReadFileURIList(text);
  for (const std::string& path : paths)
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
  if (ReadFileURIList(MakeFileURIList(paths)) != paths) std::abort();
  return 0;
}
