// The message at the end of a run that met trouble: the totals in a few lines, the keyword lists in a
// scrollable part, and a button that puts the keywords that did not come out whole back into the keyword
// box. However many keywords are listed, the box fits the screen it is shown on.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vd {

struct RunSummary;

// The keywords of the summary that did not come out whole (troubled, not written, left by a block or cut
// short by a stop), in the run's order, each once.
QStringList keywords_to_retry(const RunSummary& summary);

class RunReportDialog : public QDialog {
  Q_OBJECT
 public:
  // totals: the first lines; lists: the keyword lists, one list a line.
  RunReportDialog(const QString& totals, const QString& lists, QStringList retry, QWidget* parent);

  QLabel* totals_label;
  QPlainTextEdit* lists_view;
  QPushButton* ok_button;
  QPushButton* retry_button;  // disabled when there is nothing to retry

 signals:
  void retry_requested(const QStringList& keywords);

 private:
  QStringList retry_;
};

}  // namespace vd
