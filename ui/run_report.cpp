/*
 * Builds the end-of-run report. keywords_to_retry gathers the summary's keyword lists into one
 * list, each keyword once; the dialog shows the totals and lists, and its retry button emits that
 * list and then closes with accept.
 */
#include "ui/run_report.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>

#include "collect/run/collection_run.h"
#include "ui/qt_text.h"

namespace vd {

QStringList keywords_to_retry(const RunSummary& summary) {
  QStringList keywords;
  QSet<QString> seen;
  // Duplicates are compared after conversion to QString; the first occurrence keeps its place.
  const auto add = [&](const std::vector<std::string>& list) {
    for (const std::string& keyword : list) {
      QString k = gbk_to_qstring(keyword);
      if (!seen.contains(k)) {
        seen.insert(k);
        keywords << k;
      }
    }
  };
  // Order of the result: unwritable, then each trouble outcome in kTroubleOutcomes order, then
  // blocked, then not collected.
  add(summary.unwritable_keywords);
  for (const PageOutcome kind : kTroubleOutcomes) add(summary.troubled_keywords(kind));
  add(summary.blocked_keywords);
  add(summary.not_collected_keywords);
  return keywords;
}

RunReportDialog::RunReportDialog(const QString& totals, const QString& lists, QStringList retry,
                                 QWidget* parent)
    : QDialog(parent), retry_(std::move(retry)) {
  setObjectName("采集报告");
  setWindowTitle(QString::fromUtf8("信息："));
  auto* layout = new QVBoxLayout(this);
  totals_label = new QLabel(totals, this);
  totals_label->setTextFormat(Qt::PlainText);
  totals_label->setWordWrap(true);
  layout->addWidget(totals_label);
  lists_view = new QPlainTextEdit(lists, this);
  lists_view->setReadOnly(true);
  lists_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(lists_view, 1);

  auto* row = new QHBoxLayout;
  retry_button =
      new QPushButton(QString::fromUtf8("把这些关键词放回关键词框 (%1 个)").arg(retry_.size()), this);
  retry_button->setEnabled(!retry_.isEmpty());
  // With auto-default off, Enter goes to OK rather than to the retry button.
  retry_button->setAutoDefault(false);
  ok_button = new QPushButton(QString::fromUtf8("确定"), this);
  ok_button->setDefault(true);
  row->addWidget(retry_button);
  row->addStretch(1);
  row->addWidget(ok_button);
  layout->addLayout(row);
  connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
  // The signal is emitted before accept, so receivers get the keywords while the dialog is still
  // open.
  connect(retry_button, &QPushButton::clicked, this, [this] {
    emit retry_requested(retry_);
    accept();
  });

  // A size that fits the screen whatever the lists hold: they scroll inside.
  const QScreen* screen =
      parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
  const int width = std::min(560, room.width() * 9 / 10);
  const int height = std::min(380, room.height() * 9 / 10);
  setMaximumSize(room.width(), room.height());
  resize(width, height);
}

}  // namespace vd
