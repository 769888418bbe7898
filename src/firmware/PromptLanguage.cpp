/*
 * Turns language codes, names and numbers into prompt language ids by table lookup, with 0 for
 * whatever is not listed. PromptLanguageOfPackage takes the code from the end of a package's file
 * name and looks it up like any other code.
 */
#include "firmware/PromptLanguage.h"

namespace {

struct Named {
  const char* text;
  int nId;
};

constexpr Named kCodes[] = {
    {"fr", 1}, {"de", 2}, {"it", 3}, {"jp", 4}, {"kr", 5}, {"es", 6}, {"dc", 7}, {"rs", 8}, {"cn", 9}, {"fn", 10},
};

// Numbering A (index) to numbering B.
constexpr int kDeviceNumbers[] = {0, 1, 4, 3, 6, 5, 2, 7, 8, 9, 10};

constexpr Named kNames[] = {
    {"French", 1}, {"German", 4},  {"Italian", 3}, {"Japanese", 9}, {"Korean", 8},
    {"Spanish", 2}, {"Dutch", 5}, {"Russian", 6}, {"Chinese", 7},  {"Finnish", 10},
};

constexpr Named kMoreNames[] = {
    {"Czech", 11},  {"Danish", 1},    {"Norwegian", 2},  {"Swedish", 3}, {"Polish", 4},
    {"Turkish", 5}, {"Hungarian", 6}, {"Portuguese", 7}, {"Hebrew", 8},  {"Greek", 9},
};

// Compares exactly, case included: "fr" is found, "FR" gives 0. No entry may therefore have the id
// 0.
template <std::size_t N>
int Find(const Named (&table)[N], std::string_view text) {
  for (const Named& entry : table) {
    if (text == entry.text) return entry.nId;
  }
  return 0;
}

// Strips single characters, not the suffix as a whole. None of the codes in kCodes ends in one of
// these, so a tag survives the trimming.
bool IsTrimmed(char c) { return c == '.' || c == 'i' || c == 'm' || c == 'g'; }

}  // namespace

int GetPromptLanguageIdByCode(std::string_view code) { return Find(kCodes, code); }

int GetPromptLanguageId(int nLanguage) {
  if (nLanguage < 0 || nLanguage >= int(std::size(kDeviceNumbers))) return 0;
  return kDeviceNumbers[nLanguage];
}

int GetPromptLanguageIdByName(std::string_view name) { return Find(kNames, name); }

int GetPromptLanguageIdByNameEx(std::string_view name) {
  const int nId = Find(kNames, name);
  return nId != 0 ? nId : Find(kMoreNames, name);
}

int PromptLanguageOfPackage(const std::string& packagePath) {
  const std::size_t slash = packagePath.find_last_of('/');
  std::string name = slash == std::string::npos ? packagePath : packagePath.substr(slash + 1);
  while (!name.empty() && IsTrimmed(name.back())) name.pop_back();
  // The separator must be among the last three characters: "prompt-fr.img" is trimmed to
  // "prompt-fr", its tail is "-fr", and "fr" gives 1.
  const std::string tail = name.size() > 3 ? name.substr(name.size() - 3) : name;
  // A '-' in the tail decides the result even if its code is unknown; '_' is tried only when there
  // is none.
  for (char separator : {'-', '_'}) {
    if (tail.find(separator) != std::string::npos) {
      return GetPromptLanguageIdByCode(std::string_view(name).substr(name.find_last_of(separator) + 1));
    }
  }
  return 0;
}
