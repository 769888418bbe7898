/*
 * Implements a grid cell that keeps its state and its caption in one string, the state in the
 * first character. Init makes sure that character is there, and SetCheck replaces it without
 * touching the caption. Draw picks the one-mark or the two-way form by whether an on-caption is
 * set, and records the face rectangle that GetRect hands out, so that rectangle describes the last
 * paint.
 */
#include "grid/CellCheckBox.h"

#include <algorithm>

#include "grid/ConfigListCtrl.h"

namespace {
constexpr int kMarkSize = 20;  // the check marks are 20 x 20 pixels
}

CCellCheckBox::CCellCheckBox() { m_dwStyle = CCS_CENTER; }

void CCellCheckBox::Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) {
  CCellCtrl::Init(pList, pListEnabled, text);
  // "Mute" becomes "0Mute" and an empty text becomes "0". A caption that itself starts with 0 or 1
  // needs its own state character: "1 kHz" would be read as on with the caption " kHz".
  if (m_strText.empty() || (m_strText[0] != '0' && m_strText[0] != '1')) m_strText = "0" + m_strText;
  m_strOnCaption.clear();
  m_strOffCaption.clear();
}

int CCellCheckBox::GetCheck() const { return (!m_strText.empty() && m_strText[0] == '1') ? 1 : 0; }

void CCellCheckBox::SetCheck(int nCheck) {
  const char c = nCheck != 0 ? '1' : '0';
  if (m_strText.empty())
    m_strText.assign(1, c);
  else
    m_strText[0] = c;
}

std::string CCellCheckBox::GetCaption() const { return m_strText.empty() ? std::string() : m_strText.substr(1); }

int CCellCheckBox::OnClick(unsigned, GridPoint) {
  SetCheck(!GetCheck());
  return 1;
}

int CCellCheckBox::GetPreferredWidth() {
  if (!m_strOnCaption.empty()) {
    // Two halves of one width, each a mark and its caption.
    const int nCaption = std::max(Host().TextWidth(m_strOnCaption + "i", GridFont::Cell),
                                  Host().TextWidth(m_strOffCaption + "i", GridFont::Cell));
    // Draw splits the cell into equal halves, so both get the wider caption's room: captions of 40
    // and 44 pixels need 2 * (20 + 44) = 128.
    return 2 * (kMarkSize + nCaption);
  }
  if (m_strText.empty()) return kMarkSize;
  return Host().TextWidth(GetCaption() + "i", GridFont::Cell) + kMarkSize;
}

void CCellCheckBox::Draw(IGridPainter& dc, const GridRect& R, unsigned) {
  const bool bDisabled = IsDrawnDisabled();
  const GridColor text = bDisabled ? GridColor::GrayText : GridColor::WindowText;
  // Added to the image index: 0 and 1 are the unmarked and marked images, 2 and 3 their disabled
  // counterparts.
  const int nGrey = bDisabled ? 2 : 0;
  const int nCheck = GetCheck();

  // Emptied first, so that a paint that draws no mark does not leave the previous face behind.
  m_rcFace = GridRect{};
  m_rcCell = R;
  dc.FillRect(R, GridColor::Window);

  if (!m_strOnCaption.empty()) {
    // Two halves: "0" marks the left (on) half chosen, "1" the right (off)
    // half; the face is the half not chosen.
    const int half = R.Width() / 2;
    GridRect r = R;
    r.right = R.left + half;
    // Taken before r is narrowed for the text, so the face covers the whole half, mark and
    // caption.
    if (nCheck == 1) m_rcFace = r;
    dc.DrawCheckImage((nCheck == 1 ? 0 : 1) + nGrey, r.left, R.top + 1);
    r.left += kMarkSize;
    r.top += 3;
    dc.DrawText(r, m_strOnCaption, GT_LEFT | GT_BOTTOM | GT_END_ELLIPSIS, text, GridFont::Cell);

    r = R;
    r.left = R.left + half;
    if (nCheck == 0) m_rcFace = r;
    dc.DrawCheckImage((nCheck == 1 ? 1 : 0) + nGrey, r.left, R.top + 1);
    r.left += kMarkSize;
    r.top += 3;
    dc.DrawText(r, m_strOffCaption, GT_LEFT | GT_BOTTOM | GT_END_ELLIPSIS, text, GridFont::Cell);
    return;
  }

  // One mark with the caption, centred together as one block.
  const std::string caption = GetCaption();
  const int need = dc.TextWidth(caption, GridFont::Cell) + kMarkSize;
  GridRect r = R;
  int x;
  // A block too wide for the cell starts at the left edge and its caption is cut with an ellipsis.
  // Otherwise, in a cell 100 wide with a caption of 40, need is 60, the mark starts at 20 and the
  // text at 40.
  if (need > R.Width()) {
    x = R.left;
    r.left = R.left + kMarkSize;
  } else {
    x = R.left + (R.Width() - need) / 2;
    r.left = x + kMarkSize;
    r.right = x + need + 1;
  }
  const int y = R.top;
  const unsigned flags = GT_CENTER | GT_BOTTOM | GT_END_ELLIPSIS;
  // No room for the mark: the caption takes its place from the cell's left edge, and the face
  // stays empty.
  if (R.Width() < kMarkSize) {
    r.left -= kMarkSize;
    dc.DrawText(r, caption, flags, text, GridFont::Cell);
    return;
  }
  dc.DrawCheckImage((nCheck == 1 ? 1 : 0) + nGrey, x, y);
  dc.DrawText(r, caption, flags, text, GridFont::Cell);
  m_rcFace = {x, y, x + kMarkSize, y + kMarkSize};
}
