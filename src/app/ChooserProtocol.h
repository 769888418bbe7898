#pragma once
// What goes between the window and its file dialogs' own process (the
// chooser): the dialog asked for, as the chooser's arguments, and what the
// chooser tells on its channel, a pipe given to it for that alone (its
// descriptor kProgramChannelFd): that its dialog is up, then its answer.
//
// What the chooser and its toolkit print goes elsewhere (its standard output
// and error), and may name files another user named on a shared folder:
// none of it reaches the channel, so the channel needs no token to tell the
// answer from them.
//
// On the channel each record ends with a NUL, which no path holds:
// "shown" once the dialog is up, then one answer, "chosen:<path>" or
// "cancelled".

#include <cstddef>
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
};

std::vector<std::string> ChooserArguments(const ChooserRequest& request);
std::optional<ChooserRequest> ParseChooserArguments(const std::vector<std::string>& args);

// The records the chooser writes; a path may hold any byte but NUL.
std::string ShownRecord();
std::string ChosenRecord(const std::string& path);
std::string CancelledRecord();

// The most the channel carries: a path is at most PATH_MAX bytes, so a
// chooser that says more than this is not one of ours (and gave no answer).
constexpr std::size_t kChooserChannelBytes = 65536;

struct ChooserAnswer {
  bool bShown = false;     // the dialog is up
  bool bAnswered = false;  // one whole answer, and nothing else but "shown" before it
  std::optional<std::string> chosen;
};
// What channel (all the chooser wrote there so far) tells.
ChooserAnswer ChooserAnswerIn(const std::string& channel);
