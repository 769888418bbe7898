// What the file dialogs' own process tells on its channel, and the
// arguments it takes: an answer is taken only whole and alone, and what the
// arguments give back is what they were made of.
#include "app/ChooserProtocol.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  if (in.Byte() % 2 == 0) {
    const std::string channel(in.Rest());
    const ChooserAnswer answer = ChooserAnswerIn(channel);
    if (answer.chosen) {
      fuzz::Require(answer.bAnswered, "a choice without an answer");
      fuzz::Require(!answer.chosen->empty() && answer.chosen->find('\0') == std::string::npos,
                    "an empty path, or one with a NUL, taken");
    }
    if (answer.bAnswered) {
      // Nothing but the dialog's being up and the answer itself.
      const std::string told = answer.chosen ? ChosenRecord(*answer.chosen) : CancelledRecord();
      fuzz::Require(channel == told || channel == ShownRecord() + told, "an answer taken from more than one");
    }
    fuzz::Require(answer.bShown == (channel.compare(0, ShownRecord().size(), ShownRecord()) == 0),
                  "the dialog said up without being told first");
    return 0;
  }
  // Arguments split at NUL bytes.
  std::vector<std::string> args;
  std::string arg;
  for (const char c : in.Rest()) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  const std::optional<ChooserRequest> request = ParseChooserArguments(args);
  if (request) {
    const std::optional<ChooserRequest> again = ParseChooserArguments(ChooserArguments(*request));
    fuzz::Require(again.has_value(), "the arguments of a request taken are refused");
    const ChooserRequest& a = *request;
    const ChooserRequest& b = *again;
    fuzz::Require(a.choice.bSave == b.choice.bSave && a.choice.folder == b.choice.folder &&
                      a.choice.name == b.choice.name && a.choice.filter == b.choice.filter &&
                      a.nLanguage == b.nLanguage && a.nTransientFor == b.nTransientFor && a.over == b.over,
                  "a request not given back as it was");
  }
  return 0;
}
