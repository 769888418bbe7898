#pragma once
// Check that a BlueCore DFU file was built for the recognised model. The file
// carries a model tag "<compact name>#<code as four upper-case hex digits>"
// at offset 16 of its header; a file of a sibling model of the same hardware
// is accepted too. For model 0x5060 the variant's file is accepted for a
// device from the partner-variant address batch, which the update rewrites
// into that variant (0x5011, PartnerVariantKeys) once the user has been
// asked what he must be asked: the check itself only reads.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firmware/PersistentStore.h"
#include "firmware/StoreKeyWrites.h"

// Bytes of a DFU file that the check reads; shorter files are refused.
constexpr std::size_t kDfuHeaderBytes = 1648;
// Where the model tag stands.
constexpr std::size_t kDfuTagOffset = 16;

struct DfuCheckRequest {
  std::filesystem::path path;  // the job's package path
  int nProfileModel = 0;       // model code of the recognised profile
  int nDeviceTarget = 0;       // the main window's target model
};

struct DfuCheckServices {
  // Compact (file) form of a model's name; "" for an unknown code.
  std::function<std::string(int nModel)> compactName;
  // Whether the low three bytes of a Bluetooth address (six upper-case hex
  // digits) lie in the partner-variant batch.
  std::function<bool(const std::string& lap)> isPartnerAddress;
  // Device access for the partner variant's address; null when not
  // available.
  IPersistentStoreConnector* pStore = nullptr;
};

enum class DfuCheckResult {
  kAccepted,           // the file carries an accepted model tag
  kRefused,            // unreadable, too short, or no accepted tag
  kAcceptedAsPartner,  // the partner variant's file, and the recognised unit
                       // lies in its batch: it takes the file once it has been
                       // rewritten into the variant (PartnerVariantKeys)
  kUnanswered,         // the partner variant's file, and the recognised unit
                       // could not be connected or did not answer for its address
};

// The keys, in order, that rewrite a 0x5060 device of the partner batch into
// the partner variant: model, product id in normal and in
// firmware-management mode, and name.
std::vector<StoreKeyWrite> PartnerVariantKeys();
// The product id a device so rewritten shows in normal mode once it
// restarts.
int PartnerVariantProductId();

// The model tag of a model code with a compact name: Format("%s#%04X").
std::string MakeDfuModelTag(const std::string& compactName, int nCode);

// The sibling model whose files a recognised model also takes, 0 when none.
int GetDfuSiblingModel(int nProfileModel);

DfuCheckResult CheckDfuFile(const DfuCheckRequest& request, const DfuCheckServices& services);

// Whether the file carries a model tag that CheckDfuFile may accept for the
// request, told without the device: the model's own, a sibling's, or for
// model 0x5060 also the partner variant's (which the check accepts once it
// has read the device's address). Reads nothing but the file.
bool IsDfuFileOfModel(const DfuCheckRequest& request, const std::function<std::string(int nModel)>& compactName);
