// The bridge's message reader on any text a page script could post: it never
// throws or crashes, and a message it takes carries the nonce, a known kind
// and a name, and holds what the text held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "main/bridge_message.hpp"

namespace {
constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = mirel::read_bridge_message(text, kNonce);
  if (!message) {
    if (message.error() != mirel::kNotFromAppPage && message.error() != mirel::kInvalidMessage)
      broken("a refusal with another text");
    return 0;
  }
  // Taken: the text was an object naming the nonce, a kind and a command as strings.
  auto read = mirel::read_json(text);
  if (!read.value || !read.value->is_object()) broken("took a message that is not an object");
  const mirel::Json& m = *read.value;
  auto n = m.find("n");
  auto c = m.find("c");
  if (n == m.end() || !n->is_string() || *n != kNonce) broken("took a message without the nonce");
  if (c == m.end() || !c->is_string() || *c != message->command) broken("the command name changed");
  auto a = m.find("a");
  if (a == m.end() ? message->args != mirel::Json::object() : message->args != *a) broken("the arguments changed");
  // A wrong nonce of the same shape is always refused.
  mirel::Json other = m;
  other["n"] = std::string(kNonce.size(), 'x');
  if (mirel::read_bridge_message(mirel::write_json(other), kNonce)) broken("took a message with another nonce");
  return 0;
}
