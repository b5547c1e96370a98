#pragma once
// The text pdftotext reads from a printed document (its options before the path: a page range,
// "-layout"); empty when it cannot run.
#include <cstdio>
#include <string>

// What a shell command prints on its standard output (its exit status in `status`).
inline std::string RunCommandOutput(const std::string& command, int* status = nullptr) {
  std::string text;
  int code = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    code = pclose(pipe);
  }
  if (status) *status = code;
  return text;
}

inline std::string PdfTextOutput(const std::string& path, const std::string& options = "-layout") {
  return RunCommandOutput("pdftotext " + options + " '" + path + "' - 2>/dev/null");
}
