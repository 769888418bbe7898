/*
 * Maps a button's kind and state to the colours, edge and marks it is painted with, drawing
 * nothing itself. Each call starts from ButtonLook's defaults, a flat white button with black
 * text, so changing a default also changes the branches that leave that field alone.
 */
#include "app/SkinRules.h"

namespace skin {

ButtonLook DecideButtonLook(ButtonKind kind, bool bPushed, bool bEnabled, bool bFocused) {
  ButtonLook look;
  switch (kind) {
    case ButtonKind::StatusDetail:
      // Always drawn as an enabled step; pressed it turns pale.
      if (bPushed) {
        look.fill = kPaleFace;
        look.text = kBlack;
        look.edge = Edge::Sunken;
      } else {
        look.edge = Edge::Raised;
      }
      look.bFocusMark = bFocused;
      return look;

    case ButtonKind::Step:
      if (bPushed && bEnabled) {
        look.fill = kBlack;
        look.text = kWhite;
        look.edge = Edge::Sunken;
        look.bFocusMark = bFocused;
      } else if (bPushed) {
        // Still marks the current page while disabled: black text sets it apart from the light
        // grey of other disabled steps.
        look.text = kBlack;
      } else if (bEnabled) {
        look.text = kBlack;
        look.edge = Edge::Raised;
        look.bFocusMark = bFocused;
      } else {
        look.text = kLightGrey;
      }
      return look;

    case ButtonKind::Tab:
      // A disabled tab is the sub-page being shown.
      look.fill = bEnabled ? kBlack : kWhite;
      look.text = bEnabled ? kWhite : kBlack;
      look.outline = kGreyText;
      look.bBottomStrip = bEnabled;
      return look;

    case ButtonKind::Command:
    case ButtonKind::Action: {
      const bool bAction = kind == ButtonKind::Action;
      look.bPill = true;
      look.bFocusMark = bEnabled && bFocused;
      if (bPushed && bEnabled) {
        // A pressed command gets the same colour for outline and fill, so its outline merges into
        // the pill.
        look.outline = bAction ? kGreyText : kPaleFace;
        look.fill = bAction ? kLightGrey : kPaleFace;
        look.text = kBlack;
      } else if (bPushed) {
        look.text = kGreyText;
      } else if (bEnabled) {
        look.outline = bAction ? kLightGrey : kWhite;
        look.fill = bAction ? kActionFace : kWhite;
        look.text = kBlack;
      } else {
        look.text = kLightGrey;
      }
      return look;
    }
  }
  // Reached only with a value that is none of the enumerators; the plain defaults are returned.
  return look;
}

}  // namespace skin
