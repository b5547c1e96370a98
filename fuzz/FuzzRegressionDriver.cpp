// Replays the stored inputs of the fuzz targets without libFuzzer: every file of
// fuzz/regressions/NAME, of the replayed part of NAME's seed corpus (fuzz/corpus/NAME.tar.zst,
// unpacked by the build into corpus/NAME/replay) and of the seeds the build wrote (seeds/NAME) is
// given to target NAME once, as the fuzzer would.
// A failing input shows as a sanitizer report or a crash naming the file; a run that ends
// prints how many inputs each target took.
//
//   qz_fuzz_regressions NAME...        the stored inputs of those targets (all when none)
//   qz_fuzz_regressions NAME FILE...   only those files
//   qz_fuzz_regressions --write-seeds FOLDER   seeds for the corpora (FuzzSeedWriter.cpp)
//   qz_fuzz_regressions --fuzz NAME [LIBFUZZER ARGUMENTS...]
//                                      fuzzes target NAME with libFuzzer's engine, in a build whose
//                                      units count their edges (clang's sanitizer build)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace {

struct RegisteredTarget {
  QzFuzzFunction target = nullptr;
  QzFuzzSetupFunction setup = nullptr;
};

std::map<std::string, RegisteredTarget>& Registry() {
  static std::map<std::string, RegisteredTarget> targets;
  return targets;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One input, from a copy of exactly its size (so that the sanitizer sees any read past it).
void RunOne(const std::string& name, const RegisteredTarget& target, const std::filesystem::path& file) {
  std::vector<uint8_t> bytes = ReadWholeFile(file);
  std::fprintf(stderr, "%s: %s (%zu bytes)\n", name.c_str(), file.string().c_str(), bytes.size());
  std::vector<uint8_t> exact(bytes.begin(), bytes.end());
  exact.shrink_to_fit();
  target.target(exact.empty() ? nullptr : exact.data(), exact.size());
}

}  // namespace

QzFuzzRegistration::QzFuzzRegistration(const char* name, QzFuzzFunction target) { Registry()[name].target = target; }
QzFuzzRegistration::QzFuzzRegistration(const char* name, QzFuzzSetupFunction setup) { Registry()[name].setup = setup; }

int QzFuzzWriteSeeds(const char* folder);

#ifdef QZ_FUZZ_ENGINE
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*target)(const uint8_t* data, size_t size));
#endif

namespace {

// The engine takes the arguments after the target's name, as a libFuzzer program its own. Its merge,
// fork and jobs modes start this program again with those arguments alone, so the target's name
// goes to them in the environment: without it a merge's inner runs replayed the flags as files and
// the merge started them again without end.
constexpr const char* kEngineTargetVariable = "QZ_FUZZ_ENGINE_TARGET";

int Fuzz(const char* name, char* program, char** engineArgs, int engineArgCount) {
  const auto found = Registry().find(name);
  if (found == Registry().end() || !found->second.target) {
    std::fprintf(stderr, "no fuzz target named %s\n", name);
    return 1;
  }
#ifdef QZ_FUZZ_ENGINE
  if (found->second.setup) found->second.setup();
  ::setenv(kEngineTargetVariable, name, 1);
  std::vector<char*> arguments{program};
  arguments.insert(arguments.end(), engineArgs, engineArgs + engineArgCount);
  arguments.push_back(nullptr);
  int count = int(arguments.size()) - 1;
  char** values = arguments.data();
  return LLVMFuzzerRunDriver(&count, &values, found->second.target);
#else
  (void)program;
  (void)engineArgs;
  (void)engineArgCount;
  std::fprintf(stderr, "this build has no fuzzing engine (clang's sanitizer build has)\n");
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") return QzFuzzWriteSeeds(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "--fuzz") return Fuzz(argv[2], argv[0], argv + 3, argc - 3);
  if (const char* engineTarget = std::getenv(kEngineTargetVariable); engineTarget && *engineTarget)
    return Fuzz(engineTarget, argv[0], argv + 1, argc - 1);
  // The folders may be given, for a test of the replay itself on corpora of its own.
  const char* givenRoot = std::getenv("QZ_FUZZ_SOURCE_ROOT");
  const char* givenCorpora = std::getenv("QZ_FUZZ_CORPUS_ROOT");
  const char* givenSeeds = std::getenv("QZ_FUZZ_SEED_ROOT");
  const fs::path root = givenRoot && *givenRoot ? fs::path(givenRoot) : fs::path(QZ_SOURCE_DIR) / "fuzz";
  const fs::path corpora = givenCorpora && *givenCorpora ? fs::path(givenCorpora) : fs::path(QZ_FUZZ_CORPUS_DIR);
  const fs::path seeds = givenSeeds && *givenSeeds ? fs::path(givenSeeds) : fs::path(QZ_FUZZ_SEED_DIR);
  std::vector<std::string> names;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (Registry().count(arg) && files.empty())
      names.push_back(arg);
    else
      files.emplace_back(arg);
  }
  if (names.empty())
    for (const auto& [name, target] : Registry()) names.push_back(name);
  int failures = 0;
  for (const std::string& name : names) {
    const RegisteredTarget& target = Registry()[name];
    if (!target.target) {
      std::fprintf(stderr, "no fuzz target named %s\n", name.c_str());
      ++failures;
      continue;
    }
    if (target.setup) target.setup();
    std::vector<fs::path> inputs = files;
    // A seed corpus is stored packed; the build unpacks what the replay takes of it.
    const fs::path corpus = corpora / name / "replay";
    const bool stored = inputs.empty();
    // A target whose archive went missing would replay what an older build unpacked, or nothing.
    if (stored && !fs::exists(root / "corpus" / (name + ".tar.zst"))) {
      std::fprintf(stderr, "%s: its seed corpus %s is missing\n", name.c_str(),
                   (root / "corpus" / (name + ".tar.zst")).string().c_str());
      ++failures;
      continue;
    }
    if (stored && !fs::is_directory(corpus)) {
      std::fprintf(stderr, "%s: the corpus is not unpacked into %s (build the target qz_fuzz_corpora)\n",
                   name.c_str(), corpus.string().c_str());
      ++failures;
      continue;
    }
    // Without the seeds a target would quietly replay less than its corpus was reduced against.
    if (stored && !fs::is_directory(seeds)) {
      std::fprintf(stderr, "%s: the seeds are not written into %s (build the target qz_fuzz_seeds)\n",
                   name.c_str(), seeds.string().c_str());
      ++failures;
      continue;
    }
    if (stored)
      for (const fs::path& folder : {root / "regressions" / name, corpus, seeds / name}) {
        if (!fs::is_directory(folder)) continue;
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
          if (entry.is_regular_file()) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
      }
    if (stored && inputs.empty()) {
      std::fprintf(stderr, "%s: its seed corpus holds no input to replay\n", name.c_str());
      ++failures;
      continue;
    }
    for (const fs::path& file : inputs) RunOne(name, target, file);
    std::printf("%s: %zu inputs\n", name.c_str(), inputs.size());
  }
  return failures == 0 ? 0 : 1;
}
