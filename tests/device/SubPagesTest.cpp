/*
 * Checks which tabs a device model gets, and in what order. GetSubPages works from the model,
 * firmware version and variant and fills three outputs that belong together: the count, the list
 * of kinds and the current index. ClearSubPages empties the same three. The Kinds helper turns one
 * call into a list of just the counted entries, so the table can compare order and length at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "device/DeviceProfile.h"

namespace {

std::vector<int> Kinds(int model, int major, int minor, int variant) {
  // The outputs start at values no correct result has, so one the call leaves unwritten fails the
  // checks below.
  int count = -1, current = -1;
  int kinds[kMaxSubPages] = {9, 9, 9};
  GetSubPages(model, major, minor, &count, kinds, &current, variant);
  EXPECT_EQ(current, 0);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, kMaxSubPages);
  return {kinds, kinds + count};
}

}  // namespace

TEST(SubPages, EachModelGetsItsTabsInOrder) {
  constexpr int B = kSubPageDeviceSettings, S = kSubPageSpeedDial, F = kSubPageFmRadio;
  struct Case { int model, major, minor, variant; std::vector<int> kinds; };
  // 0x4D10 gains the speed dial tab at 4.3: 4.2 and 3.9 lack it. The variant matters for some
  // models only: 0x4210 loses FM radio in variant 4, while 0x6034 keeps it. An unknown model gets
  // an empty list.
  const Case cases[] = {
      {0x4D10, 4, 2, 3, {B}},          {0x4D10, 4, 3, 3, {B, S}},      {0x5080, 5, 0, 3, {B, S}},
      {0x4D10, 3, 9, 3, {B}},          {0x5040, 4, 2, 3, {B, F}},      {0x5050, 4, 3, 3, {B, S, F}},
      {0x4D05, 1, 2, 3, {B}},          {0x4D55, 1, 3, 3, {B, S}},      {0x4D45, 1, 2, 3, {B, F}},
      {0x4D65, 2, 0, 3, {B, S, F}},    {0x4112, 1, 0, 3, {S}},         {0x6700, 1, 0, 4, {S}},
      {0x6036, 1, 0, 3, {B, S}},       {0x6034, 1, 0, 3, {B, S, F}},   {0x6034, 1, 0, 4, {B, S, F}},
      {0x4210, 1, 0, 3, {B, S, F}},    {0x4210, 1, 0, 4, {B, S}},      {0x6900, 1, 0, 4, {B, S}},
      {0x3070, 1, 0, 3, {B, F}},       {0x3150, 1, 0, 4, {B}},         {0x5562, 1, 0, 4, {B, F}},
      {0x3020, 1, 0, 3, {B}},          {0x5624, 1, 0, 3, {B}},         {0x6812, 1, 0, 3, {B, S}},
      {0x6801, 1, 0, 3, {}},           {0x6815, 1, 0, 4, {}},          {0x1234, 1, 0, 3, {}},
      {0, 0, 0, 3, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Kinds(c.model, c.major, c.minor, c.variant), c.kinds)
        << std::hex << c.model << std::dec << " at " << c.major << "." << c.minor << " variant " << c.variant;
}

TEST(SubPages, ClearingEmptiesTheWholeState) {
  int count = 3, current = 2;
  int kinds[kMaxSubPages] = {1, 2, 3};
  // 0x6801 has no tabs, so the call itself must wipe the state left by an earlier model.
  GetSubPages(0x6801, 1, 0, &count, kinds, &current, 3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(kinds[0] + kinds[1] + kinds[2], 0);

  std::array<int, kMaxSubPages> other{1, 2, 3};
  count = 3;
  current = 1;
  ClearSubPages(&count, other, &current);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(other, (std::array<int, kMaxSubPages>{0, 0, 0}));

  // A shorter model fills only its own kinds; the state stays usable.
  std::array<int, kMaxSubPages> kinds2{7, 7, 7};
  // Only the first count entries mean anything afterwards; what remains of the 7s is deliberately
  // not checked.
  GetSubPages(0x4112, 1, 0, &count, kinds2, &current, 3);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(kinds2[0], kSubPageSpeedDial);
}
