#pragma once
// The recording variant of the native drawing and theme layers: while a recording is installed,
// every call of XWinNativeDC and XWinUxTheme is also written as one line ("DrawFrameControl 0 0
// 80 24 4 0x0110", "Open BUTTON", ...), so that tests assert what a painter asked for.
#include <string>
#include <vector>

namespace nexa {

class XWinLookRecorder {
 public:
  static bool IsRecording();
  static void Log(const std::string& line);
};

// Records for the life of a scope; recordings do not nest.
class StWinLookRecording {
 public:
  StWinLookRecording();
  ~StWinLookRecording();
  StWinLookRecording(const StWinLookRecording&) = delete;
  StWinLookRecording& operator=(const StWinLookRecording&) = delete;

  const std::vector<std::string>& GetLines() const { return fLines; }
  // The lines that begin with the word.
  std::vector<std::string> GetLines(const std::string& word) const;
  void Clear() { fLines.clear(); }

 private:
  std::vector<std::string> fLines;
  std::vector<std::string>* fPrevious;
};

}  // namespace nexa
