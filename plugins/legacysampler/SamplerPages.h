#pragma once
// The sampler's pages that are legacy windows in an area, by name.
#include <memory>
#include <string>

#include "plugins/legacysampler/SamplerAreaWindow.h"

namespace legacysampler {

std::unique_ptr<SamplerAreaWindow> MakeGridPage(QzHostCallbackProc host, int32_t reference);
std::unique_ptr<SamplerAreaWindow> MakeWindowPage(QzHostCallbackProc host, int32_t reference);
std::unique_ptr<SamplerAreaWindow> MakeControlsPage(QzHostCallbackProc host, int32_t reference);
// The editor keeps its bars' layout in a preference file of that folder.
std::unique_ptr<SamplerAreaWindow> MakeEditorPage(QzHostCallbackProc host, int32_t reference, const std::string& folder);
// The editor page's note, a plug-in view its form's area command makes by name.
void RegisterEditorNote();
void UnregisterEditorNote();
std::unique_ptr<SamplerAreaWindow> MakeTextPage(QzHostCallbackProc host, int32_t reference);

}  // namespace legacysampler
