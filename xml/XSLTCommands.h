#pragma once
// The XSLT transformer of the XML commands: an XML text through a stylesheet file. Safe to call
// from several threads; the XML libraries are set up on first use and ended at exit.
#include <filesystem>
#include <string>

#include "platform/fundus/Kernel.h"

class XSLTCommands {
 public:
  // 0 and the transformed bytes; non-zero (out emptied) when the XML, the stylesheet or the
  // transformation fails, with the processor's message in `error` when asked.
  static nexa::VError TransformBlobWithStylesheet(const std::string& xml, const std::filesystem::path& stylesheet,
                                                  std::string& out, std::string* error = nullptr);
};
