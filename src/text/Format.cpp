#include "text/Format.h"

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    char k = pattern[i + 1];
    if (k == '%') {
      out.push_back('%');
      ++i;
    } else if (k == 's' || k == 'd') {
      if (next != args.end()) {
        out.append(*next);
        ++next;
      }
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string IntText(long long value) { return std::to_string(value); }
