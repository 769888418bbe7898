#pragma once
// The update server's firmware index ("Firmware" under the server base): which
// firmware is current for each model, in one or several voice-prompt
// variants.
//
// The index is text; lines end with a line feed, fields are separated by ':'
// and trimmed of white space. A line is classified by the separators found,
// at most three, where a ':' at the very start of what is left of the line
// does not count:
//
//   0  anything                              plain line
//   1  model : number                        secondary number of the firmware
//                                            of a model listed just before
//   2  model : version : file                one firmware of a model
//   3  model : version : language : file     one voice-prompt variant; a
//                                            further ':' stays in the file
//
// The model field is the compact model name (compared with letter case); the
// version field is "v" followed by major.minor (a.b.c.d for the four-number
// camera); the language is the language's English name; the file is the file
// name on the server, relative to the server base.
//
// The file field comes from the server: it is used in a download address
// only percent-encoded and as a local file name only when it is a plain
// file name (IsSafeServerFileName of text/TextUtil.h). A line of the model
// whose file is not is left out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WebDownload.h"
#include "text/TextUtil.h"

class CFirmwareJob;

// What the scan looks for.
struct FirmwareIndexQuery {
  // Compact name of the model; empty: no line matches.
  std::string modelName;
  // The camera whose versions have four numbers (a.b.c.d).
  bool bFourNumberVersion = false;
  // The firmware voice-prompt language last chosen (English name); a later
  // variant of this language is selected.
  std::string firmwareLanguage;
  // When not empty: the variant of this language (English name of the UI
  // language) is selected at the end, if the index has it.
  std::string applyLanguage;
};

struct FirmwareIndexVariant {
  std::string file;
  std::string language;  // English name, as the server writes it
};

// What an answer of the server holds, as its reader found in one pass: no
// list at all (not one well-formed firmware line, of any model: a portal's or
// a proxy's page, a maintenance notice, bytes of anything else), a list
// without the firmware looked for, or a list with it.
enum class ServerListState { kNotAList, kWithoutModel, kWithModel };

struct FirmwareIndexResult {
  ServerListState state = ServerListState::kNotAList;
  // Server version: [0] major, [1] minor, [2] secondary type, [3] secondary
  // number (four-number camera a.b.c.d: [2] a, [3] b, [0] c, [1] d). All 0
  // when the model is not in the index.
  std::array<int, 4> version{};
  // File to download; empty when the model is not in the index.
  std::string serverFile;
  // The voice-prompt variants in index order (empty for a single firmware).
  std::vector<FirmwareIndexVariant> variants;
  // The selected variant, -1 without variants.
  int nSelected = -1;

  bool HasVersion() const { return version[0] != 0 || version[1] != 0 || version[2] != 0 || version[3] != 0; }
};

// Scans the index text (as downloaded: 8-bit text, UTF-8 or a single-byte
// code page) for the firmware of the query's model. The state is kWithModel
// when the model's firmware was read (a version), else kWithoutModel when the
// text holds a well-formed firmware line of any model.
FirmwareIndexResult ParseFirmwareIndex(std::string_view text, const FirmwareIndexQuery& query);

// What came back when a firmware list of the server (the firmware index, the
// backup list) was asked for: the end of its download and, when it came,
// what its reader found in it. Only kNoConnection is a server not reached.
enum class ServerListAnswer {
  kNoConnection,  // no connection, TLS, a time-out before an answer, ...
  kBrokenOff,     // the list did not come whole after the server answered
  kTooLarge,      // longer than a list download takes
  kNotOnServer,   // 404, 410
  kRefused,       // another status (nHttpStatus)
  kEmpty,         // an empty body
  kNotAList,      // a page or bytes with no well-formed line
  kWithoutModel,  // a list without what was looked for
  kWithModel,     // a list with it
};

struct ServerListOutcome {
  ServerListAnswer answer = ServerListAnswer::kNoConnection;
  int nHttpStatus = 0;  // kRefused: the server's status
  // No list was read.
  bool Failed() const { return answer != ServerListAnswer::kWithoutModel && answer != ServerListAnswer::kWithModel; }
};

// The answer of a list download whose body (when it came) its reader found
// in state.
ServerListOutcome JudgeServerList(const ListDownloadResult& download, ServerListState state);

// Puts a scan result into the update page's job: version, server file and
// the (file, language) pairs.
void ApplyFirmwareIndex(const FirmwareIndexResult& result, CFirmwareJob& job);

// Address of a file of the update server: the base (ending in '/') followed
// by the percent-encoded file name.
std::string ServerFileUrl(std::string_view serverBase, std::string_view file);

// --- the same text form serves the server's other lists (the backup list) ---

// A list as downloaded, as UTF-8: kept when it is UTF-8 already, otherwise
// read as a single-byte (Latin-1) text. A NUL ends the text.
std::string ServerListText(std::string_view raw);

// One line split at its separators as described above: nSeparators 0..3 and
// the trimmed fields 0..nSeparators.
struct ServerListLine {
  int nSeparators = 0;
  std::string_view fields[4];
};

// The lines of a list text in order, empty lines passed over. The fields
// point into the text, which must outlive them.
class ServerListReader {
 public:
  explicit ServerListReader(std::string_view text) : m_text(text) {}
  // The next line, split; false at the end of the text.
  bool Next(ServerListLine& line);

 private:
  std::string_view m_text;
  std::size_t m_nPos = 0;
};

// Whether a line is a well-formed firmware line, of any model: a model, a
// version field of "v" and two to four numbers, a language for a variant
// line, and a file (one the program does not take, no plain name, still
// makes the line one of a list).
bool IsFirmwareLine(const ServerListLine& line);

// A variant line (model : version : language : file) added to the variants
// of result: its index, or -1 when its file is no plain file name or its
// language (letter case aside) is listed already.
int AddServerListVariant(FirmwareIndexResult& result, const ServerListLine& line);
// Variant nIndex (when there is one) becomes the selected file.
void SelectVariant(FirmwareIndexResult& result, int nIndex);
// The variant of language (English name), when listed, becomes the selected
// file; nothing for an empty name.
void SelectVariantOfLanguage(FirmwareIndexResult& result, std::string_view language);

// A version field ("v" and the numbers; its first character is not read)
// into version: [0] major, [1] minor; with bFourNumbers a.b.c.d as [2] a,
// [3] b, [0] c, [1] d.
void ReadServerListVersion(std::string_view field, bool bFourNumbers, std::array<int, 4>& version);
