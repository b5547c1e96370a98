// qzfolderarchive: packs folders and files into a folder archive, lists and checks one, and
// unpacks it, through the legacy toolbox as the program starts it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/QzLegacyToolbox.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "platform/pictor/PictorSetup.h"

using namespace oldbox;

namespace {

void Usage(FILE* out = stderr) {
  std::fprintf(out,
               "Usage: qzfolderarchive pack [options] ARCHIVE FOLDER-OR-FILE...\n"
               "Packs folders and files into a folder archive (the program's backups are read by Restore only).\n"
               "       qzfolderarchive list ARCHIVE\n"
               "Lists an archive's files: the sizes of each one's data and resources, and its name.\n"
               "       qzfolderarchive check ARCHIVE\n"
               "Reads an archive through and tells whether it is intact.\n"
               "       qzfolderarchive unpack [--no-separate-resources] [--grant-everyone] ARCHIVE DESTINATION\n"
               "Unpacks an archive into the folder DESTINATION.\n"
               "       qzfolderarchive --help | --version\n"
               "Prints this help, or the version, and exits.\n"
               "\n"
               "Options of pack:\n"
               "  --compression 0|1|2   none, method 1 (fast), method 0 (compact; the default)\n"
               "  --no-checksums        no digests of the data section's blocks\n"
               "  --redundancy N        a parity record for every N data records\n"
               "  --interlacing S       blocks spread over groups of 3S+1\n"
               "  --segment-size BYTES  largest segment file (default 2 GiB)\n"
               "  --base PATH           names of files below PATH start at PATH\n"
               "  --type XXXX --creator XXXX  Mac type and creator of the segments\n"
               "Options of unpack:\n"
               "  --no-separate-resources  do not write the files' resource forks as separate files\n"
               "  --grant-everyone         give everyone access to the files unpacked\n");
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  return std::string(getcwd(here, sizeof here) ? here : ".") + "/" + path;
}

const char* StatusText(sWORD status) {
  switch (status) {
    case 0: return "done";
    case 100: return "out of memory, or an object that could not be made";
    case 200: return "the data ended early";
    case 203: return "the disk is full, or a file is too large for an entry";
    case 208: return "a file, folder or segment is missing";
    case 211: return "a file could not be opened";
    case 218: return "stopped";
    case 220: return "the data is damaged or not in the archive's format, or an entry was refused";
    default: return "a file error";
  }
}

void PrintErrors(VFileErrorStack& errors) {
  for (sLONG i = 1; i <= errors.GetCount(); ++i) {
    VFileError* error = errors.GetError(i);
    VText path, message;
    error->GetPath(path);
    error->GetMessage(message);
    std::fprintf(stderr, "qzfolderarchive:   %s: %s (code %d)\n", PathTextToUtf8(path).c_str(),
                 PathTextToUtf8(message).c_str(), int(error->GetErrorCode()));
  }
}

int Finish(const char* what, sWORD status, VFileErrorStack& errors) {
  if (status == 0) return 0;
  std::fprintf(stderr, "qzfolderarchive: %s ended with status %d: %s\n", what, int(status), StatusText(status));
  PrintErrors(errors);
  return 1;
}

bool FourCharCode(const char* text, uLONG* out) {
  if (std::strlen(text) != 4) return false;
  *out = MakeFourCharCode(text[0], text[1], text[2], text[3]);
  return true;
}

bool Number(const char* text, long long low, long long high, long long* out) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (!end || *end || value < low || value > high) return false;
  *out = value;
  return true;
}

int Pack(int argc, char** argv) {
  VFileFolderStream writer;
  sLONG mode = 2;
  bool checksums = true;
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    long long value = 0;
    uLONG code = 0;
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (option == "--no-checksums") {
      checksums = false;
    } else if (option == "--compression" && Number(next, 0, 2, &value)) {
      mode = sLONG(value);
      ++i;
    } else if (option == "--redundancy" && Number(next, 0, 4096, &value)) {
      writer.SetRedundancy(sLONG(value));
      ++i;
    } else if (option == "--interlacing" && Number(next, 0, 4096, &value)) {
      writer.SetInterlacing(sLONG(value));
      ++i;
    } else if (option == "--segment-size" && Number(next, 4096, 0x80000000LL, &value)) {
      writer.SetSegmentSize(uLONG(value));
      ++i;
    } else if (option == "--base" && *next) {
      writer.SetBasePath(Utf8ToPathText(Absolute(next)));
      ++i;
    } else if (option == "--type" && FourCharCode(next, &code)) {
      writer.SetArchiveType(code);
      ++i;
    } else if (option == "--creator" && FourCharCode(next, &code)) {
      writer.SetArchiveCreator(code);
      ++i;
    } else {
      std::fprintf(stderr, "qzfolderarchive: pack: unknown option or value \"%s\"\n", option.c_str());
      Usage();
      return 2;
    }
  }
  if (argc - i < 2) {
    Usage();
    return 2;
  }
  writer.SetCompression(mode, checksums);
  if (writer.SetDestination(Utf8ToPathText(Absolute(argv[i]))) != 0) {
    std::fprintf(stderr, "qzfolderarchive: pack: the folder of \"%s\" cannot be made\n", argv[i]);
    return 1;
  }
  for (int k = i + 1; k < argc; ++k) {
    const std::string item = Absolute(argv[k]);
    VFolder folder(Utf8ToPathText(item));
    const sWORD added = folder.Exists() ? writer.AddFolder(Utf8ToPathText(item)) : writer.AddFile(Utf8ToPathText(item));
    if (added != 0) {
      std::fprintf(stderr, "qzfolderarchive: pack: \"%s\" is neither a file nor a folder\n", argv[k]);
      return 1;
    }
  }
  const sWORD status = writer.Write();
  VText path;
  writer.GetArchivePath(path);
  if (status == 0) std::printf("%s\n", PathTextToUtf8(path).c_str());
  return Finish("pack", status, writer.GetErrors());
}

