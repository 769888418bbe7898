#pragma once
// Steps the HID update workers share: the start of a transfer (package,
// settings archive, transfer start) and one image sent as begin, data chunks
// and end over the standard (1023-byte) or the short (65-byte) reports.
//
// Every failure is written as the worker's failure text: "Cannot get
// status" followed by the step code the caller gives. A worker asked to stop
// (the window closes) leaves without a text.

#include <cstdint>
#include <span>
#include <string>

#include "firmware/FirmwarePackage.h"
#include "firmware/UpdateWorker.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

// Reads and checks the package of the job with the reader of the request's
// target in the path table (LoadPackageFor; the job's step becomes 4). A
// refused package writes the package failure ("Firmware corrupted") and sets
// the error flag; the job is not finished here.
bool LoadWorkerPackage(CUpdateWorker& w, CFirmwarePackage& package);

// The start of a transfer: the package (LoadWorkerPackage), step 5, the
// settings archive (CUpdateWorker::ArchiveSettings with bWaitAlways), the
// running heading and the transfer start (step 7). False when the package
// was refused (the job then ends through the failure exit) or the window
// closes.
bool StartHidTransfer(CUpdateWorker& w, CFirmwarePackage& package, bool bWaitAlways = false);

// One run of a HID worker: the package it holds and the interfaces it
// opened itself, let go on every way out.
class CHidWorkerRun {
 protected:
  explicit CHidWorkerRun(CUpdateWorker& w) : m_w(w) {}

  // Writes the failure "Cannot get status" with code (nothing when the
  // window closes); false.
  bool Failed(const std::string& code);
  // Failed, then Exit.
  void Fail(const std::string& code);
  // Lets go of the package and the interfaces, and ends the job through the
  // failure exit (not when the window closes: the worker leaves quietly).
  void Exit();
  // The transfer is done: lets go of everything and hands over to the device
  // wait.
  void Done();

  CUpdateWorker& m_w;
  CFirmwarePackage m_package;
  HidHandle m_device;  // the device's interface, opened by the worker
  HidHandle m_aux;     // its auxiliary interface
};

// The begin of a firmware, or of one of its parts, failed with result: a
// device that answered it with a refusal (HidError::DeviceFailed) is to be
// switched off and on (GetStrTransferRefused); every other failure is
// "Cannot get status". code follows the reason. Nothing is written when the
// window closes. False.
bool FailBegin(CUpdateWorker& w, const HidResult& result, const std::string& code);

// The step codes of one image's failures.
struct HidImageCodes {
  const char* begin;       // the begin was not taken
  const char* chunkWrite;  // a chunk could not be sent
  const char* chunkAck;    // a chunk was not acknowledged
  const char* end;         // the end was not taken
};

// How an image goes out.
struct HidImageForm {
  std::uint8_t nBeginByte = 0;  // byte 2 of the begin: the part id's low byte, or 0
  // The chunk that ends the image goes as HIDCMD_PART_DATA_LAST (0x0E), the
  // others as HIDCMD_PART_DATA; without it every chunk is HIDCMD_PART_DATA.
  bool bMarkLastChunk = false;
  // Every request is zero-filled before its bytes are set, except an end
  // that keeps the last chunk's bytes (bEndKeepsChunk): it rewrites bytes 0
  // and 1 only. Without bClear the buffer is never cleared and the bytes a
  // request does not name keep what the one before left there.
  bool bClear = true;
  bool bEndKeepsChunk = false;
};

// Sends one image on device: HIDCMD_PART_BEGIN, the data in chunks of at
// most the report's chunk size (1019 bytes in standard, 61 in short reports;
// length high byte first in bytes 2-3, the bytes from byte 4), each written
// and then acknowledged before the next, and HIDCMD_PART_END. An image of no
// bytes sends begin and end only. request is the worker's buffer; the data
// are read as they go (a private copy from its file). The firmware begins to
// move here (CUpdateWorker::FirmwareMoves). False with the failure written
// when a step fails (a copy that cannot be read: the chunk's write failure),
// without a text when the window closes or the worker gave up before it
// began. Every chunk acknowledged counts as sent
// (CUpdateWorker::CountSentBytes).
bool SendHidImage(CUpdateWorker& w, const HidHandle& device, CHidRequest& request, const CPackageData& data,
                  const HidImageForm& form, const HidImageCodes& codes);
bool SendHidImage(CUpdateWorker& w, const HidHandle& device, CHidShortReport& request, const CPackageData& data,
                  const HidImageForm& form, const HidImageCodes& codes);

// How long a device may take to become ready while it waits for the user
// (press and hold its button): kReadyWaitMs in all, and at most
// kReadyFailedExchanges failed exchanges in a row.
constexpr int kReadyWaitMs = 5 * 60 * 1000;
constexpr int kReadyFailedExchanges = 5;

// A question the device answers with a flag in reply byte 3: 0 not yet,
// anything else ready.
struct HidReadyQuestion {
  std::uint8_t command;  // request byte 1; the other bytes of the buffer are left as they are
  int nPollMs;           // pause after a "not yet"
  int nLimitMs;          // time a device may answer "not yet"
  int nFailedLimit;      // failed exchanges in a row, each asked again at once
};

enum class HidReadiness {
  kReady,
  kNotReady,  // "not yet" past the limit, too many failed exchanges, or the device is gone
  kStopped,   // the window closes
};

// Asks device the question until it answers ready, within the question's
// bounds; a device that is gone ends the wait at once.
HidReadiness WaitUntilHidReady(CUpdateWorker& w, const HidHandle& device, CHidRequest& request, CHidReply& reply,
                               const HidReadyQuestion& question);

// One request with no further bytes than command (and byte 2 = nByte2) in a
// zero-filled standard report; true when the device answered with success.
// reply receives its answer.
HidResult ExchangeHidCommand(const HidHandle& device, std::uint8_t command, CHidReply& reply, std::uint8_t nByte2 = 0);
