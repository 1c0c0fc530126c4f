/*
 * Converts between raw bytes and their text forms, Base64 and hex, and checks or repairs UTF-8.
 * The Base64 decoder runs every group but the last through a loop that takes no padding, then
 * treats the final group apart, where padding, length and leftover bits are judged. Both UTF-8
 * functions step through the input by the signed length utf8_sequence() returns. Nothing here
 * keeps state between calls.
 */
#include "core/codec.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace mirel {
namespace {

constexpr std::uint8_t kInvalid = 0xff;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its 6-bit value, 'A' to 0 and '/' to 63; the rest, '=' among them, stay
// kInvalid, so padding before the last group is refused like any foreign byte.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr auto kDecode = make_decode_table();

Error invalid_symbol(std::size_t offset, unsigned char byte) {
  return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

// Length of the well-formed UTF-8 sequence at `i`, or the length of the
// maximal invalid subpart (negated) when it is not well formed.
int utf8_sequence(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  int need;
  // The narrowed range of the second byte shuts out overlong forms (after e0 and f0), surrogates
  // (after ed) and values above U+10FFFF (after f4).
  unsigned char lo = 0x80, hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) need = 1;
  else if (c >= 0xe0 && c <= 0xef) {
    need = 2;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    need = 3;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return -1;
  }
  // k counts the bytes accepted so far: e2 82 at the end of the input gives -2, one replacement
  // for both, while e0 80 gives -1 and the 80 is judged on its own.
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    unsigned char n = b(i + k);
    if (k == 1 ? (n < lo || n > hi) : (n < 0x80 || n > 0xbf)) return -k;
  }
  return need + 1;
}

}  // namespace

Result<std::string> base64_decode(std::string_view in) {
  const std::size_t n = in.size();
  const std::size_t rem = n % 4;
  // A stray trailing byte (usually a line feed) is the more useful report.
  if (rem == 1) {
    unsigned char last = static_cast<unsigned char>(in[n - 1]);
    if (last != '=' && kDecode[last] == kInvalid) return invalid_symbol(n - 1, last);
  }
  // The last group may hold padding: every group before it must be four symbols.
  const std::size_t body = rem == 0 ? (n >= 4 ? n - 4 : 0) : n - rem;
  std::string out;
  out.reserve(n / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + k]);
      if (kDecode[c] == kInvalid) return invalid_symbol(i + k, c);
      v = v << 6 | kDecode[c];
    }
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8 & 0xff));
    out.push_back(static_cast<char>(v & 0xff));
  }

  std::size_t symbols = 0, pads = 0, first_pad = 0;
  std::uint8_t morsels[4] = {0, 0, 0, 0};
  unsigned char last_symbol = 0;
  for (std::size_t i = body; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    std::size_t place = i - body;
    if (c == '=') {
      // It takes two symbols to make a byte, so a pad in either of the first two places is a
      // fault.
      if (place < 2) return invalid_symbol(i, c);
      if (pads == 0) first_pad = i;
      ++pads;
      continue;
    }
    // A symbol after a pad puts the blame on the first pad: "QQ=A" reports offset 2.
    if (pads > 0) return invalid_symbol(first_pad, '=');
    if (kDecode[c] == kInvalid) return invalid_symbol(i, c);
    last_symbol = c;
    morsels[symbols++] = kDecode[c];
  }
  // Empty input passes and decodes to nothing; a single symbol in the last group, as in "QUJDR",
  // reports length 5.
  if (n > 0 && symbols < 2) return fail("Invalid input length: " + std::to_string(body + symbols));
  // Padding is required: "QQ" counts 2 and fails, "QQ==" counts 4.
  if ((symbols + pads) % 4 != 0) return fail("Invalid padding");

  const std::size_t bytes = symbols * 6 / 8;
  // The symbols sit at the top of the word, so the first byte is bits 31 to 24. "QQ==" gives one
  // byte, 65; "QR==" would give the same byte but sets a bit under the mask, and is refused so
  // that each byte string has one encoding.
  std::uint32_t v = std::uint32_t{morsels[0]} << 26 | std::uint32_t{morsels[1]} << 20 |
                    std::uint32_t{morsels[2]} << 14 | std::uint32_t{morsels[3]} << 8;
  // Bits beyond the decoded bytes make the encoding non-canonical.
  std::uint32_t mask = bytes >= 4 ? 0 : ~std::uint32_t{0} >> (bytes * 8);
  if (symbols > 0 && (v & mask) != 0) {
    return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                std::to_string(body + symbols - 1) + ".");
  }
  for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>(v >> (24 - 8 * k) & 0xff));
  return out;
}

std::string base64_encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return std::uint32_t{static_cast<unsigned char>(in[k])}; };
  for (; i + 3 <= in.size(); i += 3) {
    std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (std::size_t left = in.size() - i; left > 0) {
    // Missing bytes count as zero bits, which the decoder's check on leftover bits relies on: "M"
    // becomes "TQ==".
    std::uint32_t v = at(i) << 16 | (left == 2 ? at(i + 1) << 8 : 0);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(left == 2 ? kAlphabet[v >> 6 & 63] : '=');
    out.push_back('=');
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    int len = utf8_sequence(s, i);
    if (len < 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    int len = utf8_sequence(s, i);
    if (len > 0) {
      out.append(s.substr(i, static_cast<std::size_t>(len)));
      i += static_cast<std::size_t>(len);
    } else {
      out += "\xef\xbf\xbd";
      i += static_cast<std::size_t>(-len);
    }
  }
  return out;
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // Unsigned, or bytes from 0x80 up could index before the table.
    auto b = static_cast<unsigned char>(ch);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (bytes > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("the system's random source failed");
  std::string out = hex_encode(raw);
  // A plain overwrite of a buffer about to die may be optimised away; this one is not.
  OPENSSL_cleanse(raw.data(), raw.size());
  return out;
}

}  // namespace mirel
