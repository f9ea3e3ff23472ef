// The window as a program that a test kills: over the settings folder given, it takes up the run that did
// not end (继续), or else starts a run of the keywords given into the output folder, and exits 0 when the
// run has ended. Once a run has ended (its journal is among those of the runs that ended), it starts no
// other: a kill between the run's end and the program's exit leaves nothing to do. Message boxes are
// answered OK.
//
//   ui_window_kill_child SETTINGS_FOLDER OUTPUT_FOLDER KEYWORDS ONE_FILE [CONNECT_TO...]
//
// KEYWORDS: one a line, UTF-8. ONE_FILE: the file for every keyword's lines; empty: a file per keyword.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include "system/settings_file.h"
#include "tests/ui/window_harness.h"
#include "text/regex_service.h"
#include "ui/main_window.h"
#include "ui/more_settings.h"
#include "ui/qt_text.h"
#include "web/connect_to.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 5) return 2;
  for (int i = 5; i < argc; ++i)
    if (!vd::add_connect_to(argv[i])) return 3;
  vd::test::AnsweringDesktop desktop;
  vd::SettingsFile settings;
  settings.set_file(std::string(argv[1]) + "/verodero.ini");
  vd::RegexService titles;
  vd::test::RecordingShell shell;
  vd::MainWindow window({settings, titles, shell});
  window.set_close_action({});

  const bool ended_before = std::filesystem::exists(std::string(argv[1]) + "/verodero-journal.jsonl");
  if (window.unfinished_run_found()) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        answer.stop();
        box->defaultButton()->click();
      }
    });
    answer.start(5);
    window.offer_to_resume();
  } else if (ended_before) {
    return 0;
  } else {
    window.编辑框保存目录->setText(QString::fromUtf8(argv[2]));
    window.set_keyword_text(vd::qstring_to_gbk(QString::fromUtf8(argv[3])));
    window.编辑框保存模板->setText(QString::fromUtf8("#网址# #标题#"));
    window.编辑框搜索页数->setText("2");
    window.编辑框等待毫秒->setText("0");
    vd::MoreSettings more;
    more.merged_file = argv[4];
    window.set_more_settings(more);
    window.start_or_stop();
  }
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&window] {
    if (!window.run_active()) QCoreApplication::exit(0);
  });
  poll.start(10);
  return QApplication::exec();
}
