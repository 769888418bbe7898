#pragma once
// An up-down control beside a read-only number field (its buddy): its two
// arrows, and the Up and Down keys in the field, step the field's number
// within a range. Every step writes the new number into the field, so the
// field's change is the one notice of a new value.

#include <QElapsedTimer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

class CSpinButtonCtrl : public QWidget {
 public:
  CSpinButtonCtrl(QLineEdit* pBuddy, QWidget* parent);

  void SetRange(int nLower, int nUpper);
  // A click (or key) steps nStep; an arrow held down for nFastAfterMs
  // milliseconds steps nFastStep from then on. The default steps 1.
  void SetSteps(int nStep, int nFastStep, int nFastAfterMs);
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
  // The step of an arrow click, by how long the arrow has been held.
  int ClickStep() const;

  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 1;
  int m_nFastStep = 1;
  int m_nFastAfterMs = 0;
  QElapsedTimer m_held;  // since the arrow now down was pressed
};
