#pragma once
#include <filesystem>

#include "platform/fundus/VFilePath.h"

inline nexa::VFilePath PathOf(const std::filesystem::path& p) {
  return nexa::VFilePath(nexa::VString(std::string_view(p.string())));
}
