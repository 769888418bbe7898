#pragma once
// What goes between the window and its file dialogs' own process (the
// chooser): the dialog asked for, as the chooser's arguments, and the
// chooser's answer, one line of its output among what else it says.
//
// That output holds what Qt says as well, and Qt's warnings may name files
// of the folder shown, which another user may have named on a shared
// folder: so the answer counts only with the token the window gave this
// chooser, which nothing else the chooser says holds.

#include <optional>
#include <string>
#include <vector>

struct FileChoice {
  bool bSave = false;   // a save dialog (overwrite asked), else an open one (an existing file)
  std::string folder;   // where it opens; empty: the toolkit's choice
  std::string name;     // the name proposed (save)
  std::string filter;   // Qt's name filter: "<words> (<patterns>)"
};

struct ChooserRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const ChooserRect&) const = default;
};

struct ChooserRequest {
  FileChoice choice;
  int nLanguage = 0;                     // of Qt's texts
  unsigned long long nTransientFor = 0;  // the window's X11 id, 0: none
  ChooserRect over;                      // the window's frame, where the dialog is centred; empty: none
  long nOwner = 0;                       // the window's process: the chooser ends with it
  std::string token;                     // the answer's token (lower-case hexadecimal)
};

// A fresh token, unguessable ("" when the system gives no random bytes).
std::string NewChooserToken();

std::vector<std::string> ChooserArguments(const ChooserRequest& request);
std::optional<ChooserRequest> ParseChooserArguments(const std::vector<std::string>& args);

// The answer lines; a path may hold any byte but NUL.
std::string ChosenLine(const std::string& token, const std::string& path);
std::string CancelledLine(const std::string& token);

struct ChooserAnswer {
  bool bAnswered = false;  // one answer line with the token was seen
  std::optional<std::string> chosen;
};
// The answer in output: the one line that bears token (two are none).
ChooserAnswer ChooserAnswerIn(const std::string& output, const std::string& token);
