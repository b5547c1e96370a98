#pragma once
// What a fuzz target file defines:
//
//   QZ_FUZZ_TARGET(name) { ... use data, size ...; return 0; }
//   QZ_FUZZ_SETUP(name) { ... once, before the first input ... }   (optional, before the target)
//
// In the libFuzzer build (QZ_FUZZ) that is the fuzzer's entry point; in the test builds it
// registers the function with the driver that replays the stored inputs (FuzzRegressionDriver).
#include <cstddef>
#include <cstdint>

using QzFuzzFunction = int (*)(const uint8_t* data, size_t size);
using QzFuzzSetupFunction = void (*)();

#ifdef QZ_FUZZ

#define QZ_FUZZ_SETUP(name)                                  \
  static void QzFuzzSetup_##name();                          \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {      \
    QzFuzzSetup_##name();                                    \
    return 0;                                                \
  }                                                          \
  static void QzFuzzSetup_##name()

#define QZ_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)

#else

struct QzFuzzRegistration {
  QzFuzzRegistration(const char* name, QzFuzzFunction target);
  QzFuzzRegistration(const char* name, QzFuzzSetupFunction setup);
};

#define QZ_FUZZ_SETUP(name)                                                         \
  static void QzFuzzSetup_##name();                                                 \
  static const QzFuzzRegistration qzFuzzSetupRegistration_##name(#name, QzFuzzSetup_##name); \
  static void QzFuzzSetup_##name()

#define QZ_FUZZ_TARGET(name)                                                        \
  static int QzFuzzTarget_##name(const uint8_t* data, size_t size);                \
  static const QzFuzzRegistration qzFuzzRegistration_##name(#name, QzFuzzTarget_##name); \
  static int QzFuzzTarget_##name(const uint8_t* data, size_t size)

#endif
