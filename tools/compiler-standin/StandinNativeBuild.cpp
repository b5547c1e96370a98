#include "tools/compiler-standin/StandinNativeBuild.h"

#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <fstream>
#include <iterator>
#include <map>

extern char** environ;

namespace qzstandin {

namespace {

// The compiler runs at most this many at once (the machine is shared by the program).
constexpr size_t kNativeJobs = 4;
constexpr size_t kEntryJumpSize = 16;

// A private folder removed with everything in it when the build ends.
class NativeScratchFolder {
 public:
  NativeScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "qz-compile-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) fPath = made;
  }
  ~NativeScratchFolder() {
    std::error_code ec;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

bool NativeReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool NativeWriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

// The compiler's options: what a unit's code depends on besides its text.
const char* const kNativeOptions[] = {"-O2", "-fPIC", "-std=gnu11", "-fno-stack-protector",
                                      "-fno-asynchronous-unwind-tables", "-fno-unwind-tables", "-fno-common",
                                      "-fcf-protection=none", "-fno-math-errno", "-fvisibility=hidden", "-w"};

// Starts the C compiler on one unit; its messages go to a file beside the object.
pid_t NativeSpawnCompiler(const std::filesystem::path& source, const std::filesystem::path& object,
                          const std::filesystem::path& messages) {
  std::vector<std::string> args = {"gcc", "-c"};
  args.insert(args.end(), std::begin(kNativeOptions), std::end(kNativeOptions));
  args.insert(args.end(), {"-o", object.string(), source.string()});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, "gcc", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  return pid;
}

int NativeWait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class T>
bool NativeAt(const std::vector<uint8_t>& bytes, uint64_t offset, T* out) {
  if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

NativeResult NativeRefuse(const std::string& why) {
  NativeResult r;
  r.message = why;
  return r;
}

// Code already made from the same text, kept in the folder QZ_NATIVE_CODE_CACHE names (when
// set): runs that compile the same methods again, as a test suite's do, run the C compiler once.
// An entry holds the unit's whole text and entry name, compared on reading, then the block.
class NativeCodeCache {
 public:
  NativeCodeCache() {
    const char* folder = std::getenv("QZ_NATIVE_CODE_CACHE");
    if (!folder || !*folder) return;
    const std::filesystem::path path(folder);
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    ::mkdir(folder, 0700);
    // Its entries become code that runs: only a folder of this user's own, that no one else can
    // write into, is trusted.
    struct stat st;
    if (::lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022)) return;
    fCompiler = CompilerVersion();
    if (!fCompiler.empty()) fFolder = path;
  }
  bool Find(const NativeUnit& unit, std::vector<uint8_t>& code) const {
    if (fFolder.empty()) return false;
    std::vector<uint8_t> stored;
    if (!NativeReadFile(PathOf(unit), stored)) return false;
    const std::string key = KeyText(unit);
    if (stored.size() < key.size() || std::memcmp(stored.data(), key.data(), key.size()) != 0) return false;
    code.assign(stored.begin() + std::ptrdiff_t(key.size()), stored.end());
    return !code.empty();
  }
  // Written beside, then renamed: a run reading at the same time finds the whole entry or none.
  void Keep(const NativeUnit& unit, const std::vector<uint8_t>& code) const {
    if (fFolder.empty()) return;
    const std::filesystem::path path = PathOf(unit);
    const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
    std::string bytes = KeyText(unit);
    bytes.append(code.begin(), code.end());
    std::error_code ec;
    if (!NativeWriteFile(temporary, bytes) || (std::filesystem::rename(temporary, path, ec), ec))
      std::filesystem::remove(temporary, ec);
  }

 private:
  // Code another compiler made is not this one's: its version is part of every key. Asked once a
  // process: a start that compiles many structures would otherwise run the compiler's driver for each.
  static const std::string& CompilerVersion() {
    static const std::string version = [] {
      std::string text;
      if (FILE* pipe = ::popen("gcc -dumpfullversion 2>/dev/null", "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) text += line;
        if (::pclose(pipe) != 0) text.clear();
      }
      return text;
    }();
    return version;
  }
  std::string KeyText(const NativeUnit& unit) const {
    std::string key = "qz native code 2\n" + fCompiler;
    for (const char* option : kNativeOptions) key += std::string(option) + "\n";
    key += unit.entry + "\n" + std::to_string(unit.source.size()) + "\n" + unit.source;
    return key;
  }
  std::filesystem::path PathOf(const NativeUnit& unit) const {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : KeyText(unit)) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.code", static_cast<unsigned long long>(hash));
    return fFolder / name;
  }

  std::filesystem::path fFolder;
  std::string fCompiler;
};

}  // namespace

NativeResult LinkNativeObject(const std::vector<uint8_t>& object, const std::string& entry) {
  Elf64_Ehdr eh;
  if (!NativeAt(object, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_type != ET_REL || eh.e_machine != EM_X86_64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr))
    return NativeRefuse("not an x86-64 object");
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!NativeAt(object, eh.e_shoff + i * sizeof(Elf64_Shdr), &sections[i])) return NativeRefuse("truncated sections");
  auto sectionName = [&](const Elf64_Shdr& s) -> std::string {
    if (eh.e_shstrndx >= sections.size()) return {};
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    uint64_t at = names.sh_offset + s.sh_name;
    if (s.sh_name >= names.sh_size || at >= object.size()) return {};
    const char* p = reinterpret_cast<const char*>(object.data() + at);
    return std::string(p, strnlen(p, size_t(std::min<uint64_t>(names.sh_size - s.sh_name, object.size() - at))));
  };

