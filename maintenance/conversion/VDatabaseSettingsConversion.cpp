#include "maintenance/conversion/VDatabaseSettingsConversion.h"

#include <algorithm>
#include <cstring>

#include "design/deploy/ResourceFolderSettings.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResContainer.h"
#include "security/VSecurityLegacy.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

constexpr sLONG8 kMiB = 1048576;

struct Old {
  const VLegacyResourceReader& read;
  // The resource's first `size` bytes; false when missing or shorter.
  bool Get(const char* type, sLONG id, std::vector<uBYTE>& out, size_t size = 4) const {
    return read(MakeOsType(type[0], type[1], type[2], type[3]), id, out) && out.size() >= size;
  }
  bool Present(const char* type, sLONG id, sLONG* value, size_t size = 4) const {
    std::vector<uBYTE> bytes;
    if (!Get(type, id, bytes, size)) return false;
    sLONG v = 0;
    for (size_t i = 0; i < size; ++i) v = sLONG(uLONG(v) << 8 | bytes[i]);
    *value = v;
    return true;
  }
  sLONG Value(const char* type, sLONG id, sLONG otherwise) const {
    sLONG v = 0;
    return Present(type, id, &v) ? v : otherwise;
  }
  bool Set(const char* type, sLONG id, size_t size = 4) const {
    sLONG v = 0;
    return Present(type, id, &v, size) && v != 0;
  }
  bool SetOrMissing(const char* type, sLONG id, size_t size = 4) const {
    sLONG v = 0;
    return !Present(type, id, &v, size) || v != 0;
  }
  bool Clear(const char* type, sLONG id, size_t size = 4) const {
    sLONG v = 0;
    return Present(type, id, &v, size) && v == 0;
  }
  bool ClearOrMissing(const char* type, sLONG id, size_t size = 4) const {
    sLONG v = 0;
    return !Present(type, id, &v, size) || v == 0;
  }
};

// Stored only where it differs from the parent's value, unless always.
void StoreBool(VPreferences& s, const char* path, const char* key, bool value, bool always = false) {
  if (!always && s.GetParent() && s.GetParent()->HasPref(path, key) && s.GetParent()->GetBooleanPref(path, key, !value) == value)
    return;
  s.SetBooleanPref(path, key, value);
}
void StoreLong(VPreferences& s, const char* path, const char* key, sLONG value, bool always = false) {
  if (!always && s.GetParent() && s.GetParent()->HasPref(path, key) && s.GetParent()->GetLongPref(path, key, value + 1) == value)
    return;
  s.SetLongPref(path, key, value);
}
void StoreString(VPreferences& s, const char* path, const char* key, const VString& value) {
  VString current;
  if (s.GetParent() && s.GetParent()->GetStringPref(path, key, current) && current.EqualToStringRaw(value)) return;
  s.SetStringPref(path, key, value);
}

sLONG8 ToMiB(sLONG8 bytes) { return bytes >> 20; }

void ConvertCache(const Old& old, sLONG major, VPreferences& s, sLONG8 engineMinimum) {
  const char* cache = "database/cache";
  sLONG8 minimum = uLONG(old.Value("mem!", -3, 33554432));
  minimum = std::max(minimum, engineMinimum);
  sLONG8 maximum = uLONG(old.Value("mem!", -2, 104857600));
  maximum = std::max(maximum, minimum);
  StoreLong(s, cache, "size_maximum", sLONG(ToMiB(maximum)));
  StoreLong(s, cache, "size_minimum", sLONG(ToMiB(minimum)));
  const bool recent = major > 14;
  StoreLong(s, cache, "size_reserved", sLONG(ToMiB(recent ? uLONG(old.Value("mem!", -5, 134217728)) : 134217728)));
  StoreLong(s, cache, "size_fixed", sLONG(ToMiB(recent ? uLONG(old.Value("mem!", -7, 33554432)) : minimum)));
  StoreLong(s, cache, "percentage", recent ? old.Value("mem!", -6, 50) : 50);
  StoreBool(s, cache, "adaptative", recent ? old.SetOrMissing("mem!", -8) : true);
  StoreBool(s, cache, "keep_in_physical_memory", old.Set("LCKM", -1, 1));
}

