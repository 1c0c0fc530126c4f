// Reading outside JSON on any bytes: it never crashes, nesting past the limit
// is refused, and what is read is written back as the library writes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace {

std::size_t depth_of(const mirel::Json& v) {
  std::size_t deepest = 0;
  struct Item {
    const mirel::Json* node;
    std::size_t depth;
  };
  std::vector<Item> todo{{&v, v.is_structured() ? 1u : 0u}};
  while (!todo.empty()) {
    Item item = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, item.depth);
    if (item.node->is_structured())
      for (const auto& child : *item.node) todo.push_back({&child, item.depth + (child.is_structured() ? 1 : 0)});
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kLimit = 16;
  auto read = mirel::read_json(text, kLimit);
  if (!read.value) {
    if (read.error.empty()) std::abort();
    return 0;
  }
  if (depth_of(*read.value) > kLimit) std::abort();
  std::string written = mirel::write_json(*read.value);
  if (written != read.value->dump(-1, ' ', false, mirel::Json::error_handler_t::replace)) std::abort();
  auto again = mirel::read_json(written, kLimit);
  if (!again.value || *again.value != *read.value) std::abort();
  return 0;
}
