#pragma once
// The known name a mistyped one most likely stands for, for the build's messages.
#include <string>
#include <vector>

// Edits (insertions, deletions, substitutions, swaps of neighbours) from one text to the other,
// without regard to ASCII case.
size_t NameEditDistance(const std::string& a, const std::string& b);

// The candidate nearest the typed name when it is near enough to be a slip (one edit in a short
// name, up to a third of its letters in a longer one); empty when none is.
std::string NearestName(const std::string& typed, const std::vector<std::string>& candidates);

// " (the nearest is "NAME")" for the nearest candidate, or empty.
std::string NearestNameHint(const std::string& typed, const std::vector<std::string>& candidates);
