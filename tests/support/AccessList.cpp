/*
 * Converts between text and acl_t through libacl to set and read files' access lists, freeing what
 * libacl allocated before returning.
 */
#include "support/AccessList.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

int SetAccessList(const std::filesystem::path& path, const std::string& text, bool bDefault) {
  acl_t acl = ::acl_from_text(text.c_str());
  if (acl == nullptr) return EINVAL;
  // errno is read before acl_free, which could overwrite it.
  const int nResult = ::acl_set_file(path.c_str(), bDefault ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl) == 0 ? 0 : errno;
  ::acl_free(acl);
  return nResult;
}

std::string AccessListText(const std::filesystem::path& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return {};
  char* pszText = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
  std::string text = pszText != nullptr ? pszText : "";
  if (pszText != nullptr) ::acl_free(pszText);
  ::acl_free(acl);
  return text;
}

int GiveToRootWritableBy(const std::filesystem::path& path, uid_t user) {
  if (::chown(path.c_str(), 0, 0) != 0) return errno;
  // The mask m:: caps named users and the group: with m::r-- the user could not write, while
  // g::r-- still holds the group to reading.
  return SetAccessList(path, "u::rw-,u:" + std::to_string(user) + ":rw-,g::r--,m::rw-,o::r--");
}

}  // namespace testsupport