int Read(const char* command, int argc, char** argv) {
  bool separate = true;
  bool grant = false;
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--no-separate-resources" && std::strcmp(command, "unpack") == 0) {
      separate = false;
    } else if (option == "--grant-everyone" && std::strcmp(command, "unpack") == 0) {
      grant = true;
    } else {
      std::fprintf(stderr, "qzfolderarchive: %s: unknown option \"%s\"\n", command, option.c_str());
      Usage();
      return 2;
    }
  }
  const bool unpack = std::strcmp(command, "unpack") == 0;
  if (argc - i != (unpack ? 2 : 1)) {
    Usage();
    return 2;
  }
  // The program's backups stack other layers over their entries: only a restore reads them.
  if (FILE* file = std::fopen(Absolute(argv[i]).c_str(), "rb")) {
    char head[4] = {};
    const bool backup = std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, "70KB", 4) == 0;
    std::fclose(file);
    if (backup) {
      std::fprintf(stderr, "qzfolderarchive: %s: this is a backup archive: use Restore\n", command);
      return 1;
    }
  }
  VFileFolderUnStream reader(true);
  reader.SetSeparateResourceFiles(separate);
  if (reader.SetArchivePath(Utf8ToPathText(Absolute(argv[i])), true) != 0) {
    std::fprintf(stderr, "qzfolderarchive: %s: no archive \"%s\"\n", command, argv[i]);
    return 1;
  }
  const std::string destination = unpack ? Absolute(argv[i + 1]) : std::string();
  if (reader.SetDestinationFolder(Utf8ToPathText(destination)) != 0) {
    std::fprintf(stderr, "qzfolderarchive: unpack: the folder \"%s\" cannot be made\n", argv[i + 1]);
    return 1;
  }
  const sWORD status = reader.Extract(false);
  if (std::strcmp(command, "list") == 0) {
    const auto& names = reader.GetEntryNames();
    for (size_t k = 0; k < names.size(); ++k)
      std::printf("%12lld %12lld  %s\n", (long long)reader.GetDataSizes()[k], (long long)reader.GetResourceSizes()[k],
                  names[k].c_str());
  } else if (status == 0) {
    std::printf("%zu entries, compression %s, redundancy %d, interlacing %d: %s\n", reader.GetEntryNames().size(),
                reader.IsCompressed() ? "on" : "off", int(reader.GetRedundancy()), int(reader.GetInterlacing()),
                unpack ? "unpacked" : "intact");
  }
  if (unpack && grant && status == 0) {
    VFolder where(Utf8ToPathText(destination));
    if (where.GrantEveryoneFullAccess() != 0) {
      std::fprintf(stderr, "qzfolderarchive: unpack: \"%s\" could not be opened to everyone\n", destination.c_str());
      return 1;
    }
  }
  return Finish(command, status, reader.GetErrors());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    Usage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("qzfolderarchive %s\n", QZ_VERSION_TEXT);
    return 0;
  }
  if (command != "pack" && command != "list" && command != "check" && command != "unpack") {
    Usage();
    return 2;
  }
  // The toolbox as the program starts it: its block compression is the host's.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string resources = length > 0 ? std::string(self, size_t(length)) : std::string();
  resources = resources.substr(0, resources.rfind('/') + 1) + "Resources";
  if (!StartProgramLegacyToolbox(resources)) return 1;
  const int result = command == "pack" ? Pack(argc - 2, argv + 2) : Read(command.c_str(), argc - 2, argv + 2);
  StopProgramLegacyToolbox();
  // The fonts the toolbox's start-up measured with go before the leak check at exit, which would
  // otherwise start the symbolizer to match what they hold against its suppressions.
  nexa::PictorShutdown();
  return result;
}
