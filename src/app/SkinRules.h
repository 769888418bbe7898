#pragma once
// The look of the window's owner-drawn buttons: fill, outline, edge and text
// colour per kind of button and state. Colours are 0xRRGGBB.

#include <cstdint>

namespace skin {

inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kGreyText = 0x8D8D7F;   // grey text and outlines
inline constexpr uint32_t kLightGrey = 0xA1A193;  // disabled text, ACTION outline
inline constexpr uint32_t kPaleFace = 0xECECD8;   // pressed command buttons
inline constexpr uint32_t kActionFace = 0xE0E0D6; // the ACTION button
inline constexpr uint32_t kOrange = 0xFF8E00;     // error status area

enum class ButtonKind {
  Step,          // the five wizard steps: flat, raised or sunken rectangles
  Command,       // BACK, NEXT, the two links, "?" and "X": pills
  Action,        // the ACTION button: a pale pill
  Tab,           // the two sub-page tabs
  StatusDetail,  // the "..." button of the status area
};

enum class Edge { None, Raised, Sunken };

struct ButtonLook {
  uint32_t fill = kWhite;
  uint32_t text = kBlack;
  // Pills: the 3-pixel outline. Tabs: the 2-pixel frame strips.
  uint32_t outline = kWhite;
  bool bPill = false;
  Edge edge = Edge::None;
  // A dotted focus mark (a rectangle 3 pixels inside, or a second pill).
  bool bFocusMark = false;
  // Tabs: the frame's bottom strip (the shown tab stays open downwards).
  bool bBottomStrip = false;
};

// bPushed: the button is pressed, or (steps) marks the current page.
ButtonLook DecideButtonLook(ButtonKind kind, bool bPushed, bool bEnabled, bool bFocused);

}  // namespace skin
