#include "app/QzDesignMode.h"

#include <memory>

#include "design/compiler/ACompiler.h"

namespace {

// The compiler of the host database, made when the design mode first needs it.
std::unique_ptr<ACompiler> gDesignCompiler;

}  // namespace

bool IsKnownDesignEditor(const std::string& editor) { return editor.empty() || editor == "compiler"; }

void StartDesignMode(VQzDatabase* database, const std::string& editor) {
  if (!database || editor != "compiler") return;
  if (!gDesignCompiler) gDesignCompiler.reset(ACompiler::Create(database));
  // Without a compiler library the window cannot run anything: it does not open.
  if (gDesignCompiler) gDesignCompiler->ShowCompilerWindow();
}

void EndDesignMode() { gDesignCompiler.reset(); }