  // The block: the jump to the entry, then every allocated read-only section.
  std::map<size_t, uint64_t> placed;  // section index -> offset in the block
  uint64_t size = kEntryJumpSize;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Elf64_Shdr& s = sections[i];
    if (!(s.sh_flags & SHF_ALLOC) || s.sh_size == 0) continue;
    std::string name = sectionName(s);
    if (name == ".eh_frame" || name.rfind(".note", 0) == 0) continue;
    if ((s.sh_flags & SHF_WRITE) || s.sh_type != SHT_PROGBITS) return NativeRefuse("writable data in " + name);
    if (s.sh_offset > object.size() || s.sh_size > object.size() - s.sh_offset) return NativeRefuse("truncated " + name);
    uint64_t align = s.sh_addralign > 1 ? s.sh_addralign : 1;
    if (align > 4096) return NativeRefuse("alignment of " + name);
    size = (size + align - 1) / align * align;
    placed[i] = size;
    size += s.sh_size;
  }
  if (size > (uint64_t(1) << 24)) return NativeRefuse("code too large");
  NativeResult result;
  result.code.assign(size_t(size), 0xCC);
  for (const auto& [index, at] : placed)
    std::memcpy(result.code.data() + at, object.data() + sections[index].sh_offset, sections[index].sh_size);

  // Symbols: the entry, and the targets of relocations.
  const Elf64_Shdr* symtab = nullptr;
  for (const Elf64_Shdr& s : sections)
    if (s.sh_type == SHT_SYMTAB) symtab = &s;
  if (!symtab || symtab->sh_link >= sections.size() || symtab->sh_entsize != sizeof(Elf64_Sym))
    return NativeRefuse("no symbols");
  const Elf64_Shdr& strtab = sections[symtab->sh_link];
  auto symbol = [&](uint64_t n, Elf64_Sym* out) {
    return n < symtab->sh_size / sizeof(Elf64_Sym) && NativeAt(object, symtab->sh_offset + n * sizeof(Elf64_Sym), out);
  };
  auto symbolAddress = [&](const Elf64_Sym& sym, uint64_t* out) {
    auto found = placed.find(sym.st_shndx);
    if (sym.st_shndx == SHN_UNDEF || found == placed.end() || sym.st_value > sections[sym.st_shndx].sh_size) return false;
    *out = found->second + sym.st_value;
    return true;
  };
  bool haveEntry = false;
  uint64_t entryAt = 0;
  for (uint64_t n = 1; n < symtab->sh_size / sizeof(Elf64_Sym); ++n) {
    Elf64_Sym sym;
    if (!symbol(n, &sym) || ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_name >= strtab.sh_size) continue;
    uint64_t at = strtab.sh_offset + sym.st_name;
    if (at >= object.size()) continue;
    const char* p = reinterpret_cast<const char*>(object.data() + at);
    // A name running to the end of the object has no terminating zero to compare up to.
    const size_t length = strnlen(p, object.size() - at);
    if (length == entry.size() && std::string_view(p, length) == entry) haveEntry = symbolAddress(sym, &entryAt);
  }
  if (!haveEntry) return NativeRefuse("no entry " + entry);
  int32_t jump = int32_t(int64_t(entryAt) - 5);
  result.code[0] = 0xE9;
  std::memcpy(result.code.data() + 1, &jump, 4);

