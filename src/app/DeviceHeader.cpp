/*
 * Decides what the main window's header displays for a device state: a picture id, a title and a
 * version text. HeaderStateOfProfile copies the profile into a HeaderState, the caller adds the
 * rest, and DecideDeviceHeader works from that state alone, using the model lists to choose the
 * picture, the version record and the text form. Nothing is kept between calls. A model's
 * behaviour is spread over several separate lists, so a new code may need an entry in more than
 * one of them.
 */
#include "app/DeviceHeader.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "app/ShellRules.h"
#include "device/DeviceProfile.h"
#include "device/Version.h"
#include "text/Format.h"

namespace {

struct ModelPicture {
  int nModel;
  int nPictureId;
};

// Sorted by model code.
constexpr ModelPicture kModelPictures[] = {
    {0x2010, 222}, {0x2011, 312}, {0x2020, 223}, {0x2030, 386}, {0x2110, 222}, {0x2120, 394},
    {0x2210, 345}, {0x2310, 364}, {0x3010, 224}, {0x3020, 286}, {0x3030, 354}, {0x3032, 354},
    {0x3040, 354}, {0x3050, 379}, {0x3052, 379}, {0x3060, 382}, {0x3070, 419}, {0x3072, 419},
    {0x3080, 442}, {0x3082, 442}, {0x3085, 464}, {0x3110, 366}, {0x3112, 366}, {0x3114, 360},
    {0x3116, 360}, {0x3118, 391}, {0x3124, 379}, {0x3126, 379}, {0x3127, 366}, {0x3128, 379},
    {0x3130, 391}, {0x3132, 401}, {0x3134, 402}, {0x3136, 391}, {0x3140, 408}, {0x3142, 441},
    {0x3144, 419}, {0x3146, 429}, {0x3148, 443}, {0x3150, 458}, {0x3152, 442}, {0x3154, 443},
    {0x3156, 450}, {0x3162, 402}, {0x3170, 453}, {0x3210, 401}, {0x3211, 366}, {0x3212, 457},
    {0x3213, 450}, {0x3214, 460}, {0x3215, 429}, {0x3216, 456}, {0x3217, 453}, {0x3218, 402},
    {0x3221, 443}, {0x3232, 446}, {0x3240, 451}, {0x3260, 459}, {0x3264, 401}, {0x3300, 448},
    {0x3310, 435}, {0x3320, 434}, {0x3330, 436}, {0x3340, 454}, {0x3341, 454}, {0x3350, 368},
    {0x3360, 369}, {0x3370, 370}, {0x3400, 455}, {0x3500, 387}, {0x3540, 387}, {0x3550, 387},
    {0x3560, 417}, {0x3570, 418}, {0x3900, 471}, {0x4010, 215}, {0x4020, 211}, {0x4021, 288},
    {0x4023, 288}, {0x4030, 219}, {0x4040, 289}, {0x4050, 421}, {0x4110, 216}, {0x4111, 216},
    {0x4112, 416}, {0x4113, 416}, {0x4120, 230}, {0x4310, 360}, {0x4330, 361}, {0x4350, 360},
    {0x4410, 360}, {0x4430, 361}, {0x4510, 367}, {0x4530, 367}, {0x4610, 397}, {0x4D05, 177},
    {0x4D06, 177}, {0x4D10, 178}, {0x4D15, 195}, {0x4D16, 195}, {0x4D20, 200}, {0x4D21, 388},
    {0x4D30, 178}, {0x4D35, 177}, {0x4D40, 178}, {0x4D45, 195}, {0x4D50, 200}, {0x4D55, 177},
    {0x4D65, 195}, {0x4D75, 356}, {0x4D76, 356}, {0x4D85, 297}, {0x4D86, 297}, {0x5010, 179},
    {0x5011, 179}, {0x5020, 180}, {0x5030, 192}, {0x5040, 199}, {0x5050, 199}, {0x5060, 179},
    {0x5061, 179}, {0x5070, 180}, {0x5080, 192}, {0x5210, 181}, {0x5310, 193}, {0x5320, 319},
    {0x5330, 320}, {0x5345, 355}, {0x5410, 368}, {0x5412, 369}, {0x5414, 370}, {0x5416, 371},
    {0x5418, 370}, {0x5420, 390}, {0x5424, 430}, {0x5426, 431}, {0x5428, 449}, {0x5430, 403},
    {0x5432, 403}, {0x5434, 430}, {0x5440, 407}, {0x5441, 407}, {0x5442, 407}, {0x5443, 407},
    {0x5444, 407}, {0x5445, 407}, {0x5510, 295}, {0x5520, 296}, {0x5522, 346}, {0x5524, 346},
    {0x5526, 360}, {0x5530, 304}, {0x5532, 304}, {0x5534, 407}, {0x5536, 346}, {0x5550, 378},
    {0x5552, 465}, {0x5553, 466}, {0x5560, 399}, {0x5562, 399}, {0x5564, 399}, {0x5570, 383},
    {0x5576, 409}, {0x5580, 380}, {0x5590, 407}, {0x5591, 462}, {0x5592, 463}, {0x5593, 462},
    {0x5594, 463}, {0x5595, 462}, {0x5610, 294}, {0x5611, 294}, {0x5612, 294}, {0x5620, 294},
    {0x5621, 294}, {0x5622, 353}, {0x5623, 350}, {0x5624, 353}, {0x5710, 313}, {0x5720, 313},
    {0x5910, 314}, {0x5920, 314}, {0x6000, 398}, {0x6010, 331}, {0x6012, 333}, {0x6014, 329},
    {0x6016, 332}, {0x6018, 357}, {0x6020, 375}, {0x6022, 376}, {0x6024, 377}, {0x6026, 381},
    {0x6028, 424}, {0x6030, 423}, {0x6032, 381}, {0x6034, 422}, {0x6036, 447}, {0x6038, 468},
    {0x6039, 469}, {0x6110, 318}, {0x6111, 318}, {0x6112, 400}, {0x6114, 426}, {0x6120, 322},
    {0x6121, 365}, {0x6210, 342}, {0x6310, 428}, {0x6320, 420}, {0x6322, 425}, {0x6330, 425},
    {0x6335, 420}, {0x6340, 428}, {0x6400, 385}, {0x6420, 384}, {0x6430, 384}, {0x6440, 403},
    {0x6450, 404}, {0x6460, 406}, {0x6461, 406}, {0x6470, 405}, {0x6480, 444}, {0x6481, 444},
    {0x6490, 445}, {0x6491, 445}, {0x6500, 438}, {0x6510, 437}, {0x6600, 445}, {0x6610, 445},
    {0x6700, 452}, {0x6800, 437}, {0x6801, 379}, {0x6802, 419}, {0x6803, 442}, {0x6804, 473},
    {0x6805, 428}, {0x6810, 438}, {0x6811, 472}, {0x6812, 470}, {0x6815, 289}, {0x6900, 461},
};

// Sorted.
constexpr int kVersion01Models[] = {
    0x2030, 0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128,
    0x3130, 0x3132, 0x3134, 0x3136, 0x3140, 0x3142, 0x3144, 0x3146, 0x3148, 0x3150,
    0x3152, 0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212, 0x3213, 0x3214,
    0x3215, 0x3216, 0x3217, 0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3320,
    0x3500, 0x3540, 0x3550, 0x3560, 0x3570, 0x3900, 0x4210, 0x4310, 0x4330, 0x4350,
    0x4410, 0x4430, 0x4510, 0x4530, 0x4610, 0x5552, 0x5553, 0x6500, 0x6510,
};

// Sorted.
constexpr int kTwoChipModels[] = {0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610};

// Pictures of cameras; every other model picture shows a headset.
constexpr int kCameraPictures[] = {224, 286};

// Models that keep a three-number version in record 01 and 02.
constexpr bool IsThreeNumberModel(int nModel) { return nModel == 0x5345 || nModel == 0x5346; }

VersionRecord Record(int nMajor, int nMinor, int nType, int nNumber) {
  VersionRecord r;
  r.nMajor = nMajor;
  r.nMinor = nMinor;
  r.nType = nType;
  r.nNumber = nNumber;
  return r;
}

}  // namespace

