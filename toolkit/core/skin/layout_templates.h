#pragma once

#include <memory>

#include "toolkit/core/skin/xml_markup.h"

namespace Weft {

// The parsed document of a skin file that is built again and again (each tile of a game
// grid builds the same four), parsed once for as long as the file reads the same: a skin
// folder or package changed underneath gets parsed again. Null when the file cannot be
// read or parsed. UI thread only.
std::shared_ptr<CXmlMarkup> FindLayoutTemplate(const wchar_t* file);

}  // namespace Weft
