/*
 * Turns one text from the page into a BridgeMessage or one of two fixed error texts. The nonce is
 * settled before kind, name and arguments are looked at, so a sender without it gets the same
 * answer whatever else it wrote.
 */
#include "main/bridge_message.hpp"

namespace mirel {
namespace {

// Compares in time that does not depend on where the texts first differ.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Gathers the differences of all bytes instead of stopping at the first.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Null both for a missing key and for a value of another type. The pointer leads into object and
// must not outlive it.
const std::string* text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

Result<BridgeMessage> read(std::string_view text, std::string_view nonce) {
  JsonRead parsed = read_json(text);
  if (!parsed.value || !parsed.value->is_object()) return fail(std::string(kNotFromAppPage));
  Json& message = *parsed.value;
  const std::string* n = text_field(message, "n");
  // An empty nonce is refused outright, as it would otherwise equal an empty "n".
  if (!n || nonce.empty() || !same_secret(*n, nonce)) return fail(std::string(kNotFromAppPage));
  const std::string* k = text_field(message, "k");
  const std::string* c = text_field(message, "c");
  if (!k || !c) return fail(std::string(kInvalidMessage));
  BridgeMessage out;
  if (*k == "invoke") out.kind = BridgeKind::Invoke;
  else if (*k == "listen") out.kind = BridgeKind::Listen;
  else if (*k == "loaded") out.kind = BridgeKind::Loaded;
  else if (*k == "painted") out.kind = BridgeKind::Painted;
  else return fail(std::string(kInvalidMessage));
  out.command = *c;
  auto a = message.find("a");
  out.args = a == message.end() ? Json::object() : std::move(*a);
  return out;
}

}  // namespace

Result<BridgeMessage> read_bridge_message(std::string_view text, std::string_view nonce) noexcept {
  // An exception leaving a noexcept function would end the process.
  try {
    return read(text, nonce);
  } catch (...) {
    // Out of memory, most likely: refused like any other message we cannot read.
    return fail(std::string(kInvalidMessage));
  }
}

}  // namespace mirel
