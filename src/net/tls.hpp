#pragma once
// The roots that TLS peers are verified against: the built-in bundle only,
// plus (test builds) one extra root for loopback servers.
#include <string>
#include <string_view>

namespace mirel {

std::string_view builtin_roots_pem();
// The PEM text to trust: the built-in roots and any extra test root.
std::string trusted_roots_pem();
#ifdef MIREL_TEST_BUILD
void add_test_root_pem(std::string pem);
#endif

}  // namespace mirel
