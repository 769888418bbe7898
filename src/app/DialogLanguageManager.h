#pragma once
// CDialogLanguageManager: the modal chooser of the UI language. Thirteen
// rows of a radio button, a flag and the language's name; a click on any of
// the three picks that language, and the chooser re-labels itself in it at
// once, so the user sees the choice before confirming it. OK keeps the
// choice (the caller passes it to CUpdaterDlg::SetLanguage); Cancel drops it.

#include "app/BoxDialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QCheckBox;

class CDialogLanguageManager : public CBoxDialog {
  Q_OBJECT
 public:
  explicit CDialogLanguageManager(QWidget* pOwner = nullptr);

  // Preset by the caller before exec(); read afterwards.
  int m_nSelectedLanguage = 0;
  // The voice-prompt flag: returned as preset (the chooser shows no control
  // for it).
  int m_bApplyToVoicePrompt = 1;

  // Re-labels the chooser in m_nSelectedLanguage and checks its radio.
  void UpdateTexts();
  // A click on a row (radio, flag or label) of language nLanguage.
  void OnLanguageClicked(int nLanguage);

  // Rows from top to bottom: the language index of each.
  static constexpr int kRowLanguage[13] = {0, 1, 6, 3, 2, 7, 8, 9, 5, 4, 10, 11, 12};

  QGroupBox* m_groupBox = nullptr;        // 1143
  QRadioButton* m_radios[13] = {};        // by language index
  QLabel* m_flags[13] = {};               // by language index
  QLabel* m_labels[13] = {};              // by language index
  QCheckBox* m_checkApply = nullptr;      // 1165, hidden and disabled
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;

  int exec() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
};
