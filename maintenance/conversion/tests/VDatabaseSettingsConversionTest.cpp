#include <gtest/gtest.h>

#include <map>

#include "maintenance/conversion/VDatabaseSettingsConversion.h"
#include "platform/tagwork/VPreferences.h"

namespace {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

// Old resources by type and id, big-endian as stored.
struct OldSettings {
  std::map<std::pair<OsType, sLONG>, Bytes> resources;
  void Long(const char* type, sLONG id, sLONG v) {
    resources[{MakeOsType(type[0], type[1], type[2], type[3]), id}] = {uBYTE(v >> 24), uBYTE(v >> 16), uBYTE(v >> 8), uBYTE(v)};
  }
  VLegacyResourceReader Reader() const {
    return [this](OsType type, sLONG id, Bytes& out) {
      const auto found = resources.find({type, id});
      if (found == resources.end()) return false;
      out = found->second;
      return true;
    };
  }
};

VRefPtr<VPreferences> NewSettings(VPreferences* parent = nullptr) {
  return VRefPtr<VPreferences>::Adopt(new VPreferences(nullptr, parent));
}

TEST(LegacySettings, TheCacheWithoutItsResourcesTakesTheDefaults) {
  OldSettings old;
  VRefPtr<VPreferences> s = NewSettings();
  ASSERT_TRUE(ConvertDatabaseSettings(old.Reader(), 16, 16, s.Get(), 2 * 1024 * 1024));
  EXPECT_EQ(s->GetLongPref("database/cache", "size_maximum", 0), 100);
  EXPECT_EQ(s->GetLongPref("database/cache", "size_minimum", 0), 32);
  EXPECT_EQ(s->GetLongPref("database/cache", "size_reserved", 0), 128);
  EXPECT_EQ(s->GetLongPref("database/cache", "percentage", 0), 50);
  EXPECT_TRUE(s->GetBooleanPref("database/cache", "adaptative", false));
  // The engine's own minimum wins over a smaller one, and raises the maximum with it.
  old.Long("mem!", -2, 16 << 20);
  VRefPtr<VPreferences> raised = NewSettings();
  ConvertDatabaseSettings(old.Reader(), 16, 16, raised.Get(), 48ll << 20);
  EXPECT_EQ(raised->GetLongPref("database/cache", "size_minimum", 0), 48);
  EXPECT_EQ(raised->GetLongPref("database/cache", "size_maximum", 0), 48);
}

TEST(LegacySettings, FlushDelaysInWholeMinutesOrSeconds) {
  EXPECT_EQ(FlushDelayText(3600).ToUTF8(), "1");
  EXPECT_EQ(FlushDelayText(2700).ToUTF8(), "45s");
  EXPECT_EQ(FlushDelayText(0).ToUTF8(), "0");
  Bytes main(100, 0);
  main[44] = 0;
  main[45] = 0;
  main[46] = 0x0A;
  main[47] = 0x8C;  // 2700 ticks
  VRefPtr<VPreferences> s = NewSettings();
  ConvertMainRecordSettings(16, *s, main);
  VString delay;
  ASSERT_TRUE(s->GetStringPref("database/cache", "flush_buffer_delay", delay));
  EXPECT_EQ(delay.ToUTF8(), "45s");
}

// The flag byte at 2 is the low-order byte of the record's word at 2 (its second stored byte); the
// high-order byte holds other flags, and the word's top bits the start-up environment.
TEST(LegacySettings, TheFlagsOfTheMainRecordsWordAtTwo) {
  const struct {
    const char* what;
    sLONG major;
    uBYTE high, low;
    bool canChangePassword, reloadForm, radiosByName;
    sLONG environment;
  } cases[] = {{"nothing set", 15, 0x00, 0x00, false, true, true, 0},
               {"bits 1, 2 and 3 of the low-order byte", 15, 0x00, 0x0E, true, false, false, 0},
               {"the same bits in the high-order byte", 15, 0x0E, 0x00, false, true, true, 0},
               {"the start-up environment beside the flags", 12, 0x80, 0x02, true, true, false, 1}};
  for (const auto& c : cases) {
    Bytes main(100, 0);
    main[2] = c.high, main[3] = c.low;
    VRefPtr<VPreferences> s = NewSettings();
    ConvertMainRecordSettings(c.major, *s, main);
    EXPECT_EQ(s->GetBooleanPref("interface/user", "can_change_password", !c.canChangePassword), c.canChangePassword) << c.what;
    EXPECT_EQ(s->GetBooleanPref("database/misc", "reload_form_during_print_selection", !c.reloadForm), c.reloadForm) << c.what;
    EXPECT_EQ(s->GetBooleanPref("interface/misc", "radio_buttons_grouped_by_name", !c.radiosByName), c.radiosByName) << c.what;
    EXPECT_EQ(s->GetLongPref("general", "startup_environnement", -1), c.environment) << c.what;
  }
}

TEST(LegacySettings, WebServerValuesAndTheirDefaults) {
  OldSettings old;
  old.Long("tim!", -1, 36000);
  old.Long("cset", -101, 1020);
  VRefPtr<VPreferences> s = NewSettings();
  ConvertDatabaseSettings(old.Reader(), 16, 16, s.Get(), 0);
  EXPECT_EQ(s->GetLongPref("web/standalone_server/options/web_processes", "timeout_for_inactives", 0), 10);
  EXPECT_EQ(s->GetLongPref("web/remote/options/web_processes", "timeout_for_inactives", 0), 5);
  VString set;
  ASSERT_TRUE(s->GetStringPref("web/remote/options/text_conversion", "standard_set", set));
  EXPECT_EQ(set.ToUTF8(), "UTF-8");
  EXPECT_TRUE(s->GetBooleanPref("web/standalone_server/options/filters", "allow_qzsync_urls", false));
}

TEST(LegacySettings, OnlyWhatDiffersFromTheDefaultsIsStored) {
  VRefPtr<VPreferences> defaults = NewSettings();
  defaults->SetLongPref("database/cache", "percentage", 50);
  defaults->SetBooleanPref("interface/misc", "radio_buttons_grouped_by_name", false);
  VRefPtr<VPreferences> s = NewSettings(defaults.Get());
  OldSettings old;
  Bytes main(100, 0);
  old.resources[{MakeOsType('P', 'R', 'Q', 'Z'), 0}] = main;
  ConvertDatabaseSettings(old.Reader(), 12, 12, s.Get(), 0);
  // The values stored here, without the defaults: one equal to its default is not.
  VRefPtr<VPreferences> own = VRefPtr<VPreferences>::Adopt(new VPreferences(s->GetSettings(), nullptr));
  EXPECT_FALSE(own->HasPref("database/cache", "percentage"));
  EXPECT_TRUE(own->HasPref("database/cache", "size_maximum"));
  // Rows stored always are, even when equal.
  EXPECT_TRUE(own->HasPref("interface/misc", "radio_buttons_grouped_by_name"));
  EXPECT_TRUE(own->HasPref("database/misc", "unicode_mode"));
}

TEST(LegacySettings, TheSqlServersOptions) {
  OldSettings old;
  VRefPtr<VPreferences> s = NewSettings();
  ConvertLegacySettings(old.Reader(), *s);
  // Missing: a case-sensitive engine and a server that does not start by itself.
  EXPECT_TRUE(s->GetBooleanPref("sql/engine", "case_sensitive", false));
  EXPECT_FALSE(s->GetBooleanPref("sql/publication", "launch_at_startup", true));
  EXPECT_EQ(s->GetLongPref("sql/publication", "port_number", 0), 19812);
  old.resources[{MakeOsType('s', 'q', 'c', 's'), -1}] = {0};
  old.resources[{MakeOsType('s', 'q', 'p', 't'), -1}] = {0xC3, 0x50};
  old.Long("dusr", -1, 3);
  ConvertLegacySettings(old.Reader(), *s);
  EXPECT_FALSE(s->GetBooleanPref("sql/engine", "case_sensitive", true));
  EXPECT_EQ(s->GetLongPref("sql/publication", "port_number", 0), 50000);
  EXPECT_EQ(s->GetLongPref("interface/user", "default_user", 0), 3);
}

}  // namespace