struct Row {
  const char* type;
  sLONG id;
  size_t size;
  const char* path;
  const char* key;
  int rule;  // 0 set, 1 set-or-missing, 2 clear, 3 clear-or-missing
};

void ConvertRows(const Old& old, VPreferences& s, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const bool value = r.rule == 0   ? old.Set(r.type, r.id, r.size)
                       : r.rule == 1 ? old.SetOrMissing(r.type, r.id, r.size)
                       : r.rule == 2 ? old.Clear(r.type, r.id, r.size)
                                     : old.ClearOrMissing(r.type, r.id, r.size);
    StoreBool(s, r.path, r.key, value);
  }
}

void ConvertWebServer(const Old& old, sLONG minor, VPreferences& s, bool remote) {
  const std::string base = remote ? "web/remote/" : "web/standalone_server/";
  const sLONG shift = remote ? -100 : 0;  // -1 becomes -101
  auto path = [&](const char* tail) { return base + tail; };
  const std::string misc = path("misc"), processes = path("options/web_processes"), text = path("options/text_conversion"),
                    cache = path("options/cache"), passwords = path("options/web_passwords"), configuration = path("configuration"),
                    keepAlive = path("options/keep_alive"), filters = path("options/filters");
  StoreBool(s, misc.c_str(), "remove_slash", minor > 14 ? old.Set("wsla", -1) : old.SetOrMissing("wsla", -1));
  StoreBool(s, misc.c_str(), "use_new_context_ref_mode", old.SetOrMissing("cook", -1 + shift));
  StoreBool(s, misc.c_str(), "use_qzvar_comments", old.SetOrMissing("wvar", -1 + shift));
  StoreBool(s, misc.c_str(), "use_contextual_mode", old.Clear("wcgi", -1 + shift));
  StoreBool(s, misc.c_str(), "use_js_for_entry_control", old.Set("wjsc", -1 + shift));
  StoreLong(s, processes.c_str(), "timeout_for_inactives", old.Value("tim!", -1 + shift, 18000) / 3600);
  StoreLong(s, processes.c_str(), "pool_min", old.Value("wprs", -1 + shift, 0));
  StoreLong(s, processes.c_str(), "pool_max", old.Value("wprs", -2 + shift, 10));
  StoreLong(s, processes.c_str(), "max_concurrent", old.Value("wprs", -3 + shift, 100));
  const sLONG set = old.Value("cset", -1 + shift, 0);
  VString name("UTF-8");
  if (set >= 1 && set <= 1019 && VTextConverters::Get()) {
    VString known;
    if (VTextConverters::Get()->GetNameFromCharSet(CharSet(set), known) && !known.IsEmpty()) name = known;
  }
  StoreString(s, text.c_str(), "standard_set", name);
  StoreBool(s, text.c_str(), "send_extended", old.Set("xchr", -1 + shift));
  StoreBool(s, cache.c_str(), "use_qz_web_cache", old.Set("wpgo", -1 + shift));
  StoreLong(s, cache.c_str(), "cache_max_size", sLONG(uLONG(old.Value("wpgc", -1 + shift, 536870912)) / 1024));
  StoreBool(s, passwords.c_str(), "with_qz_passwords", old.Set("wpas", -1 + shift));
  StoreLong(s, passwords.c_str(), "kind", old.Value("wpas", -2 + shift, 0));
  StoreLong(s, passwords.c_str(), "generic_web_user", old.Value("wgen", -1 + shift, 1));
  StoreBool(s, configuration.c_str(), "allow_ssl", old.SetOrMissing("eSSL", -1 + shift));
  StoreLong(s, configuration.c_str(), "https_port_number", old.Value("sslP", -1 + shift, 443));
  if (remote) {
    StoreBool(s, configuration.c_str(), "publish_at_startup", old.Set("wasw", -101));
    StoreLong(s, configuration.c_str(), "port_number", old.Value("wcpt", -101, 80));
  }
  StoreBool(s, keepAlive.c_str(), "with_keep_alive", old.SetOrMissing("keAl", -1 + shift));
  StoreLong(s, keepAlive.c_str(), "requests_number", old.Value("keMR", -1 + shift, 100));
  StoreLong(s, keepAlive.c_str(), "timeout", old.Value("keTI", -1 + shift, 15));
  StoreBool(s, filters.c_str(), "allow_qzsync_urls", minor <= 18);
  // The address the server listens on, most significant byte first, as the network library keeps it.
  StoreLong(s, configuration.c_str(), "ip_address", old.Value("webl", -1 + shift, 0));
}

