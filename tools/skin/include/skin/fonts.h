#pragma once

#include <string_view>

#include "skin/serve.h"

namespace skin::serve {

// The faces the preview maps onto the names the module's style sheets use
// (host/fonts.css), served under /_host/fonts/<file> from the fonts the
// machine has: Wine's Tahoma, IPA (P) Gothic and Nanum Gothic, the faces the
// gallery pictures with. `file` is the bare name after /_host/fonts/; a name
// not in the table, or a face the machine lacks, is a 404.
Response previewFont(std::string_view file);

}  // namespace skin::serve