namespace {

Bytes Pascal(const std::string& text, size_t capacity = 0) {
  Bytes b(std::max(capacity, text.size() + 1), 0);
  b[0] = uBYTE(text.size());
  std::copy(text.begin(), text.end(), b.begin() + 1);
  return b;
}

OsType Type(const char (&code)[5]) { return MakeOsType(code[0], code[1], code[2], code[3]); }

// Shortcuts, the publication, the address list, the web services and the comment template.
TEST(LegacySettings, ShortcutsPublicationAddressesAndServices) {
  OldSettings old;
  old.resources[{Type("KEYS"), -1}] = {0, 13, 0x09, 0x00, 0, 27, 0x10, 0x00, 0, 0, 0, 0};
  old.resources[{Type("PBNM"), -1}] = Pascal("QzServer");
  old.resources[{Type("SENM"), -1}] = Pascal("Shop server");
  Bytes addresses;
  for (const auto& [allow, address] : {std::pair<char, std::string>{'+', "10.0.0.1"}, {'-', "10.0.0.9"},
                                       {'-', ""}, {'-', "10.0.0.1"}}) {
    Bytes entry(34, 0);
    entry[0] = uBYTE(allow);
    entry[2] = uBYTE(address.size());
    std::copy(address.begin(), address.end(), entry.begin() + 3);
    addresses.insert(addresses.end(), entry.begin(), entry.end());
  }
  // A length past the entry reads only what the entry holds.
  addresses[3 * 34 + 2] = 200;
  old.resources[{Type("ALDN"), -1}] = addresses;
  old.resources[{Type("SOse"), -101}] = Pascal("Orders");
  old.resources[{Type("SOna"), -1}] = Pascal("");
  Bytes comment(12, 0);
  comment[11] = 3;
  comment.insert(comment.end(), {'a', 'b', 'c', 'x'});
  old.resources[{Type("IHHE"), -2}] = comment;

  VRefPtr<VPreferences> s = NewSettings();
  ConvertDatabaseSettings(old.Reader(), 16, 16, s.Get(), 0);
  EXPECT_EQ(s->GetLongPref("interface/shortcuts/add_subform", "key_code", 0), 13);
  EXPECT_TRUE(s->GetBooleanPref("interface/shortcuts/add_subform", "command", false));
  EXPECT_TRUE(s->GetBooleanPref("interface/shortcuts/add_subform", "alt", false));
  EXPECT_FALSE(s->GetBooleanPref("interface/shortcuts/add_subform", "shift", true));
  EXPECT_TRUE(s->GetBooleanPref("interface/shortcuts/accept_input_form", "ctrl", false));
  VString text;
  ASSERT_TRUE(s->GetStringPref("server/network/options", "publication_name", text));
  EXPECT_EQ(text.ToUTF8(), "Shop server");
  const VValueBag* table = s->GetSettings()->GetElementByPath(VString("server/ip_config/allow_deny_table"));
  ASSERT_TRUE(table);
  // 10.0.0.1 allowed, then denied: one entry, the last word kept; an empty text adds nothing.
  ASSERT_EQ(table->GetElementsCount(VString("allow_deny")), 2);
  VString address;
  bool allow = true;
  table->GetElement(VString("allow_deny"), 1)->GetString(VString("address"), address);
  table->GetElement(VString("allow_deny"), 1)->GetBool(VString("allow"), allow);
  EXPECT_EQ(address.ToUTF8(), "10.0.0.1");
  EXPECT_FALSE(allow);
  ASSERT_TRUE(s->GetStringPref("web/remote/webservices/server", "name", text));
  EXPECT_EQ(text.ToUTF8(), "Orders");
  EXPECT_FALSE(s->HasPref("web/standalone_server/webservices/server", "name_space"));
  ASSERT_TRUE(s->GetStringPref("general/auto_comment", "use_template", text));
  EXPECT_EQ(text.ToUTF8(), "YWJj");

  // A built-in name with no other to take gives none.
  old.resources.erase({Type("SENM"), -1});
  VRefPtr<VPreferences> unnamed = NewSettings();
  ConvertDatabaseSettings(old.Reader(), 16, 16, unnamed.Get(), 0);
  ASSERT_TRUE(unnamed->GetStringPref("server/network/options", "publication_name", text));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