uBYTE At(const std::vector<uBYTE>& b, size_t at) { return at < b.size() ? b[at] : 0; }
// The flag byte at 2 lies inside the record's 16-bit word at 2 and is its low-order byte, as the
// record reads once turned into the machine's order: the second of the two stored bytes.
uBYTE FlagByte(const std::vector<uBYTE>& main) { return At(main, 3); }
sLONG Word(const std::vector<uBYTE>& b, size_t at) { return sWORD(uWORD(At(b, at) << 8 | At(b, at + 1))); }
sLONG Long(const std::vector<uBYTE>& b, size_t at) {
  return sLONG(uLONG(At(b, at)) << 24 | uLONG(At(b, at + 1)) << 16 | uLONG(At(b, at + 2)) << 8 | At(b, at + 3));
}

// The element of the list whose attribute equals the text, made when there is none.
VValueBag* ListElement(VValueBag* list, const char* element, const char* key, const VString& value) {
  for (VIndex i = 1; i <= list->GetElementsCount(VString(element)); ++i) {
    VValueBag* candidate = const_cast<VValueBag*>(list->GetElement(VString(element), i));
    VString held;
    if (candidate && candidate->GetString(VString(key), held) && held.EqualToStringRaw(value)) return candidate;
  }
  return list->AddElement(VString(element));
}


// The shortcuts of the input forms: a key code and a modifier word each.
void ConvertShortcuts(const Old& old, VPreferences& s) {
  std::vector<uBYTE> keys;
  if (!old.Get("KEYS", -1, keys, 12)) return;
  const char* names[3] = {"add_subform", "accept_input_form", "cancel_input_form"};
  for (int k = 0; k < 3; ++k) {
    const std::string path = std::string("interface/shortcuts/") + names[k];
    const uWORD modifiers = uWORD(Word(keys, size_t(4 * k + 2)));
    StoreLong(s, path.c_str(), "key_code", Word(keys, size_t(4 * k)));
    StoreBool(s, path.c_str(), "command", (modifiers & 0x0100) != 0);
    StoreBool(s, path.c_str(), "shift", (modifiers & 0x0200) != 0);
    StoreBool(s, path.c_str(), "alt", (modifiers & 0x0800) != 0);
    StoreBool(s, path.c_str(), "ctrl", (modifiers & 0x1000) != 0);
  }
}

// A length-prefixed text in the Mac character set, the length held to what the bytes have and
// to the first zero byte.
VString MacText(const std::vector<uBYTE>& b, size_t at, size_t capacity) {
  VString out;
  if (at >= b.size()) return out;
  size_t length = std::min<size_t>({b[at], capacity, b.size() - at - 1});
  length = size_t(std::find(b.begin() + long(at) + 1, b.begin() + long(at + 1 + length), 0) - (b.begin() + long(at) + 1));
  if (!MacStringToVString(reinterpret_cast<const char*>(b.data() + at + 1), sLONG(length), out)) out.Clear();
  return out;
}

// The names the server edition publishes under when nobody chose one.
bool IsBuiltInServerName(const VString& name) {
  return name.EqualToStringRaw(VString("Qz Server")) || name.EqualToStringRaw(VString("QzServer"));
}

void ConvertPublication(const Old& old, VPreferences& s) {
  std::vector<uBYTE> bytes;
  if (old.Get("PBNM", -1, bytes, 1) && bytes.size() <= 256) {
    VString name = MacText(bytes, 0, 255);
    if (IsBuiltInServerName(name)) {
      std::vector<uBYTE> server;
      name = old.Get("SENM", -1, server, 1) ? MacText(server, 0, 255) : VString();
      if (IsBuiltInServerName(name)) name.Clear();
    }
    StoreString(s, "server/network/options", "publication_name", name);
  }
  // Allowed and denied addresses: 34-byte entries, "+" for an allowed one, the text from byte 3.
  if (old.Get("ALDN", -1, bytes, 34) && bytes.size() % 34 == 0) {
    VValueBag* table = s.GetSettings()->GetElementByPath(VString("server/ip_config/allow_deny_table"), true);
    for (size_t at = 0; at + 34 <= bytes.size(); at += 34) {
      const VString address = MacText(bytes, at + 2, 31);
      if (address.IsEmpty()) continue;
      VValueBag* entry = ListElement(table, "allow_deny", "address", address);
      entry->SetString(VString("address"), address);
      entry->SetBool(VString("allow"), bytes[at] == '+');
    }
    s.SetChanged(true);
  }
}

