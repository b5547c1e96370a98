#pragma once
// The text pdftotext reads from a printed document (its options before the path: a page range,
// "-layout"); empty when it cannot run.
#include <cstdio>
#include <string>

inline std::string PdfTextOutput(const std::string& path, const std::string& options = "-layout") {
  std::string text;
  const std::string command = "pdftotext " + options + " '" + path + "' - 2>/dev/null";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}
