#pragma once
// The CUPS side of the printing interface (libcups, when the build has it): the server's
// destinations and one job per document, sent as PDF.
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"

namespace vuzorere {

// The destinations of the server; none when no server answers (or without libcups).
std::vector<nexa::VString> PrCupsDestinations();
// Sends the PDF bytes as one job titled after the document; false when the server refuses.
bool PrCupsSendDocument(const nexa::VString& destination, const nexa::VString& title, const std::vector<uint8_t>& pdf);

}  // namespace vuzorere
