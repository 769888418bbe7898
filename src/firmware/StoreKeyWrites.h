#pragma once
// The keys the engine route writes to a device's persistent store before its
// firmware moves (the VOX switches of older firmware, the version key, the
// partner variant's identity), with what each key held before: an update
// that stops before the firmware moves puts them back, and the device is
// left as it was.
//
// Each write reads its key first. A key that held a value gets that value
// back, on the device the write went to (found again by its Bluetooth
// address, wherever it is listed now in normal mode), unless the key no
// longer holds what was written (something else changed it since: that
// stays). A key the device did not hold cannot be put back; a write marked
// bOnlyOverValue is therefore not made on such a key.
//
// Nothing is put back into other firmware: before the first write the
// device's version keys are read and kept with the keys, and the keys go
// back only while the version keys hold what they held then (or what the
// update wrote to them); a unit updated since (elsewhere, by another
// computer) whose version keys changed has its keys dropped, nothing
// written. One updated elsewhere to firmware that keeps no number in its
// version key, from 3.2 whose key the update cleared, cannot be told from
// the unit whose update stopped, and gets them back. A unit updated by
// this program has its keys dropped once its firmware moves
// (FirmwareMoves, with the unit's address; for a unit found in
// firmware-management mode, whose address the job did not know, the one
// it tells once it is back).
//
// What is to be put back outlives the program: before the keys of a device
// that tells its address are written, they are kept in its record in the
// data folder (PutBackRecord.h), which goes once they are back, or once the
// firmware of that unit moves. The identification of a unit puts them back
// (PutBackUnit, with the address it has read, before it reads the rest of
// the unit): a unit is matched to its record by its address alone, and no
// other device is asked for anything. The keys of a device that does not
// tell its address are kept in memory only.
//
// The devices are reached through the installed DFU engine
// (platform::Dfu()); the records go to the data folder
// (platform::GetDataFolder(), the folder as its walk opened it), which may
// lie on a network share that slows down or stops answering: each record
// is read, written and removed on the records' own thread, in order
// (platform::FileQueue), and waited for within the bound of the window's
// waits for the data folder, which a close cuts short. A record not read in
// time is taken as none (its keys go back at a later identification); one
// not written or removed in time is written or removed once the share
// answers, before any later record work. Either is told (TakeRecordsUnreached),
// where the share did not answer: not where a close cut the wait short.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/PutBackRecord.h"
#include "platform/FileWaits.h"
#include "transport/UnitIdentity.h"

class CPsStore;

// One key to write.
struct StoreKeyWrite {
  std::uint16_t key = 0;
  std::vector<std::uint8_t> value;  // an even count of bytes
  // The key's length is not fixed (a name): its earlier value is read as
  // long as the device holds it.
  bool bAnyLength = false;
  // Written only where the key holds a value the device gave, which can be
  // put back.
  bool bOnlyOverValue = false;
};

// The writes to one device of the engine's list, in order.
struct StoreKeyPlan {
  std::string path;  // the device's engine path
  // The unit the writes are for: a device at path that tells another
  // address is not written to (none: the device is not asked).
  UnitIdentity unit;
  std::vector<StoreKeyWrite> writes;
};

class CStoreKeyWrites {
 public:
  // The waits the records' work is waited for by (the window's, which a
  // close cuts short).
  void SetFileWaits(platform::FileWaits waits) { m_records.SetWaits(std::move(waits)); }
  // Whether a record was not read, written or removed within its wait
  // since the last call; the next call tells only of later ones.
  bool TakeRecordsUnreached() { return m_pRecordsUnreached->exchange(false); }
  // A caller's own wait for the records' work ended before it did.
  void NoteRecordsUnreached() { *m_pRecordsUnreached = true; }

  // Carries out the plans in order: per device its address is read, then
  // its version keys and what each key holds; what is to be put back is
  // kept (for a device that tells its address, in its record too), and the
  // new values are written. False at the first device that cannot be
  // connected, does not answer for its version keys, or refuses a write;
  // what was written until then is kept for PutBack. A unit that still has
  // keys to be put back from an earlier job keeps what they held first.
  // *pUnanswered (unless null) tells a false that came from a device that
  // could not be connected or left a request unanswered from one that
  // refused a write; *pOtherUnit (unless null) one that came from a device
  // that told another address than its plan's unit, before anything was
  // written to it.
  bool Write(const std::vector<StoreKeyPlan>& plans, bool* pUnanswered = nullptr, bool* pOtherUnit = nullptr);

  // Puts back what this run of the program wrote and has not yet put back,
  // the last write first. True when nothing is left to put back; a device
  // that is away or does not answer keeps its values (and its record) for a
  // later try.
  bool PutBack();

  // A unit being identified (connected as store, its address read): the
  // keys kept for it, in this run or in its record, go back now. True when
  // anything was written to it.
  bool PutBackUnit(CPsStore& store, const std::array<std::uint8_t, 8>& address);

  // The firmware moves on the devices of the last Write and on the units
  // with these addresses ("5B0002[00A1C3]"): what was written to them
  // stays, and their records go.
  void FirmwareMoves(const std::vector<std::string>& units = {});
  // The same, the keys dropped now; the removal of the records is
  // returned, for the caller to run off the window's thread (it holds what
  // it needs): true when it ended within its wait.
  std::function<bool()> FirmwareMovesLeavingRecords(const std::vector<std::string>& units = {});

  bool HasWritten() const { return !m_devices.empty(); }

 private:
  struct WrittenDevice {
    std::string path;  // empty: from a record, reached by its address
    bool bAddressKnown = false;
    std::array<std::uint8_t, 8> address{};
    PutBackVersionKeys versionKeys;  // before the first write
    std::vector<PutBackKey> keys;    // in the order written
    bool bLastWrite = false;         // written by the last Write
  };

  // Takes device among those to be put back (with the keys an earlier job
  // left for the same unit), and keeps its record.
  void Remember(WrittenDevice device);
  // The unit's record as device now has it.
  void KeepRecord(const WrittenDevice& device);
  // The record of the unit with this address in the data folder; none when
  // there is none, or it was not read within its wait.
  std::optional<PutBackRecord> ReadRecord(const std::array<std::uint8_t, 8>& address);
  // Runs work on the records' thread, within its wait; false when it did
  // not end by then (told where the wait was not cut short).
  bool RunOnRecords(std::function<void()> work) {
    return RunOnRecordsOf(m_records, m_pRecordsUnreached, std::move(work));
  }
  static bool RunOnRecordsOf(platform::FileQueue& records, const std::shared_ptr<std::atomic<bool>>& pUnreached,
                             std::function<void()> work);
  // Puts device's keys back into the connected store: device keeps the keys
  // left for a later try (none once they are back, or dropped because the
  // unit runs other firmware now). True when anything was written.
  static bool PutBackInto(CPsStore& store, WrittenDevice& device);

  std::vector<WrittenDevice> m_devices;
  platform::FileQueue m_records;
  // TakeRecordsUnreached's; shared with a removal that outlives its
  // caller's wait.
  std::shared_ptr<std::atomic<bool>> m_pRecordsUnreached = std::make_shared<std::atomic<bool>>(false);
};
