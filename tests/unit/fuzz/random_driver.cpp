// Without libFuzzer: feeds the target its seed inputs and then a bounded
// number of random mutations of them, the same inputs on every run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  // The empty string is a seed even when no directory is given, so seeds is never empty and the
  // remainder by seeds.size() below never divides by zero.
  std::vector<std::string> seeds{""};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("-", 0) == 0) continue;  // libFuzzer's options
    for (const auto& entry : std::filesystem::directory_iterator(arg)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      seeds.push_back(ss.str());
    }
  }
  // The standard fixes this engine's sequence for a given seed, and the draws below take plain
  // remainders instead of distributions, whose results differ between standard libraries.
  std::mt19937_64 rng(20261216);
  auto run = [](const std::string& s) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  for (const auto& s : seeds) run(s);
  const std::string alphabet = "[]{}\",:\\u0123456789abcdefABCDEF+/=-.eE tnrfl\x81\xff\xed\xa0";
  for (int round = 0; round < 20000; ++round) {
    std::string s = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, so an insertion can also append: "abc" gives 0 to 3. At
      // 3 there is no byte to erase or overwrite, hence the checks in cases 1 and 2.
      std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
      switch (rng() % 4) {
        case 0: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 1:
          if (at < s.size()) s.erase(at, 1 + rng() % 4);
          break;
        case 2:
          if (at < s.size()) s[at] = static_cast<char>(rng());
          break;
        // Repeats up to 15 bytes in front of themselves; at the end of the string the copy is
        // empty and nothing changes.
        default: s.insert(at, s.substr(at, rng() % 16)); break;
      }
    }
    run(s);
  }
  std::cout << "ran " << seeds.size() << " seeds and 20000 mutations\n";
  return 0;
}