// The web services of each web server: texts stored when not empty.
void ConvertWebServices(const Old& old, VPreferences& s, bool remote) {
  const std::string base = remote ? "web/remote/webservices/" : "web/standalone_server/webservices/";
  const sLONG id = remote ? -101 : -1;
  StoreBool(s, (base + "server").c_str(), "allow_requests", old.SetOrMissing("SOOK", id));
  const std::pair<const char*, std::pair<const char*, const char*>> texts[] = {
      {"SOse", {"server", "name"}}, {"SOna", {"server", "name_space"}}, {"SOpr", {"client", "wizard_method_prefix"}}};
  for (const auto& [type, where] : texts) {
    std::vector<uBYTE> bytes;
    if (!old.Get(type, id, bytes, 1) || bytes.size() > 256) continue;
    const VString text = MacText(bytes, 0, 255);
    if (!text.IsEmpty()) StoreString(s, (base + where.first).c_str(), where.second, text);
  }
}

// The comment template: a byte count at 8 and the text from 12, kept as Base64.
void ConvertCommentTemplate(const Old& old, VPreferences& s) {
  std::vector<uBYTE> bytes;
  if (!old.Get("IHHE", -2, bytes, 12)) return;
  const sLONG count = Long(bytes, 8);
  if (count <= 0 || size_t(count) > bytes.size() - 12) return;
  VString encoded;
  encoded.EncodeBase64(bytes.data() + 12, VSize(count));
  StoreString(s, "general/auto_comment", "use_template", encoded);
}

}  // namespace

VString FlushDelayText(sLONG ticks) {
  const sLONG8 milliseconds = sLONG8(ticks) * 100 / 6;
  VString text;
  if (milliseconds % 60000 == 0) {
    text.AppendLong8(milliseconds / 60000);
  } else {
    text.AppendLong8(milliseconds / 1000).AppendCString("s");
  }
  return text;
}

void ConvertMainRecordSettings(sLONG major, VPreferences& s, const std::vector<uBYTE>& main) {
  if (major < 10 || major > 17) return;
  const bool late = major >= 16;
  StoreString(s, "database/cache", "flush_buffer_delay", FlushDelayText(Long(main, 44)));
  StoreBool(s, "interface/user", "can_change_password", late ? At(main, 70) != 0 : (FlagByte(main) & 0x02) != 0);
  StoreBool(s, "interface/user", "display_list", late ? At(main, 72) == 0 : At(main, 7) == 0);
  StoreBool(s, "interface/user", "sort_list", late ? At(main, 62) != 0 : At(main, 70) != 0);
  StoreBool(s, "database/misc", "reload_form_during_print_selection", late ? At(main, 68) == 0 : (FlagByte(main) & 0x08) == 0);
  if (late || major == 15) {
    StoreBool(s, "interface/misc", "radio_buttons_grouped_by_name", late ? At(main, 69) == 0 : (FlagByte(main) & 0x04) == 0);
    StoreBool(s, "interface/misc", "fields_enterable_in_dialogs", late ? At(main, 73) != 0 : At(main, 8) != 0);
  } else {
    StoreBool(s, "interface/misc", "radio_buttons_grouped_by_name", false, true);
    StoreBool(s, "interface/misc", "fields_enterable_in_dialogs", false, true);
  }
  StoreLong(s, "general", "startup_environnement", late ? (Word(main, 12) == 1 ? 1 : 0) : (Word(main, 2) < -16384 ? 1 : 0));
  if (late) {
    StoreBool(s, "interface/misc", "prevent_drop_not_coming_from_qz", At(main, 75) != 0);
    StoreBool(s, "database/misc", "period_and_commas_in_numerics", At(main, 84) != 0);
    StoreBool(s, "database/misc", "allow_nested_transactions", At(main, 81) != 0);
    StoreBool(s, "database/misc", "unicode_mode", At(main, 82) != 0);
    StoreBool(s, "server/misc", "query_by_formula_on_server", (At(main, 87) & 1) != 0);
    StoreBool(s, "server/misc", "order_by_formula_on_server", (At(main, 87) & 2) != 0);
    StoreBool(s, "server/misc", "query_by_formula_uses_joins", (At(main, 87) & 4) != 0);
  }
  StoreBool(s, "web/standalone_server/configuration", "publish_at_startup", late ? At(main, 76) != 0 : At(main, 71) != 0);
  StoreLong(s, "web/standalone_server/configuration", "port_number", late ? Word(main, 60) : Word(main, 68));
}

