// The owner-drawn buttons' colours and edges per kind and state.
#include <gtest/gtest.h>

#include "app/SkinRules.h"

namespace {

using namespace skin;

// Checks DecideButtonLook as a plain function from kind, pushed, enabled and focused to a
// ButtonLook, with no window or painting involved. The first test runs a table of expected looks
// for steps, actions, commands and the status detail button; the second checks tabs apart, because
// what matters there is the bottom strip, which the table leaves out.
TEST(SkinRules, ButtonLookTable) {
  struct Case {
    ButtonKind kind;
    // In the same order as the arguments of DecideButtonLook; as all three are bool, two swapped
    // values in a row would still compile.
    bool bPushed, bEnabled, bFocused;
    uint32_t fill, text, outline;
    Edge edge;
    // True just in the rows both enabled and focused: a disabled button shows no mark even with
    // the focus.
    bool bFocusMark;
  } cases[] = {
      // The current step: black with white text; other steps white.
      {ButtonKind::Step, true, true, true, kBlack, kWhite, kWhite, Edge::Sunken, true},
      {ButtonKind::Step, true, false, false, kWhite, kBlack, kWhite, Edge::None, false},
      {ButtonKind::Step, false, true, false, kWhite, kBlack, kWhite, Edge::Raised, false},
      {ButtonKind::Step, false, false, true, kWhite, kLightGrey, kWhite, Edge::None, false},
      // ACTION: a pale pill with a grey outline, darker while pressed.
      {ButtonKind::Action, false, true, false, kActionFace, kBlack, kLightGrey, Edge::None, false},
      {ButtonKind::Action, true, true, true, kLightGrey, kBlack, kGreyText, Edge::None, true},
      // The other commands: white pills, pale while pressed, grey when disabled.
      {ButtonKind::Command, false, true, true, kWhite, kBlack, kWhite, Edge::None, true},
      {ButtonKind::Command, true, true, false, kPaleFace, kBlack, kPaleFace, Edge::None, false},
      {ButtonKind::Command, true, false, true, kWhite, kGreyText, kWhite, Edge::None, false},
      {ButtonKind::Action, false, false, true, kWhite, kLightGrey, kWhite, Edge::None, false},
      // "...": an enabled step, pale when pressed.
      {ButtonKind::StatusDetail, true, true, false, kPaleFace, kBlack, kWhite, Edge::Sunken, false},
      {ButtonKind::StatusDetail, false, false, false, kWhite, kBlack, kWhite, Edge::Raised, false},
  };
  for (const Case& c : cases) {
    const ButtonLook look = DecideButtonLook(c.kind, c.bPushed, c.bEnabled, c.bFocused);
    // Names the failing row, as the loop runs on after a mismatch: the kind's number, then the
    // states that are set. No two rows give the same label.
    const std::string what = std::to_string(int(c.kind)) + (c.bPushed ? " pushed" : "") +
                             (c.bEnabled ? " enabled" : "") + (c.bFocused ? " focused" : "");
    EXPECT_EQ(look.fill, c.fill) << what;
    EXPECT_EQ(look.text, c.text) << what;
    EXPECT_EQ(look.outline, c.outline) << what;
    EXPECT_EQ(look.edge, c.edge) << what;
    EXPECT_EQ(look.bFocusMark, c.bFocusMark) << what;
    // Worked out from the kind, not listed in the table, so rows for another pill-shaped kind need
    // this condition widened.
    EXPECT_EQ(look.bPill, c.kind == ButtonKind::Command || c.kind == ButtonKind::Action) << what;
  }
}

TEST(SkinRules, TheShownTabStaysOpenTowardsThePage) {
  // The tab on show is the disabled one, yet its text is black, not the grey of a disabled
  // command.
  const ButtonLook shown = DecideButtonLook(ButtonKind::Tab, false, false, false);
  EXPECT_EQ(shown.fill, kWhite);
  EXPECT_EQ(shown.text, kBlack);
  EXPECT_FALSE(shown.bBottomStrip);
  // Enabled means a tab that is not on show: colours reversed, and closed off by the strip.
  const ButtonLook other = DecideButtonLook(ButtonKind::Tab, false, true, false);
  EXPECT_EQ(other.fill, kBlack);
  EXPECT_EQ(other.text, kWhite);
  EXPECT_TRUE(other.bBottomStrip);
  EXPECT_EQ(other.outline, kGreyText);
}

}  // namespace
