#include "support/CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace testsupport {

namespace {

// The text a button shows: "&&" is an ampersand, a single "&" marks the
// shortcut letter and is not drawn.
QString ShownCaption(const QString& text) {
  QString shown;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

class Walker {
 public:
  explicit Walker(const CaptionRoom& room) : m_room(room) {}

  void Check(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(button);
    if (auto* group = qobject_cast<QGroupBox*>(w)) CheckGroupBox(group);
    if (auto* combo = qobject_cast<QComboBox*>(w)) CheckComboBox(combo);
    if (auto* list = qobject_cast<QListWidget*>(w)) CheckList(list);
  }

  std::vector<OverflowingText> m_found;

 private:
  std::string Where(const QWidget* w) const {
    const QWidget* window = w->window();
    return QString("%1 %2: %3 %4")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
             QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .toStdString();
  }

  void Report(const QWidget* w, const QString& text, int nNeeded, int nRoom, bool bHeight = false) {
    m_found.push_back({Where(w), text.toStdString(), nNeeded, nRoom, bHeight});
  }

  void CheckWidth(const QWidget* w, const QString& text, const QFont& font, int nRoom) {
    const int nNeeded = QFontMetrics(font).horizontalAdvance(text);
    if (nNeeded > nRoom) Report(w, text, nNeeded, nRoom);
  }

  void CheckLabel(QLabel* label) {
    // A label of a buddy (a field's name in Qt's own dialogs) draws its
    // shortcut's "&" as a button does: not at all.
    const QString text = label->buddy() != nullptr ? ShownCaption(label->text()) : label->text();
    if (text.trimmed().isEmpty() || label->textFormat() == Qt::RichText) return;
    QRect r = label->contentsRect();
    const int m = label->margin();
    r.adjust(m, m, -m, -m);
    // The indent keeps the text off the edge it is aligned to.
    if (const int nIndent = label->indent(); nIndent > 0) {
      const Qt::Alignment a = label->alignment();
      if (a & Qt::AlignLeft) r.setLeft(r.left() + nIndent);
      if (a & Qt::AlignRight) r.setRight(r.right() - nIndent);
      if (a & Qt::AlignTop) r.setTop(r.top() + nIndent);
      if (a & Qt::AlignBottom) r.setBottom(r.bottom() - nIndent);
    }
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
      const QRect needed = fm.boundingRect(r, int(label->alignment()) | Qt::TextWordWrap, text);
      // Wrapping lets a line end in a closing full-width mark that reaches
      // a fraction of a pixel past the edge (the mark's ink sits on its
      // left): a pixel of rounding is not a cut text.
      if (needed.width() > r.width() + 1) Report(label, text, needed.width(), r.width());
      if (needed.height() > r.height()) Report(label, text, needed.height(), r.height(), true);
      return;
    }
    const QStringList lines = text.split('\n');
    int nWidth = 0;
    for (const QString& line : lines) {
      CheckWidth(label, line, label->font(), r.width());
      nWidth = qMax(nWidth, fm.horizontalAdvance(line));
    }
    const int nHeight = fm.height() + int(lines.size() - 1) * fm.lineSpacing();
    if (nHeight > r.height()) Report(label, text, nHeight, r.height(), true);
    const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                            QSize(qMin(nWidth, r.width()), qMin(nHeight, r.height())), r);
    CheckUncovered(label, text, drawn);
  }

  // A text that a control stacked above it hides in part is cut as much as
  // one too wide: the siblings painted after w must leave its text free.
  void CheckUncovered(QWidget* w, const QString& text, const QRect& drawn) {
    const QWidget* parent = w->parentWidget();
    if (parent == nullptr) return;
    const QRect onParent = drawn.translated(w->pos()).intersected(w->geometry());
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
      const auto* above = qobject_cast<const QWidget*>(siblings[i]);
      if (above == nullptr || above->isWindow() || !above->isVisibleTo(parent)) continue;
      const QRect covered = onParent.intersected(above->geometry());
      if (covered.isEmpty()) continue;
      m_found.push_back({Where(w) + " under " + above->metaObject()->className() + " " +
                             above->objectName().toStdString(),
                         text.toStdString(), onParent.width(), onParent.width() - covered.width()});
    }
  }

  void CheckButton(QAbstractButton* button) {
    const QString text = ShownCaption(button->text());
    if (text.trimmed().isEmpty()) return;
    const QRect own = m_room ? m_room(button) : QRect();
    if (!own.isEmpty()) {
      CheckWidth(button, text, button->font(), own.width());
      return;
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    const QRect r = button->style()->subElementRect(contents, &option, button);
    int nRoom = r.width();
    if (!button->icon().isNull()) nRoom -= button->iconSize().width() + 4;
    CheckWidth(button, text, button->font(), nRoom);
  }

  void CheckGroupBox(QGroupBox* group) {
    const QString title = ShownCaption(group->title());
    if (title.isEmpty()) return;
    // The title stands on the frame, a few pixels in from either side.
    const int nRoom = group->width() - 2 * group->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, group);
    CheckWidth(group, title, group->font(), nRoom);
  }

  void CheckComboBox(QComboBox* combo) {
    if (combo->currentText().isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                       combo);
    CheckWidth(combo, combo->currentText(), combo->font(), field.width());
  }

  void CheckList(QListWidget* list) {
    // Entries keep a small margin from the list's inner edges.
    const int nMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int nRoom = list->viewport()->width() - 2 * nMargin;
    // A list that opens to offer its entries shows each of them whole,
    // without scrolling: it needs the height of all its rows.
    const QRect shown = list->viewport()->rect();
    int nRows = 0;
    for (int i = 0; i < list->count(); ++i) nRows += list->visualItemRect(list->item(i)).height();
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      CheckWidth(list, item->text(), item->font(), nRoom);
      if (!shown.contains(list->visualItemRect(item))) Report(list, item->text(), nRows, shown.height(), true);
    }
  }

  CaptionRoom m_room;
};

}  // namespace

std::vector<OverflowingText> FindOverflowingTexts(QWidget* root, const CaptionRoom& room) {
  Walker walker(room);
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (w->window() != root->window()) continue;
    if (w != root && !w->isVisibleTo(root)) continue;
    walker.Check(w);
  }
  return walker.m_found;
}

std::string DescribeOverflows(const std::vector<OverflowingText>& texts) {
  std::string out;
  for (const OverflowingText& t : texts) {
    out += t.where + ": \"" + t.text + "\" needs " + std::to_string(t.nNeeded) + (t.bHeight ? " px of height, " : " px, ") +
           "has " + std::to_string(t.nRoom) + "\n";
  }
  return out;
}

}  // namespace testsupport