  for (const Elf64_Shdr& rel : sections) {
    if (rel.sh_type == SHT_REL) return NativeRefuse("REL relocations");
    if (rel.sh_type != SHT_RELA) continue;
    auto target = placed.find(rel.sh_info);
    if (target == placed.end()) {
      // Relocations of sections left out (unwinding tables) do not matter; of others they do.
      if (rel.sh_info < sections.size() && (sections[rel.sh_info].sh_flags & SHF_ALLOC) &&
          sectionName(sections[rel.sh_info]) != ".eh_frame")
        return NativeRefuse("relocations of a section left out");
      continue;
    }
    if (rel.sh_entsize != sizeof(Elf64_Rela)) return NativeRefuse("relocation size");
    const Elf64_Shdr& into = sections[rel.sh_info];
    for (uint64_t k = 0; k < rel.sh_size / sizeof(Elf64_Rela); ++k) {
      Elf64_Rela r;
      if (!NativeAt(object, rel.sh_offset + k * sizeof(Elf64_Rela), &r)) return NativeRefuse("truncated relocations");
      uint32_t type = ELF64_R_TYPE(r.r_info);
      Elf64_Sym sym;
      uint64_t s = 0;
      if (!symbol(ELF64_R_SYM(r.r_info), &sym) || !symbolAddress(sym, &s)) return NativeRefuse("a symbol from outside");
      if (type != R_X86_64_PC32 && type != R_X86_64_PLT32) return NativeRefuse("an absolute relocation");
      if (r.r_offset > into.sh_size || into.sh_size - r.r_offset < 4) return NativeRefuse("relocation outside");
      uint64_t p = target->second + r.r_offset;
      // An addend no code of this size can use is refused before the sum could overflow.
      if (r.r_addend < -(int64_t(1) << 40) || r.r_addend > (int64_t(1) << 40)) return NativeRefuse("relocation out of reach");
      int64_t value = int64_t(s) + r.r_addend - int64_t(p);
      if (value < INT32_MIN || value > INT32_MAX) return NativeRefuse("relocation out of reach");
      int32_t v32 = int32_t(value);
      std::memcpy(result.code.data() + p, &v32, 4);
    }
  }
  result.ok = true;
  return result;
}

std::vector<NativeResult> BuildNativeUnits(const std::vector<NativeUnit>& units) {
  std::vector<NativeResult> results(units.size());
  const NativeCodeCache cache;
  std::vector<bool> cached(units.size(), false);
  bool allCached = true;
  for (size_t i = 0; i < units.size(); ++i) {
    cached[i] = cache.Find(units[i], results[i].code);
    results[i].ok = cached[i];
    allCached = allCached && cached[i];
  }
  if (allCached) return results;
  NativeScratchFolder scratch;
  if (scratch.Path().empty()) {
    for (size_t i = 0; i < units.size(); ++i)
      if (!cached[i]) results[i].message = "no temporary folder";
    return results;
  }
  struct Running {
    size_t index;
    pid_t pid;
  };
  std::vector<Running> running;
  auto finish = [&](const Running& job) {
    const NativeUnit& unit = units[job.index];
    std::filesystem::path object = scratch.Path() / (std::to_string(job.index) + ".o");
    int status = NativeWait(job.pid);
    std::vector<uint8_t> bytes;
    if (status != 0 || !NativeReadFile(object, bytes)) {
      std::vector<uint8_t> messages;
      NativeReadFile(scratch.Path() / (std::to_string(job.index) + ".txt"), messages);
      std::string said(messages.begin(), messages.end());
      while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
      results[job.index].message = "the C compiler failed: " + said.substr(0, 400);
      // The code given it is its to compile: a compiler that cannot (broken, or without its own
      // programs) would leave every method without code while the compilation said it succeeded.
      results[job.index].compilerFailed = true;
      return;
    }
    results[job.index] = LinkNativeObject(bytes, unit.entry);
    if (results[job.index].ok) cache.Keep(unit, results[job.index].code);
  };
  for (size_t i = 0; i < units.size(); ++i) {
    if (cached[i]) continue;
    std::filesystem::path source = scratch.Path() / (std::to_string(i) + ".c");
    if (!NativeWriteFile(source, units[i].source)) {
      results[i].message = "cannot write the C source";
      continue;
    }
    pid_t pid = NativeSpawnCompiler(source, scratch.Path() / (std::to_string(i) + ".o"),
                                    scratch.Path() / (std::to_string(i) + ".txt"));
    if (pid < 0) {
      results[i].message = std::string("the C compiler (gcc) cannot be run: ") + std::strerror(errno);
      results[i].noCompiler = true;
      continue;
    }
    running.push_back({i, pid});
    if (running.size() >= kNativeJobs) {
      finish(running.front());
      running.erase(running.begin());
    }
  }
  for (const Running& job : running) finish(job);
  return results;
}

}  // namespace qzstandin
