/*
 * Turns a text id into its name, from a table generated by the same ODM_TEXT_IDS list as the enum.
 */
#include "text/TextIds.h"

namespace {

constexpr const char* kTextIdNames[] = {
#define ODM_TEXT_ID_NAME(name) #name,
    ODM_TEXT_IDS(ODM_TEXT_ID_NAME)
#undef ODM_TEXT_ID_NAME
};
static_assert(sizeof(kTextIdNames) / sizeof(kTextIdNames[0]) == kTextIdCount);

}  // namespace

const char* TextIdName(TextId id) {
  const auto i = static_cast<std::size_t>(id);
  return i < kTextIdCount ? kTextIdNames[i] : "?";
}
