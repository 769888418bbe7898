#pragma once
// POSIX access lists on test files, as setfacl gives them.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Gives path the access list text (in acl_from_text's form, as
// "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::---"), or with bDefault the default
// list that what is made in the folder path gets. 0, or the error
// (ENOTSUP: the file system keeps no access lists).
int SetAccessList(const std::filesystem::path& path, const std::string& text, bool bDefault = false);

// The access list of path, in the short form with numeric ids
// ("u::rw-,u:4242:r--,g::r--,m::r--,o::---"); "" when it cannot be read.
std::string AccessListText(const std::filesystem::path& path);

// Makes the file at path root's, readable by anyone and writable by root
// and, through its access list, by user: a file of root's that the user
// may write and nobody else may. 0, or the error (ENOTSUP: the file system
// keeps no access lists).
int GiveToRootWritableBy(const std::filesystem::path& path, uid_t user);

}  // namespace testsupport
