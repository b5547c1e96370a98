#pragma once
// The standard file dialogs as the legacy code calls them: an open dialog, a save dialog and a
// folder browser, shown as the toolkit's file dialogs (played by event scripts, cancelled at
// once when nobody can act). The request block keeps the common dialog's shape: a filter list
// of pairs "name\0pattern\0" ending in an extra zero, a 1-based filter index, the file buffer
// and its size. A single choice comes back as its full path; several (with
// kOFNAllowMultiSelect) as the folder, a zero, each name and a zero, and a last zero. A result
// longer than the buffer is refused whole (FNERR_BUFFERTOOSMALL), never cut.
#include <cstddef>
#include <cstdint>

namespace vuzorere {

enum : uint32_t {
  kOFNOverwritePrompt = 0x2,
  kOFNHideReadOnly = 0x4,
  kOFNAllowMultiSelect = 0x200,
  kOFNPathMustExist = 0x800,
  kOFNFileMustExist = 0x1000,
  kOFNNoDereferenceLinks = 0x100000,
};

constexpr uint32_t kFNErrBufferTooSmall = 0x3003;

struct OpenFileName {
  void* owner = nullptr;
  const char* filter = nullptr;
  uint32_t filterIndex = 1;
  char* file = nullptr;  // in: the name proposed; out: the choice (UTF-8)
  uint32_t maxFile = 0;
  const char* initialDir = nullptr;
  const char* title = nullptr;
  uint32_t flags = 0;
  // The label of the dialog's one extra push button (the program's template 6701), none when
  // null; set on return when that button closed the dialog.
  const char* extraButton = nullptr;
  bool extraButtonPressed = false;
};

bool GetOpenFileNameA(OpenFileName* request);
bool GetSaveFileNameA(OpenFileName* request);
// The folder chosen into the buffer (UTF-8, zero-terminated); false when cancelled or when the
// path does not fit.
bool SHBrowseForFolderA(const char* title, char* path, size_t capacity);
// Why the last dialog answered false: 0 when cancelled.
uint32_t CommDlgExtendedError();

}  // namespace vuzorere
