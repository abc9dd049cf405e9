/*
 * Expands EnglishStrings.def through the TONECAST_STRING macro into a constant id/text table, then
 * answers lookups by binary search over it.
 */
#include "app/config/BuiltinStrings.h"

#include <algorithm>
#include <array>

namespace tonecast::config {
namespace {

constexpr BuiltinString kTable[] = {
#define TONECAST_STRING(id, text) BuiltinString{id, text},
#include "app/config/EnglishStrings.def"
#undef TONECAST_STRING
};

// Requiring each id to be strictly greater than the one before it proves order and uniqueness in
// one pass; an empty or one-entry table passes.
constexpr bool IdsAscendingAndUnique() {
  for (std::size_t i = 1; i < std::size(kTable); ++i) {
    if (kTable[i - 1].id >= kTable[i].id) return false;
  }
  return true;
}
// Lookups search the table by halving, so its order is part of its correctness.
static_assert(IdsAscendingAndUnique(), "EnglishStrings.def: ids must ascend without repeats");

}  // namespace

std::span<const BuiltinString> BuiltinStringTable() { return kTable; }

std::string_view BuiltinText(uint32_t id) {
  // lower_bound gives the first entry whose id is not below the wanted one; when that is past the
  // end or holds another id, the id is absent and an empty view is returned.
  const auto* found = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                                       [](const BuiltinString& entry, uint32_t wanted) {
                                         return entry.id < wanted;
                                       });
  if (found == std::end(kTable) || found->id != id) return {};
  return found->text;
}

}  // namespace tonecast::config
