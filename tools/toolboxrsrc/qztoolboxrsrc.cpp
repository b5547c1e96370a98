// Writes the legacy toolbox's own resources (app/Resources/Toolbox.rsrc) from their readable
// source (Toolbox.json beside this file): a resource file in the resource-fork layout, every
// number big-endian as stored resources are.
//
//   qztoolboxrsrc SOURCE.json OUT.rsrc
//
// Each entry of "resources" has a four-character "type", an "id", maybe a "name", and its
// contents by kind: "strings" (a string list), "fileTypes" ([type, alternate code, extension,
// text flag] rows), "languageScripts" ([language, Mac script] rows), "languageNames"
// ([language, name] rows), "themeList" (theme ids), "theme" (title, picture, menu and
// [property, editor kind, template] rows), "kind" (name and property ids), "longs" (32-bit
// values), "commands" ([number, title] rows), "fields" ([width "L", "W" or "B", value] rows),
// "patterns" (8-byte patterns in hexadecimal), "text" (one string) or "icon" (a PNG file, its
// path from the source's folder, written as an 8-bit colour icon: white, then each other opaque
// colour in the colour table, pixels half transparent or more left out of the mask and white). Texts are written in the
// Mac character set.
#include <png.h>

#include <cstdio>
#include <map>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "resources/VLegacyResourceFile.h"
#include "tools/HelpAndVersion.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& out, int32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

void PutLong(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t FourCharCode(const std::string& text) {
  if (text.size() > 4) throw std::runtime_error("\"" + text + "\" is longer than four characters");
  std::string padded = text + std::string(4 - text.size(), ' ');
  return uint32_t(uint8_t(padded[0])) << 24 | uint32_t(uint8_t(padded[1])) << 16 | uint32_t(uint8_t(padded[2])) << 8 |
         uint8_t(padded[3]);
}

// An extension as the file type map keeps it: upper case, zero after its last character.
uint32_t ExtensionCode(const std::string& text) {
  if (text.size() > 4) throw std::runtime_error("extension \"" + text + "\" is longer than four characters");
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    char c = i < text.size() ? text[i] : 0;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    code = code << 8 | uint8_t(c);
  }
  return code;
}

void PutPString(Bytes& out, const std::string& utf8) {
  uint8_t pstring[256];
  VStringToMacString(nexa::VString(utf8.c_str()), pstring, 256);
  out.insert(out.end(), pstring, pstring + 1 + pstring[0]);
}

// A name in its 32 bytes: the length byte, at most 31 characters, zeros after them.
void PutName32(Bytes& out, const std::string& utf8) {
  Bytes name;
  PutPString(name, utf8);
  if (name[0] > 31) throw std::runtime_error("\"" + utf8 + "\" is longer than 31 characters");
  name.resize(32, 0);
  out.insert(out.end(), name.begin(), name.end());
}

// The PNG as a colour icon: at most 256 colours, at most 256 pixels a side, as the toolbox reads.
Bytes IconOf(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read the PNG " + path);
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256) {
    png_image_free(&image);
    throw std::runtime_error(path + " is not 1 to 256 pixels a side");
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) throw std::runtime_error("cannot read the PNG " + path);
  const int w = int(image.width), h = int(image.height);
  std::vector<oldbox::uBYTE> indexes(size_t(w) * size_t(h), 0);
  std::vector<bool> mask(indexes.size(), false);
  // Pixels out of the mask are white: the icon's colours are ANDed over the white its mask leaves.
  std::vector<std::vector<oldbox::uWORD>> table = {{0, 0xFFFF, 0xFFFF, 0xFFFF}};
  std::map<uint32_t, oldbox::uBYTE> seen = {{0xFFFFFF, 0}};
  for (size_t i = 0; i < indexes.size(); ++i) {
    const uint8_t* px = &rgba[i * 4];
    if (px[3] < 128) continue;
    mask[i] = true;
    const uint32_t rgb = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    auto found = seen.find(rgb);
    if (found == seen.end()) {
      if (table.size() == 256) throw std::runtime_error(path + " has more than 256 colours");
      found = seen.emplace(rgb, oldbox::uBYTE(table.size())).first;
      table.push_back({oldbox::uWORD(table.size()), oldbox::uWORD(px[0] * 257), oldbox::uWORD(px[1] * 257),
                       oldbox::uWORD(px[2] * 257)});
    }
    indexes[i] = found->second;
  }
  return oldbox::MakeColorIconData(w, h, indexes, mask, table);
}