// Headset is the fallback, so an id that no list knows also gets the headset placeholder; a new
// camera picture has to be added to kCameraPictures.
PictureFamily FamilyOfPicture(int nPictureId) {
  switch (nPictureId) {
    case PICTURE_NO_DEVICE: return PictureFamily::NoDevice;
    case PICTURE_WARNING: return PictureFamily::Warning;
    case PICTURE_LOGO: return PictureFamily::Logo;
    default: break;
  }
  if (std::find(std::begin(kCameraPictures), std::end(kCameraPictures), nPictureId) != std::end(kCameraPictures)) {
    return PictureFamily::Camera;
  }
  return PictureFamily::Headset;
}

// The revisioned model is settled before the search because the table has no row for it. Revision
// 0, the value HeaderState starts with, gives 284 as 11 does; an unlisted one such as 20 gives
// 360.
int GetModelPictureId(int nModel, int nHardwareRevision) {
  if (nModel == kRevisionedModel) {
    if (nHardwareRevision == 0 || nHardwareRevision == 11) return 284;
    if (nHardwareRevision == 16 || nHardwareRevision == 27) return 358;
    return 360;
  }
  // The search relies on the table staying sorted and can land on a neighbour: 0x3015 has no row,
  // so it stops at 0x3020, and the equality test below turns that into PICTURE_LOGO. A code above
  // the last row reaches the end, which must be tested before the row is read.
  const auto* it = std::lower_bound(std::begin(kModelPictures), std::end(kModelPictures), nModel,
                                    [](const ModelPicture& e, int n) { return e.nModel < n; });
  if (it != std::end(kModelPictures) && it->nModel == nModel) return it->nPictureId;
  return PICTURE_LOGO;
}

