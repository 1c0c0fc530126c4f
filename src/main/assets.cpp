/*
 * Serves the embedded files from a table built on first use, whose entries point into the linked
 * blob without copying it. Only decompress produces new bytes, afresh on each call.
 */
#include "main/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <vector>

extern "C" const std::uint8_t mirel_assets_blob_start[];

namespace mirel {
namespace {

struct Row {
  const char* key;
  const char* type;
  std::size_t offset;
  std::size_t compressed;
  std::size_t size;
};

constexpr Row kRows[] = {
#include "asset_index.inc"
};

std::vector<Asset> build_table() {
  std::vector<Asset> table;
  table.reserve(std::size(kRows));
  for (const Row& r : kRows)
    table.push_back(Asset{r.key, r.type, {mirel_assets_blob_start + r.offset, r.compressed}, r.size});
  return table;
}

const std::vector<Asset>& table() {
  static const std::vector<Asset> t = build_table();
  return t;
}

}  // namespace

std::span<const Asset> all_assets() { return table(); }

Result<std::string> decompress(const Asset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the room available and comes out as the bytes produced.
  std::size_t written = out.size();
  auto rc = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &written,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  // A stream that decodes well but yields fewer bytes than the index states is refused too.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size)
    return fail("asset " + std::string(asset.key) + " is corrupt");
  return out;
}

}  // namespace mirel
