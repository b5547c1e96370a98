// Backup and journal archives, as a restore reads them: the segment files with their header,
// then the layers the header names (interlacing, redundancy, compression), the catalog and the
// files, extracted into a scratch folder. The first byte chooses what reads the rest: a whole
// archive cut into one to four segment files, or one layer or block expander on its own.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "maintenance/archive/ARCompression.h"
#include "maintenance/archive/LZ3ACompression.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "maintenance/archive/VCompressStream.h"
#include "maintenance/archive/VInterlacingStream.h"
#include "maintenance/archive/VRedundancyStream.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ArchiveScratch() {
  static const fs::path root = fs::temp_directory_path() / ("qz-fuzz-archive-" + std::to_string(::getpid()));
  return root;
}

void RestoreWholeArchive(const uint8_t* data, size_t size, int segments) {
  const fs::path& root = ArchiveScratch();
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "into", ec);
  const fs::path archive = root / "B[0001].QBK";
  const size_t part = (size + size_t(segments) - 1) / size_t(segments);
  for (int i = 0; i < segments; ++i) {
    const size_t from = std::min(size, part * size_t(i)), to = std::min(size, from + part);
    const fs::path name = i == 0 ? archive : fs::path(archive.string() + "." + std::to_string(i));
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(data + from), std::streamsize(to - from));
  }
  VArchiveUnStreamWrapper reader;
  reader.SetSourceFile(archive.string());
  reader.SetDestinationFolder((root / "into").string());
  reader.Proceed();
  fs::remove_all(root, ec);
}

void ReadOneLayer(nexa::VStream& layer) {
  if (layer.OpenReading() != nexa::VE_OK) return;
  std::vector<uint8_t> buffer(7000);
  for (int reads = 0; reads < 100000; ++reads) {
    nexa::VSize got = 0;
    if (layer.GetData(buffer.data(), buffer.size(), &got) != nexa::VE_OK) break;
  }
  layer.CloseReading();
}

}  // namespace

QZ_FUZZ_TARGET(backup_archive) {
  if (size < 2 || size > 1 << 20) return 0;
  const uint8_t mode = data[0];
  data += 1;
  size -= 1;
  switch (mode % 8) {
    case 0:
    case 1:
    case 2:
    case 3:
      RestoreWholeArchive(data, size, mode % 4 + 1);
      break;
    case 4:
    case 5: {
      // The compression layer, method 1 or 2, with and without digests.
      nexa::VConstPtrStream lower(data, size);
      VCompressStream layer(&lower, mode % 8 == 4 ? 1 : 2, (mode & 0x10) == 0);
      ReadOneLayer(layer);
      break;
    }
    case 6: {
      nexa::VConstPtrStream lower(data, size);
      if (mode & 0x10) {
        VRedundancyStream layer(&lower, 1 + (mode >> 5));
        ReadOneLayer(layer);
      } else {
        VInterlacingStream layer(&lower, 1 + (mode >> 5));
        ReadOneLayer(layer);
      }
      break;
    }
    default: {
      // The block expanders, told a length as the compression layer tells them (at most a block).
      const nexa::sLONG expected = nexa::sLONG(mode >> 3) * 1024 + 1;
      std::vector<uint8_t> out(static_cast<size_t>(expected));
      ARExpandBlock(data, nexa::sLONG(size), out.data(), expected);
      LZ3AExpandBlock(data, nexa::sLONG(size), out.data(), expected);
      break;
    }
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
