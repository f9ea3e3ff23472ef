// Shows the window on the X display it runs on and saves a picture of the screen area it covers. Used by
// scripts/screenshot.sh under Xvfb; never part of the program.
//   verodero_screenshot OUTPUT.png            the window with its form defaults
//   verodero_screenshot OUTPUT.png running    a run in progress: csv, two keywords at once through two
//                                             proxies, against the test engine on 127.0.0.1
//   verodero_screenshot OUTPUT.png settings   the 更多设置 dialog over the window
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "tests/support/fixture_engine.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/ui/window_harness.h"
#include "ui/more_settings.h"
#include "web/connect_to.h"

namespace {

bool grab(QWidget& widget, const QString& output) {
  const QRect frame = widget.frameGeometry();
  QPixmap shot = widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return shot.save(output, "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: verodero_screenshot OUTPUT.png [running|settings]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  const std::string mode = argc == 3 ? argv[2] : "";
  vd::test::AnsweringDesktop desktop;
  vd::test::FixtureEngine engine({.pages = 3, .entries = 5, .delay = std::chrono::milliseconds(60)});
  vd::test::ForwardingProxy first({.address = "127.0.0.2", .upstream = engine.server().authority()});
  vd::test::ForwardingProxy second({.address = "127.0.0.3", .upstream = engine.server().authority()});
  for (const std::string& entry : engine.connect_to_all()) vd::add_connect_to(entry);

  vd::test::WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.show();
  int code = 1;
  int wait_ms = 1500;
  std::unique_ptr<vd::MoreSettingsDialog> dialog;
  if (mode == "running" || mode == "--run") {
    vd::MoreSettings more;
    more.format = vd::RecordFormat::csv;
    more.jobs = 2;
    more.proxies = first.url() + " " + second.url();
    window.set_more_settings(more);
    window.编辑框保存目录->setText(QString::fromStdString(harness.folder.path()));
    window.编辑框搜索页数->setText("3");
    window.编辑框等待毫秒->setText("1");
    QString keywords;
    for (const char* k : {"外星人", "2012", "火星探测", "月球背面", "黑洞照片", "引力波", "暗物质", "彗星",
                          "小行星", "空间站", "登月", "土星环", "木星", "银河系", "宇宙射线", "脉冲星"})
      keywords += QString::fromUtf8(k) + "\n";
    window.编辑框关键词->setPlainText(keywords);
    QTimer::singleShot(300, [&] { window.按钮立即采集->click(); });
    wait_ms = 9000;
  } else if (mode == "settings") {
    dialog = std::make_unique<vd::MoreSettingsDialog>(window.more_settings(), window.编辑框等待毫秒->text(),
                                                      &window);
    dialog->show();
  }
  QTimer::singleShot(wait_ms, [&] {
    code = grab(dialog ? static_cast<QWidget&>(*dialog) : window, output) ? 0 : 1;
    if (window.run_active()) window.run().request_stop();
    QApplication::quit();
  });
  QApplication::exec();
  return code;
}
