#pragma once
// Outcomes of an identification (CDialogDeviceRecognition::IdentifyDevice).

enum RecognitionResult : int {
  RR_RECOGNIZED = 0,         // the device is identified
  RR_RECOGNIZED_BY_PID = 1,  // identified from its USB product id alone
  RR_NOT_FOUND = 2,          // no known device was found
  RR_OTHER_MODEL = 3,        // the device is not of the target model
  RR_ACTIVATED = 4,          // an unprogrammed device got its USB identity: replug it
  RR_TOO_FEW_DEVICES = 5,    // fewer present devices than the model needs
  RR_TOO_MANY_DEVICES = 6,   // more present devices than the model allows
  RR_DFU_LIST_SHORT = 7,     // the DFU engine lists fewer known devices than are present
  RR_DFU_LIST_LONG = 8,      // it lists more than are present, or than the model allows
  RR_MODE_MISMATCH = 9,      // the two lists split normal and firmware-management mode differently
  RR_NO_CARD_FILE = 10,      // camera 0x3020 and no removable drive holds its marker file
  // The identification after an operation looked for the unit recognised
  // (IRecognitionHost::SoughtUnit): another unit of its model is there in
  // its place, or nothing tells which unit of its model is the one. Nothing
  // was written to any.
  RR_OTHER_UNIT = 11,
};

// The results of a count of devices the identification cannot take: one
// without the user says nothing of them, as NEXT's identification follows.
constexpr bool IsCountResult(int nResult) {
  return nResult == RR_TOO_FEW_DEVICES || nResult == RR_TOO_MANY_DEVICES || nResult == RR_DFU_LIST_SHORT ||
         nResult == RR_DFU_LIST_LONG;
}
