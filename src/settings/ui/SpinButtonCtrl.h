#pragma once
// An up-down control beside a read-only number field (its buddy): its two
// arrows, and the Up and Down keys in the field, step the field's number
// within a range. Every step writes the new number into the field, so the
// field's change is the one notice of a new value.

#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

class CSpinButtonCtrl : public QWidget {
 public:
  CSpinButtonCtrl(QLineEdit* pBuddy, QWidget* parent);

  void SetRange(int nLower, int nUpper);
  // The field's number when it is one within the range; none otherwise.
  std::optional<int> GetPos() const;
  // Steps the field's number by nDelta, staying within the range; a number
  // outside the range (or none) steps from the nearer end.
  void Step(int nDelta);

  QToolButton* UpButton() const { return m_pUp; }
  QToolButton* DownButton() const { return m_pDown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLineEdit* m_pBuddy;
  QToolButton* m_pUp;
  QToolButton* m_pDown;
  int m_nLower = 0;
  int m_nUpper = 100;
};
