// The module reader and every verify rule on arbitrary bytes.
//
// Reading may refuse the bytes (FormatError, InputError); once a module is
// read, listing it, looking its names up, setting its size beside the
// format's least and running every rule must not throw: rules report what is
// wrong, they do not fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "skin/io.h"
#include "skin/resources.h"
#include "skin/sizes.h"
#include "skin/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<skin::Module> module;
  try {
    module.emplace(skin::Bytes(data, data + size));
  } catch (const skin::FormatError&) {
    return 0;
  } catch (const skin::InputError&) {
    return 0;
  }

  std::size_t total = 0;
  for (const auto& r : module->resources()) {
    std::string name = r.name->str();
    total += r.type->str().size() + name.size() + r.lang->id.str().size();
    // Every resource's bytes lie inside the module: touch both ends.
    auto bytes = r.bytes();
    if (!bytes.empty()) total += bytes.front() + bytes.back();
    if (r.name->named && !r.type->named) (void)module->find(name, r.type->id);
  }
  (void)module->findId(1, skin::kRtVersion);
  total += skin::sizeBudget(*module).minimumTotal;

  // Every finding read as it is reported, none kept: a small module lacks
  // most of the inventory, and keeping its findings would cost more than
  // the rules that make them.
  skin::verify(*module, {},
               [&](std::string_view rule, std::string_view resource, std::string_view message) {
                 total += rule.size() + resource.size() + message.size();
               });
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