bool IsVersion01Model(int nModel) {
  return std::binary_search(std::begin(kVersion01Models), std::end(kVersion01Models), nModel);
}

// Each code in this list is also in kVersion01Models, which is why DecideDeviceHeader pairs record
// 02 with record 01 for these models and not with the main version. Keep that when adding a code.
bool IsTwoChipModel(int nModel) {
  return std::binary_search(std::begin(kTwoChipModels), std::end(kTwoChipModels), nModel);
}

// bRecognized stays false here, so a caller that does not set it gets the no-device view however
// well the profile is filled.
HeaderState HeaderStateOfProfile(const CDeviceProfile& profile) {
  HeaderState state;
  state.nModel = profile.m_nModel;
  state.strDeviceName = profile.m_strDeviceName;
  state.bVersionUnread = profile.m_bVersionUnread != 0;
  state.main = Record(profile.m_nVersionMajor, profile.m_nVersionMinor, profile.m_nSecondaryVersionType,
                      profile.m_nSecondaryVersion);
  state.record01 = Record(profile.m_nVersion01Major, profile.m_nVersion01Minor, profile.m_nVersion01SecondaryType,
                          profile.m_nVersion01Secondary);
  state.record02 = Record(profile.m_nVersion02Major, profile.m_nVersion02Minor, profile.m_nVersion02SecondaryType,
                          profile.m_nVersion02Secondary);
  state.bRecord01Unread = profile.m_bVersion01Unread != 0;
  state.bRecord02Unread = profile.m_bVersion02Unread != 0;
  return state;
}

