#pragma once
// Embedding without OLE: an object is a file kept whole in the storage, with its name. Its verb
// "Open" hands a private copy of the file to the desktop's opener (xdg-open), which edits it
// with the user's application; the area shows the file's name.
#include <functional>

#include "plugins/ole/IOleEmbedding.h"

class EmbeddedFileEmbedding final : public IOleEmbedding {
 public:
  // Runs the opener on a path; false when it could not be started.
  using Launcher = std::function<bool(const std::string& path)>;
  explicit EmbeddedFileEmbedding(Launcher launcher = {});

  bool Initialize() override { return true; }
  void Uninitialize() override {}
  std::unique_ptr<IEmbeddedObject> CreateFromFile(const std::string& path) override;
  std::unique_ptr<IEmbeddedObject> Load(const std::vector<uint8_t>& storage) override;
  // A file copied to the clipboard (its first, when there are several) is embedded; texts and
  // pictures are not objects.
  bool CanCreateFromClipboard() override;
  std::unique_ptr<IEmbeddedObject> CreateFromClipboard() override;

  // Files past this size are not embedded (a field is held in memory whole).
  static constexpr size_t kMaxFileSize = 256u << 20;

 private:
  Launcher fLauncher;
};
