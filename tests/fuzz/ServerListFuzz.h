#pragma once
// What the fuzz targets of the server's firmware lists (the index and the
// backup list) share: the query from the input's first bytes, and the rule
// for what a list may offer the page.

#include <iterator>

#include "firmware/FirmwareIndex.h"
#include "fuzz/FuzzInput.h"
#include "text/TextUtil.h"

namespace fuzz {

inline FirmwareIndexQuery ServerListQuery(Input& in) {
  static const char* const kModels[] = {"Quessa", "Korvan", "QVL_KorvanT", "", "Quessa v2"};
  FirmwareIndexQuery query;
  query.modelName = kModels[in.Pick(std::size(kModels))];
  const std::uint8_t flags = in.Byte();
  query.bFourNumberVersion = (flags & 1) != 0;
  query.firmwareLanguage = (flags & 2) != 0 ? "French" : "English";
  if ((flags & 4) != 0) query.applyLanguage = "German";
  return query;
}

// Whatever the server sends, the page is offered only plain file names and
// a selection inside the variants it lists.
inline void CheckServerListOffer(const FirmwareIndexResult& result) {
  Require(result.nSelected >= -1 && result.nSelected < static_cast<int>(result.variants.size()),
          "the selection lies outside the variants");
  Require(result.serverFile.empty() || IsSafeServerFileName(result.serverFile),
          "a file name that is no plain name is offered");
  for (const FirmwareIndexVariant& v : result.variants) Require(IsSafeServerFileName(v.file), "a variant names no plain file");
}

}  // namespace fuzz
