#pragma once
// For tests that check printed files with the command-line tools (pdfinfo, pdftotext...).
#include <cstdio>
#include <string>

// What the command writes on its standard output.
inline std::string PrintedCommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The pages pdfinfo counts in the document; -1 when it cannot tell.
inline int PrintedPdfPageCount(const std::string& path) {
  const std::string info = PrintedCommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}
