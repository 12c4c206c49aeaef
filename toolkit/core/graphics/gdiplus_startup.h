#pragma once

namespace Weft {

// Starts GDI+ the first time a drawing needs it; it then stays started for
// the process. False when it cannot start. UI thread only.
bool StartGdiPlus();

}  // namespace Weft