void ConvertLegacySettings(const VLegacyResourceReader& reader, VPreferences& s) {
  const Old old{reader};
  sLONG v = 0;
  StoreBool(s, "sql/publication", "launch_at_startup", old.Set("sqon", -1, 1));
  StoreLong(s, "sql/publication", "port_number", old.Present("sqpt", -1, &v, 2) ? sLONG(uWORD(v)) : 19812);
  StoreLong(s, "sql/publication", "ip_address", old.Value("sqip", -1, -1));
  StoreBool(s, "sql/publication", "enable_ssl", old.Set("sqss", -1, 1));
  StoreBool(s, "sql/engine", "auto_commit_transactions", old.Set("sqac", -1, 1));
  StoreBool(s, "sql/engine", "case_sensitive", old.SetOrMissing("sqcs", -1, 1));
  StoreLong(s, "interface/user", "default_user", old.Value("dusr", -1, 0));
}

bool ConvertDatabaseSettings(const VLegacyResourceReader& reader, sLONG major, sLONG minor, VPreferences* settings,
                             sLONG8 engineMinimumCache, CPseudoResContainer* newStore) {
  if (!settings || !reader) return true;
  VPreferences& s = *settings;
  const Old old{reader};
  std::vector<uBYTE> main;
  if (old.Get("PRQZ", 0, main, 2)) ConvertMainRecordSettings(major, s, main);
  if (major < 18) ConvertCache(old, major, s, engineMinimumCache);
  if (major <= 18) {
    ConvertRows(old, s,
                {{"RWDB", -1, 4, "database/data_storage", "allow_data_read_only", 0},
                 {"RWDB", -2, 4, "interface/developper", "allow_read_only_structure", 0},
                 {"TBa2", -128, 4, "interface/developper", "display_toolbar", 1},
                 {"TBar", -128, 4, "interface/user", "display_toolbar", 0},
                 {"PRPG", -1, 1, "interface/user", "print_progress", 3},
                 {"SHCW", -1, 1, "interface/user", "splash_screen", 1},
                 {"WFSH", -1, 1, "interface/user", "flush_window", 1},
                 {"creg", -1, 4, "server/network/client_server", "auto_register_clients", 0},
                 {"eSSL", -2, 4, "server/network/client_server", "use_encryption", 0},
                 {"PUBL", -1, 4, "server/network/options", "publish_at_startup", 1}});
    StoreBool(s, "interface/user", "formula_editor_with_full_lists", minor > 14 ? old.Set("FEc3", -1) : true);
    StoreBool(s, "interface/developper", "disable_formula_editor_filtering", minor > 14 ? old.Set("FEsu", -1) : false);
    ConvertShortcuts(old, s);
    StoreLong(s, kResourceFolderUpdatePath, kResourceFolderUpdateName, old.Value("RFUP", -1, 0));
    StoreLong(s, "server/network/options", "publication_port", old.Value("SEpo", -1, 19813));
    ConvertPublication(old, s);
    ConvertWebServer(old, minor, s, false);
    if (newStore) ConvertWebHostSettings(*newStore, false, s);
    ConvertWebServer(old, minor, s, true);
    if (newStore) ConvertWebHostSettings(*newStore, true, s);
    ConvertWebServices(old, s, false);
    ConvertWebServices(old, s, true);
    StoreBool(s, "general/auto_comment", "activated", old.Set("TRHE", -1));
    ConvertCommentTemplate(old, s);
  }
  ConvertLegacySettings(reader, s);
  if (major >= 10 && major <= 15) {
    StoreBool(s, "interface/misc", "prevent_drop_not_coming_from_qz", true);
    StoreBool(s, "database/misc", "period_and_commas_in_numerics", false);
    for (const char* key : {"allow_nested_transactions", "unicode_mode"}) StoreBool(s, "database/misc", key, false, true);
    for (const char* key : {"query_by_formula_on_server", "order_by_formula_on_server", "query_by_formula_uses_joins"})
      StoreBool(s, "server/misc", key, false, true);
    s.SetChanged(true);
  }
  return true;
}

