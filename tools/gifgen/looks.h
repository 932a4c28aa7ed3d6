// The look of every image: one entry per image name with the drawing and
// colours of its role. Names and sizes come from the skin inventory.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace gifgen {

struct Job {
  std::string_view path;  // "IMG/TAB01.GIF"
  int width;
  int height;
  std::size_t locale;  // index into skin::inventory::kLocales (captions)
};

struct Drawn {
  Canvas canvas;
  Rgb matte;  // what partly covered edge pixels are blended over
};

// Throws std::out_of_range when the table has no look for the path.
Drawn draw(const Job& job);

// Every name the table knows, for checking it against the inventory.
std::vector<std::string_view> lookNames();

}  // namespace gifgen
