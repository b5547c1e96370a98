#include "plugins/ole/EmbeddedFileEmbedding.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/fenestra/VScrap.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "plugins/ole/OleStoredValue.h"


namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'E', 'F'};
constexpr size_t kMaxNameSize = 255;

// The name a file is copied under: its last component, never a path.
std::string SafeFileName(const std::string& name) {
  std::string out = std::filesystem::path(name).filename().string();
  if (out.empty() || out == "." || out == "..") out = "object";
  return out.substr(0, kMaxNameSize);
}

class EmbeddedFile final : public IEmbeddedObject {
 public:
  EmbeddedFile(std::string name, std::vector<uint8_t> bytes, const EmbeddedFileEmbedding::Launcher& launcher)
      : fName(SafeFileName(name)), fBytes(std::move(bytes)), fLauncher(launcher) {}

  bool Save(std::vector<uint8_t>& storage) const override {
    storage.assign(kMagic, kMagic + 4);
    PutLE32(storage, uint32_t(fName.size()));
    storage.insert(storage.end(), fName.begin(), fName.end());
    PutLE32(storage, uint32_t(fBytes.size()));
    storage.insert(storage.end(), fBytes.begin(), fBytes.end());
    return true;
  }

  bool RunVerb(int32_t verb) override {
    if (verb != 0 || !fLauncher) return false;
    // A private folder per opening: the copy is the user's to edit, never a shared name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-object-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    const std::filesystem::path copy = std::filesystem::path(pattern) / fName;
    {
      std::ofstream out(copy, std::ios::binary);
      out.write(reinterpret_cast<const char*>(fBytes.data()), std::streamsize(fBytes.size()));
      if (!out) return false;
    }
    return fLauncher(copy.string());
  }

  std::vector<std::string> GetVerbNames() const override { return {"Open"}; }

  bool GetExtent(int16_t& width, int16_t& height) const override {
    width = 96;  // an icon and its name
    height = 64;
    return true;
  }

  std::string GetDisplayName() const override { return fName; }

 private:
  std::string fName;
  std::vector<uint8_t> fBytes;
  EmbeddedFileEmbedding::Launcher fLauncher;
};

}  // namespace

EmbeddedFileEmbedding::EmbeddedFileEmbedding(Launcher launcher)
    : fLauncher(launcher ? std::move(launcher) : Launcher([](const std::string& path) { return nexa::LaunchDesktopOpener(path); })) {}

std::unique_ptr<IEmbeddedObject> EmbeddedFileEmbedding::CreateFromFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFileSize) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return nullptr;
  return std::make_unique<EmbeddedFile>(path, std::move(bytes), fLauncher);
}

std::unique_ptr<IEmbeddedObject> EmbeddedFileEmbedding::Load(const std::vector<uint8_t>& storage) {
  if (storage.size() < 12 || std::memcmp(storage.data(), kMagic, 4) != 0) return nullptr;
  const size_t nameSize = GetLE32(storage.data() + 4);
  if (nameSize > kMaxNameSize || 8 + nameSize + 4 > storage.size()) return nullptr;
  const size_t dataSize = GetLE32(storage.data() + 8 + nameSize);
  const size_t start = 12 + nameSize;
  if (dataSize != storage.size() - start) return nullptr;
  std::string name(reinterpret_cast<const char*>(storage.data() + 8), nameSize);
  return std::make_unique<EmbeddedFile>(name, std::vector<uint8_t>(storage.begin() + long(start), storage.end()),
                                        fLauncher);
}

bool EmbeddedFileEmbedding::CanCreateFromClipboard() {
  const nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  return scrap && scrap->HasFilePaths() && scrap->CountFilePaths() >= 1;
}

std::unique_ptr<IEmbeddedObject> EmbeddedFileEmbedding::CreateFromClipboard() {
  const nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  nexa::VFilePath path;
  if (!scrap || !scrap->GetFilePath(1, path)) return nullptr;
  return CreateFromFile(path.GetPath().ToUTF8());
}