// The dot may stand anywhere, while the cut is at the last space: "Set 2.1 Pro" has that space at
// index 7 and becomes "Set 2.1". A name with a dot but no space comes back whole. Model 0x4112 has
// a fixed title.
std::string HeaderDeviceName(const std::string& strName, int nModel) {
  if (nModel == 0x4112) return "Thud! Audio VistrelGen";
  if (strName.find('.') != std::string::npos) {
    size_t nSpace = strName.rfind(' ');
    if (nSpace != std::string::npos) return strName.substr(0, nSpace);
  }
  return strName;
}

std::string FormatVersionText(const VersionRecord& v, bool bAlwaysThirdNumber) {
  const std::string major = IntText(v.nMajor);
  const std::string minor = IntText(v.nMinor);
  const std::string number = IntText(v.nNumber);
  // With numbers 1, 4 and 0, type 1 gives "v1.4rc" and type 2 gives "v1.4", or "v1.4.0" when
  // bAlwaysThirdNumber is set. Types other than 1 and 2 ignore both the number and the flag.
  switch (v.nType) {
    case 1:
      if (v.nNumber != 0) return FormatText("v%s.%src%s", {major, minor, number});
      return FormatText("v%s.%src", {major, minor});
    case 2:
      if (v.nNumber != 0 || bAlwaysThirdNumber) return FormatText("v%s.%s.%s", {major, minor, number});
      return FormatText("v%s.%s", {major, minor});
    default:
      return FormatText("v%s.%s", {major, minor});
  }
}

// The no-device and management cases return before the model is used, so a name or version left in
// the state does not reach the view.
HeaderView DecideDeviceHeader(const HeaderState& s) {
  HeaderView view;
  if (!s.bRecognized) {
    view.lines = HeaderView::Lines::NoDevice;
    view.nPictureId = PICTURE_NO_DEVICE;
    return view;
  }
  if (IsManagementMode(s.nUsbStatus)) {
    view.lines = HeaderView::Lines::FirmwareManagement;
    view.nPictureId = PICTURE_NO_DEVICE;
    return view;
  }
  view.lines = HeaderView::Lines::Device;
  view.nPictureId = GetModelPictureId(s.nModel, s.nHardwareRevision);

  const bool bThreeNumbers = IsThreeNumberModel(s.nModel);
  // A record the device did not give shows nothing of its own: the main
  // version stands in for record 01, and no second version is added.
  const VersionRecord& record01 = s.bRecord01Unread ? s.main : s.record01;
  // Later choices override earlier ones: main version, record 01 for the listed models, then a
  // rebuilt record for the three-number models. The rebuilt one has type 2 whatever was stored, so
  // 1, 4 and 0 show as "v1.4.0".
  VersionRecord first = s.main;
  if (IsVersion01Model(s.nModel)) first = record01;
  if (bThreeNumbers) first = Record(record01.nMajor, record01.nMinor, 2, record01.nNumber);

  view.strTitle = HeaderDeviceName(s.strDeviceName, s.nModel);
  // Tested after the title is set, so the device is still named. The flag is the main version's,
  // yet it ends the work for models that show record 01 too.
  if (s.bVersionUnread) {
    view.bVersionUnread = true;
    return view;
  }

  if (s.nModel == 0x3020) {
    // The camera keeps the first two of its four numbers in the secondary fields.
    view.strVersion = FormatText("v%s.%s.%s.%s", {IntText(first.nType), IntText(first.nNumber),
                                                  IntText(first.nMajor), IntText(first.nMinor)});
  } else {
    view.strVersion = FormatVersionText(first, bThreeNumbers);
  }

  if ((IsTwoChipModel(s.nModel) || bThreeNumbers) && !s.bRecord02Unread) {
    VersionRecord second = s.record02;
    // Forced before the comparison, as it was for the first record, because the type is one of the
    // compared values.
    if (bThreeNumbers) second.nType = 2;
    if (CompareVersion4(first.nMajor, first.nMinor, first.nType, first.nNumber, second.nMajor, second.nMinor,
                        second.nType, second.nNumber, false) != 0) {
      view.strVersion += " / " + FormatVersionText(second, bThreeNumbers);
    }
  }
  return view;
}
