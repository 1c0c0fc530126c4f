/*
 * Feeds texts to read_bridge_message together with the nonce it should expect, and checks either
 * the error text or the fields of the message that comes back. Refusals fall into two groups: a
 * text without the expected nonce gets one error, and a text that has it but lacks a usable kind
 * or command gets another. Accepted messages are compared by kind, command and arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/bridge_message.hpp"

namespace {

using mirel::BridgeKind;
using mirel::read_bridge_message;

constexpr const char* kNonce = "0123456789abcdef0123456789abcdef";

// The nonce opens the object, so rest is either empty or starts with a comma: the rest ,"k":"run"
// gives {"n":"0123...","k":"run"}.
std::string with_nonce(const std::string& rest) { return std::string(R"({"n":")") + kNonce + "\"" + rest + "}"; }

TEST(BridgeMessage, AnythingButTheBridgesOwnMessageIsRefusedWithATextAndNeverThrows) {
  const std::string not_ours(mirel::kNotFromAppPage);
  const std::string invalid(mirel::kInvalidMessage);
  // The nonce is judged before the other members: a final F in place of f, or 31 characters in
  // place of 32, gives not_ours although kind and command are fine.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"n":1})", not_ours},
      {R"({"n":null,"k":"invoke","c":"log_line"})", not_ours},
      {R"({"n":["0123456789abcdef0123456789abcdef"],"k":"invoke","c":"x"})", not_ours},
      {R"({"n":true})", not_ours},
      {R"({"n":{}})", not_ours},
      {R"({"k":"invoke","c":"log_line"})", not_ours},
      {R"({"n":"0123456789abcdef0123456789abcdeF","k":"invoke","c":"log_line"})", not_ours},
      {R"({"n":"0123456789abcdef0123456789abcde","k":"invoke","c":"log_line"})", not_ours},
      {R"({"n":"","k":"invoke","c":"log_line"})", not_ours},
      {"[1,2]", not_ours},
      {"true", not_ours},
      {"null", not_ours},
      {"\"text\"", not_ours},
      {"42", not_ours},
      {"{", not_ours},
      {"not json", not_ours},
      {"", not_ours},
      {std::string(6000, '[') + std::string(6000, ']'), not_ours},
      {with_nonce(""), invalid},
      {with_nonce(R"(,"k":null,"c":"log_line")"), invalid},
      {with_nonce(R"(,"k":["invoke"],"c":"log_line")"), invalid},
      {with_nonce(R"(,"k":true,"c":"log_line")"), invalid},
      {with_nonce(R"(,"k":"invoke")"), invalid},
      {with_nonce(R"(,"k":"invoke","c":null)"), invalid},
      {with_nonce(R"(,"k":"invoke","c":7)"), invalid},
      {with_nonce(R"(,"k":"invoke","c":{"x":1})"), invalid},
      {with_nonce(R"(,"k":"Invoke","c":"log_line")"), invalid},
      {with_nonce(R"(,"k":"run","c":"log_line")"), invalid},
  };
  for (const auto& [text, why] : cases) {
    auto message = read_bridge_message(text, kNonce);
    // This has to be an ASSERT because the next line reads error(). The cut to 80 characters keeps
    // the 12000 brackets of one case out of the failure output.
    ASSERT_FALSE(message) << text.substr(0, 80);
    EXPECT_EQ(message.error(), why) << text.substr(0, 80);
  }
}

TEST(BridgeMessage, TheBridgesMessagesAreReadWithTheirArguments) {
  auto invoke =
      read_bridge_message(with_nonce(R"(,"k":"invoke","c":"api_call","a":{"method":"GET","path":"/me"})"), kNonce);
  ASSERT_TRUE(invoke) << invoke.error();
  EXPECT_EQ(invoke->kind, BridgeKind::Invoke);
  EXPECT_EQ(invoke->command, "api_call");
  EXPECT_EQ(invoke->args, (mirel::Json{{"method", "GET"}, {"path", "/me"}}));

  // Arguments of another type reach the command, whose reading refuses them.
  auto odd = read_bridge_message(with_nonce(R"(,"k":"invoke","c":"log_line","a":[1])"), kNonce);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->args, mirel::Json::array({1}));

  auto listen = read_bridge_message(with_nonce(R"(,"k":"listen","c":"sync:message")"), kNonce);
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen->kind, BridgeKind::Listen);
  // A message without an "a" member gets an empty object as its arguments, not null.
  EXPECT_EQ(listen->args, mirel::Json::object());

  // Loaded and painted messages may carry an empty command.
  EXPECT_EQ(read_bridge_message(with_nonce(R"(,"k":"loaded","c":"","a":{"at":1})"), kNonce)->kind, BridgeKind::Loaded);
  EXPECT_EQ(read_bridge_message(with_nonce(R"(,"k":"painted","c":"","a":{})"), kNonce)->kind, BridgeKind::Painted);
  // Without a nonce of its own the shell takes nothing.
  EXPECT_FALSE(read_bridge_message(R"({"n":"","k":"invoke","c":"log_line"})", ""));
}

}  // namespace