void ConvertWebHostSettings(CPseudoResContainer& store, bool remote, VPreferences& s) {
  std::vector<uBYTE> bytes;
  if (store.GetResource(MakeOsType('v', 'h', 'o', 's'), remote ? 101 : 1, bytes) != 0 || bytes.empty()) return;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VConstPtrStream stream(bytes.data(), bytes.size());
  if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK) return;
  for (VIndex i = 1; i <= bag->GetElementsCount(VString("WebVirtualHost")); ++i) {
    const VValueBag* host = bag->GetElement(VString("WebVirtualHost"), i);
    VString display, folder, page;
    if (!host || !host->GetString(VString("DisplayName"), display) || !display.EqualToStringRaw(VString("Default"))) continue;
    host->GetString(VString("WebFolder"), folder);
    host->GetString(VString("IndexFile"), page);
    if (folder.EqualToStringRaw(VString("WebFolder")) && page.EqualToStringRaw(VString("index.html"))) return;
    std::string root = folder.ToUTF8();
    if (!root.empty() && root.find('\\') == std::string::npos) {
      root = "./" + root;
      if (root.back() != '/') root += '/';
    }
    const std::string path = std::string(remote ? "web/remote" : "web/standalone_server") + "/configuration/hosts";
    VValueBag* entry = ListElement(s.GetSettings()->GetElementByPath(VString(path.c_str()), true), "host", "id", VString("0"));
    entry->SetString(VString("id"), VString("0"));
    entry->SetString(VString("name"), VString("Default"));
    entry->SetString(VString("html_root"), VString(root.c_str()));
    entry->SetString(VString("home_page"), page);
    s.SetChanged(true);
    return;
  }
}

bool ConvertLegacyGroupSettings(const VLegacyResourceReader& reader, const std::map<sLONG, sLONG>& schemaAccess,
                                CPseudoResContainer& storage, VPreferences& s) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(&storage));
  if (security->LoadAll() != 0) return false;
  const sLONG groups = security->GetGroupCount(0);
  constexpr sLONG kDefaultSchema = 1;
  for (const auto& [id, number] : schemaAccess) {
    if (id < 3002 || id > 3004) continue;
    sLONG group = number;
    ConvertLegacyGroupID(group, groups);
    security->SetSchemaGranterGroup(id - 3001, kDefaultSchema, group);
  }
  security->SaveModifiedParts();
  const Old old{reader};
  std::vector<uBYTE> main;
  if (old.Get("PRQZ", 0, main, 52)) {
    sLONG group = Long(main, 48);
    ConvertLegacyGroupID(group, groups);
    StoreLong(s, "interface/developper", "design_acces", group);
  }
  return true;
}

sWORD NormaliseCacheResources(CPseudoResContainer& store) {
  const OsType type = MakeOsType('m', 'e', 'm', '!');
  auto read = [&](sLONG id, sLONG8 otherwise) {
    std::vector<uBYTE> bytes;
    if (store.GetResource(type, id, bytes) != 0 || bytes.size() < 4) return otherwise;
    uLONG v = 0;
    std::memcpy(&v, bytes.data(), 4);
    return sLONG8(v);
  };
  const sLONG8 maximum = std::clamp<sLONG8>(read(-2, 104857600), 33554432, 2500000000LL);
  const sLONG8 minimum = std::clamp<sLONG8>(read(-3, 33554432), 33554432, 1073741824);
  sWORD err = 0;
  for (const auto& [id, value] : {std::pair<sLONG, sLONG8>{-8, 1}, {-5, 134217728}, {-6, 50}, {-2, maximum}, {-3, minimum}}) {
    const uLONG v = uLONG(value);
    const sWORD written = store.WriteResource(type, id, &v, 4);
    if (err == 0) err = written;
  }
  return err;
}
