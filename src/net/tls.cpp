/*
 * Gives out the PEM text of the certificate roots linked into the program, to which test builds
 * append one stored extra root.
 */
#include "net/tls.hpp"

#include <mutex>

extern "C" const char mirel_ca_roots_start[];
extern "C" const char mirel_ca_roots_end[];

namespace mirel {
namespace {
#ifdef MIREL_TEST_BUILD
std::mutex g_extra_mutex;
std::string g_extra;
#endif
}  // namespace

std::string_view builtin_roots_pem() {
  // The length is the distance between the two symbols, so the bundle needs no terminating zero.
  return {mirel_ca_roots_start, static_cast<std::size_t>(mirel_ca_roots_end - mirel_ca_roots_start)};
}

std::string trusted_roots_pem() {
  std::string pem(builtin_roots_pem());
#ifdef MIREL_TEST_BUILD
  std::lock_guard<std::mutex> l(g_extra_mutex);
  if (!g_extra.empty()) {
    pem += '\n';
    pem += g_extra;
  }
#endif
  return pem;
}

#ifdef MIREL_TEST_BUILD
void add_test_root_pem(std::string pem) {
  std::lock_guard<std::mutex> l(g_extra_mutex);
  // Replaces any earlier extra root.
  g_extra = std::move(pem);
}
#endif

}  // namespace mirel
