#pragma once
// Tests of texts fix everything the machine could change: the international settings (English,
// United States), the time zone (New York's rules, written out so no zone database is needed),
// the number separators, the default century and the installed providers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/DateTimeText.h"
#include "runtime/LanguageContextServices.h"
#include "runtime/LocalizedTexts.h"
#include "runtime/NumberText.h"

class IntlTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    fHadTZ = tz != nullptr;
    if (tz) fSavedTZ = tz;
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    UseDialect(nexa::DC_ENGLISH_US);
    InitSystemNumberSeparators(nexa::VString("."), nexa::VString(","));
    SetDefaultCentury(0, 0);
    SetCommandNameProvider(nullptr);
    SetLanguageContextServices({});
    VQzLocalizationManager::SetApplicationManager(nullptr);
  }

  void TearDown() override {
    if (fHadTZ)
      setenv("TZ", fSavedTZ.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    InitSystemNumberSeparators(nexa::VString("."), nexa::VString(","));
    SetDefaultCentury(0, 0);
    SetCommandNameProvider(nullptr);
    SetLanguageContextServices({});
    VQzLocalizationManager::SetApplicationManager(nullptr);
    nexa::VIntlMgr::SetDefaultMgr(nullptr);
  }

  // The application's texts: a new manager holding these, in place of any other.
  static VQzLocalizationManager* UseLocalizedTexts() {
    auto* manager = new VQzLocalizationManager();
    VQzLocalizationManager::SetApplicationManager(manager);
    manager->Release();
    return manager;
  }

  static void UseDialect(nexa::DialectCode dialect) {
    nexa::VIntlMgr* mgr = nexa::VIntlMgr::Create(dialect);
    ASSERT_NE(mgr, nullptr);
    nexa::VIntlMgr::SetDefaultMgr(mgr);
    mgr->Release();
  }

 private:
  bool fHadTZ = false;
  std::string fSavedTZ;
};

inline std::string U8(const nexa::VString& s) { return s.ToUTF8(); }
// The characters of a length-prefixed string.
inline std::string PString(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
