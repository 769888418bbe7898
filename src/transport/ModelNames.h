#pragma once
// Names of the device models: the display form the user reads, and the
// compact form used in file names (settings archive, backup firmware) and
// compared with the update server's lists. The names are the same in every
// UI language.
//
// Both forms must stay exactly as they are: files already on the user's disk
// and the server's lists are keyed by the compact form. Several codes share
// one pair of names (they then share one archive file and one line of the
// firmware index); a few share the display name and differ in the compact
// one.

#include <span>
#include <string>

// One row of the model-name table.
struct ModelNameRow {
  int nModel;
  const char* pszDisplay;
  const char* pszCompact;
};

// The display name of model code nModel when bFileForm is 0, its compact
// name for any other value; "" for a code the table does not hold (a code
// with bit 15 set, a device in firmware-management mode, is in no row).
// No state: safe from any thread.
std::string GetModelName(int nModel, int bFileForm);

// The whole table, in ascending order of the model codes.
std::span<const ModelNameRow> ModelNameTable();