Bytes ContentsOf(const nlohmann::json& entry, const std::string& folder) {
  Bytes out;
  if (entry.contains("strings")) {
    PutWord(out, int32_t(entry["strings"].size()));
    for (const auto& text : entry["strings"]) PutPString(out, text.get<std::string>());
  } else if (entry.contains("fileTypes")) {
    PutWord(out, int32_t(entry["fileTypes"].size()));
    for (const auto& row : entry["fileTypes"]) {
      PutLong(out, FourCharCode(row.at(0).get<std::string>()));
      PutLong(out, FourCharCode(row.at(1).get<std::string>()));
      PutLong(out, ExtensionCode(row.at(2).get<std::string>()));
      out.push_back(row.at(3).get<bool>() ? 0x80 : 0);
      out.push_back(0);
    }
  } else if (entry.contains("languageScripts")) {
    PutWord(out, int32_t(entry["languageScripts"].size()));
    for (const auto& row : entry["languageScripts"]) {
      PutLong(out, row.at(0).get<uint32_t>());
      PutWord(out, row.at(1).get<int32_t>());
      out.insert(out.end(), 16, 0);
    }
  } else if (entry.contains("languageNames")) {
    PutWord(out, int32_t(entry["languageNames"].size()));
    for (const auto& row : entry["languageNames"]) {
      PutLong(out, row.at(0).get<uint32_t>());
      Bytes name;
      PutPString(name, row.at(1).get<std::string>());
      if (name[0] >= 128) throw std::runtime_error("a language name of 128 characters or more");
      out.insert(out.end(), name.begin(), name.end());
    }
  } else if (entry.contains("themeList")) {
    PutWord(out, int32_t(entry["themeList"].size()));
    for (const auto& id : entry["themeList"]) PutWord(out, id.get<int32_t>());
  } else if (entry.contains("theme")) {
    const auto& theme = entry["theme"];
    PutName32(out, theme.at("title").get<std::string>());
    PutWord(out, theme.value("picture", 0));
    PutWord(out, theme.value("menu", 0));
    PutWord(out, int32_t(theme.at("properties").size()));
    for (const auto& row : theme["properties"]) {
      PutLong(out, row.at(0).get<uint32_t>());
      PutLong(out, FourCharCode(row.at(1).get<std::string>()));
      PutWord(out, row.size() > 2 ? row.at(2).get<int32_t>() : 0);
    }
  } else if (entry.contains("kind")) {
    const auto& kind = entry["kind"];
    PutName32(out, kind.at("name").get<std::string>());
    PutWord(out, int32_t(kind.at("properties").size()));
    for (const auto& id : kind["properties"]) PutLong(out, id.get<uint32_t>());
  } else if (entry.contains("longs")) {
    for (const auto& value : entry["longs"]) PutLong(out, uint32_t(value.get<int64_t>()));
  } else if (entry.contains("commands")) {
    PutWord(out, int32_t(entry["commands"].size()));
    for (const auto& row : entry["commands"]) {
      PutLong(out, uint32_t(row.at(0).get<int32_t>()));
      PutName32(out, row.at(1).get<std::string>());
    }
  } else if (entry.contains("fields")) {
    // [["L", value], ["W", value], ["B", value], ...]: 32-, 16- and 8-bit fields in order.
    for (const auto& field : entry["fields"]) {
      const std::string width = field.at(0).get<std::string>();
      if (width == "L")
        PutLong(out, uint32_t(field.at(1).get<int64_t>()));
      else if (width == "W")
        PutWord(out, field.at(1).get<int32_t>());
      else if (width == "B")
        out.push_back(uint8_t(field.at(1).get<int32_t>()));
      else
        throw std::runtime_error("a field of width \"" + width + "\"");
    }
  } else if (entry.contains("patterns")) {
    // 8-byte fill patterns, each as 16 hexadecimal digits.
    PutWord(out, int32_t(entry["patterns"].size()));
    for (const auto& text : entry["patterns"]) {
      const std::string hex = text.get<std::string>();
      if (hex.size() != 16) throw std::runtime_error("a pattern of other than 16 hexadecimal digits");
      for (size_t i = 0; i < 16; i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
  } else if (entry.contains("text")) {
    PutPString(out, entry["text"].get<std::string>());
  } else if (entry.contains("icon")) {
    out = IconOf(folder + entry["icon"].get<std::string>());
  } else {
    throw std::runtime_error("an entry without contents");
  }
  return out;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: qztoolboxrsrc SOURCE.json OUT.rsrc\n"
    "Writes the resources SOURCE.json lists into OUT.rsrc.\n"
    "       qztoolboxrsrc --help | --version\n"
    "Prints this help, or the version, and exits.\n";

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv, kUsage, "qztoolboxrsrc " QZ_VERSION_TEXT)) return 0;
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const nlohmann::json source = nlohmann::json::parse(in);
    const std::string given = argv[1];
    const std::string folder = given.find('/') == std::string::npos ? "" : given.substr(0, given.rfind('/') + 1);
    auto file = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    for (const auto& entry : source.at("resources")) {
      const uint32_t type = FourCharCode(entry.at("type").get<std::string>());
      const int id = entry.at("id").get<int>();
      if (id < -32768 || id > 32767) throw std::runtime_error("an id out of the 16-bit range");
      const Bytes data = ContentsOf(entry, folder);
      const nexa::VString name(entry.value("name", std::string()).c_str());
      if (file->AddResource(type, nexa::sWORD(id), name, data.data(), data.size()) != 0)
        throw std::runtime_error("resource " + entry.at("type").get<std::string>() + " " + std::to_string(id) + " refused");
    }
    const Bytes bytes = file->Flatten();
    // Written beside the target, then renamed over it: a failure leaves the old file.
    const std::string temporary = std::string(argv[2]) + ".new";
    {
      std::ofstream out(temporary, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot replace ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "qztoolboxrsrc: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
