#include "platform/winlook/XWinLookRecorder.h"

namespace nexa {

namespace {
std::vector<std::string>* gLines = nullptr;
}

bool XWinLookRecorder::IsRecording() { return gLines != nullptr; }

void XWinLookRecorder::Log(const std::string& line) {
  if (gLines) gLines->push_back(line);
}

StWinLookRecording::StWinLookRecording() : fPrevious(gLines) { gLines = &fLines; }

StWinLookRecording::~StWinLookRecording() { gLines = fPrevious; }

std::vector<std::string> StWinLookRecording::GetLines(const std::string& word) const {
  std::vector<std::string> out;
  for (const std::string& line : fLines)
    if (line.compare(0, word.size(), word) == 0 && (line.size() == word.size() || line[word.size()] == ' '))
      out.push_back(line);
  return out;
}

}  // namespace nexa
