// Shows the window on the X display it runs on and saves a picture of the screen area it covers: with
// its form defaults, or with --run during a run against the fixture engine on 127.0.0.1 (each answer
// slowed, so that the picture catches the run between pages). Used by scripts/screenshot.sh under Xvfb;
// never part of the program.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/support/fixture_engine.h"
#include "tests/ui/window_harness.h"
#include "ui/qt_text.h"
#include "web/connect_to.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool during_run = argc == 3 && std::strcmp(argv[2], "--run") == 0;
  if (argc != 2 && !during_run) {
    std::fprintf(stderr, "usage: verodero_screenshot OUTPUT.png [--run]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  std::unique_ptr<vd::test::FixtureEngine> engine;
  vd::test::AnsweringDesktop desktop;
  vd::test::WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.show();
  if (during_run) {
    vd::test::FixtureOptions fixture;
    fixture.pages = 5;
    fixture.entries = 10;
    fixture.delay = std::chrono::milliseconds(300);
    engine = std::make_unique<vd::test::FixtureEngine>(fixture);
    for (const std::string& entry : engine->connect_to_all()) vd::add_connect_to(entry);
    window.set_keyword_text("caffeine\r\nsleep\r\ncoffee");
    window.编辑框保存目录->setText(QString::fromStdString(harness.folder.file("out")));
    window.编辑框等待毫秒->setText("0");
    QTimer::singleShot(300, [&] { window.按钮立即采集->click(); });
  }
  int code = 1;
  QTimer::singleShot(during_run ? 4500 : 1500, [&] {
    QRect frame = window.frameGeometry();
    QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    code = shot.save(output, "PNG") ? 0 : 1;
    if (during_run) window.run().request_stop();
    QApplication::quit();
  });
  QApplication::exec();
  return code;
}
