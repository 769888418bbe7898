#pragma once
// Model lists of the rule tables: model codes written as in the tables,
// "0x4D10 0x4D20 ...", separated by spaces.

#include <algorithm>
#include <string_view>
#include <vector>

namespace device_rules {

// Calls fn(code) for every model code of list, in order. A token that is not
// a hexadecimal code is passed as -1.
template <typename Fn>
constexpr void ForEachModel(std::string_view list, Fn&& fn) {
  while (!list.empty()) {
    while (!list.empty() && list.front() == ' ') list.remove_prefix(1);
    if (list.empty()) break;
    std::string_view token = list.substr(0, list.find(' '));
    list.remove_prefix(token.size());
    int code = -1;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      code = 0;
      for (char c : token.substr(2)) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0 || code > 0xFFFF) { code = -1; break; }
        code = code * 16 + digit;
      }
      if (code > 0xFFFF) code = -1;
    }
    fn(code);
  }
}

// True when model is one of the codes of list.
constexpr bool ListHasModel(std::string_view list, int model) {
  bool found = false;
  ForEachModel(list, [&](int code) { found = found || code == model; });
  return found;
}

// For checking a rule table at compile time: true when every token of the
// lists that listOf(row) gives is a model code and no code appears twice.
template <typename Rows, typename ListOf>
constexpr bool ListedOnce(const Rows& rows, ListOf listOf) {
  std::vector<int> codes;
  for (const auto& row : rows) ForEachModel(listOf(row), [&](int code) { codes.push_back(code); });
  std::sort(codes.begin(), codes.end());
  return (codes.empty() || codes.front() >= 0) &&
         std::adjacent_find(codes.begin(), codes.end()) == codes.end();
}

}  // namespace device_rules
