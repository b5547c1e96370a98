#pragma once
// What the seed writers share: a target's seed folder, and the bytes a stream holds.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fundus/VPtrStream.h"

using QzSeedBytes = std::vector<uint8_t>;

class QzSeedFolder {
 public:
  QzSeedFolder(const std::filesystem::path& root, const std::string& name) : fFolder(root / name) {
    std::filesystem::create_directories(fFolder);
  }
  void Add(const QzSeedBytes& bytes) {
    std::ofstream(fFolder / ("seed-" + std::to_string(++fCount)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void Add(const std::string& text) { Add(QzSeedBytes(text.begin(), text.end())); }

 private:
  std::filesystem::path fFolder;
  int fCount = 0;
};

inline QzSeedBytes QzStreamContents(nexa::VPtrStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
  return p ? QzSeedBytes(p, p + stream.GetDataSize()) : QzSeedBytes();
}

// Seeds of the client/server, discovery, SOAP and journal targets (FuzzPeerSeeds.cpp).
void QzFuzzWritePeerSeeds(const std::filesystem::path& root);
// Seeds of the method code, formula and page tags targets (FuzzLanguageSeeds.cpp).
void QzFuzzWriteLanguageSeeds(const std::filesystem::path& root);
