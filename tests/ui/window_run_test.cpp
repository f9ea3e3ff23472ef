// A collection run driven from the window's button against the fixture engine on 127.0.0.1.
#include <dirent.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "system/clock.h"
#include "tests/support/fixture_engine.h"
#include "tests/ui/window_harness.h"
#include "text/gbk_literal.h"
#include "ui/qt_text.h"
#include "web/connect_to.h"
#include "web/page_decoding.h"

using namespace vd::literals;
using vd::gbk_to_qstring;
using vd::test::FixtureEngine;
using vd::test::WindowHarness;

namespace {

// Turns the UTF-8 literals of this file into QString, so that they can be compared with captions
// and status texts.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The files in a folder whose names start with prefix (GBK name as UTF-8 on disk), sorted.
std::vector<std::string> files_starting(const std::string& folder, const std::string& prefix_gbk) {
  std::vector<std::string> found;
  std::string prefix = vd::gbk_to_utf8(prefix_gbk);
  // A folder that cannot be opened gives an empty list rather than a failure.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      // rfind at position 0 is a starts-with test; an empty prefix matches every entry readdir
      // gives, "." and ".." included, which is why the whole-folder counts below add two.
      if (std::string(e->d_name).rfind(prefix, 0) == 0) found.push_back(folder + "/" + e->d_name);
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// One engine serves every test of the class, at two pages of two results per keyword; each test
// makes its own harness and output folder.
class WindowRunTest : public QObject {
  Q_OBJECT

 private slots:
  // The engine's connect-to entries are added once for the class and removed at its end, so all
  // requests reach the fixture engine.
  void initTestCase() {
    for (const std::string& entry : engine_.connect_to_all()) QVERIFY(vd::add_connect_to(entry));
  }
  void cleanupTestCase() { vd::clear_connect_to(); }
  // Each test expects exactly one final message, so the messages of earlier tests are dropped
  // first.
  void init() { desktop_.shown.clear(); }

  void run_collects_every_keyword();
  void button_stops_a_run();
  void edits_during_a_run_take_effect();
  void closing_during_a_run_stops_it_first();
  void bing_button_collects_from_bing();
  void template_takes_every_placeholder();

 private:
  // The keyword box takes GBK bytes, so the UTF-8 literal goes through QString to GBK; the window
  // is shown only after every field is set.
  void prepare(vd::MainWindow& w, const WindowHarness& h, const char* keywords, const char* pause) {
    w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
    w.set_keyword_text(vd::qstring_to_gbk(u(keywords)));
    w.编辑框等待毫秒->setText(pause);
    w.编辑框保存模板->setText(u("#网址# #标题#"));
    w.show();
  }

  FixtureEngine engine_{vd::test::FixtureOptions{2, 2}};
  vd::test::AnsweringDesktop desktop_;
};

void WindowRunTest::run_collects_every_keyword() {
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  // The spaces around 外星人 and the empty line must not become keywords: only "外星人_" and "2012_"
  // files are expected.
  prepare(w, h, " 外星人 \r\n\r\n2012", "0");
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  // The click has returned to the event loop, which carries the run on.
  QVERIFY(w.run_active());
  QVERIFY(h.wait_for_run_end());

  // Two keywords of two pages of two results: the count rises by 2 per page, 2, 4, 6, 8.
  const QStringList captions = {u("停止采集"),   u("已采集数 2"), u("已采集数 4"),
                                u("已采集数 6"), u("已采集数 8"), u("开始采集")};
  QCOMPARE(w.captions, captions);
  QCOMPARE(w.状态条窗格0->text(), u("就绪"));
  QVERIFY(w.状态条窗格1->text().startsWith(u("已采集完成！总采集数量 8 耗时 ")));
  QCOMPARE(desktop_.shown.size(), 1u);
  QCOMPARE(desktop_.shown[0].text, w.状态条窗格1->text());
  QCOMPARE(desktop_.shown[0].title, u("信息："));

  for (const std::string& keyword : {"外星人"_gbk, std::string("2012")}) {
    std::vector<std::string> files = files_starting(h.folder.path(), keyword + "_");
    QCOMPARE(files.size(), 1u);
    QCOMPARE(vd::test::read_file(files[0]),
             engine_.expected_file(vd::test::kFixtureBaidu, keyword, 1, 2, "#网址# #标题#"_gbk));
  }
  // Four entries means the two files and nothing more, so no hidden folder is left behind.
  QCOMPARE(files_starting(h.folder.path(), "").size(), 4u);  // ".", "..", and the two files
}

void WindowRunTest::button_stops_a_run() {
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  prepare(w, h, "外星人\r\n2012", "5");
  // The second click lands in the pause after the first page, handled by the window's event loop.
  w.on_caption = [&w](const QString& caption) {
    // The click is posted to run after this handler returns, from the event loop, during the
    // pause; the button as context drops it if the button is gone.
    if (caption == u("已采集数 2")) QTimer::singleShot(0, w.按钮立即采集, [&w] { w.按钮立即采集->click(); });
  };
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  QVERIFY(clock.elapsed() < 4000);  // the five-second pause was cut short

  // 停止采集中 appears between the click and the run's end, and no further count follows 2.
  const QStringList captions = {u("停止采集"), u("已采集数 2"), u("停止采集中"), u("开始采集")};
  QCOMPARE(w.captions, captions);
  QCOMPARE(desktop_.shown.size(), 1u);
  QVERIFY(desktop_.shown[0].text.startsWith(u("已停止！总采集数量 2 耗时 ")));
  // 外星人 is listed too, since it got only one of its two pages.
  QVERIFY(desktop_.shown[0].text.endsWith(u("\n因停止未采集或未采集完的关键词 2 个：外星人，2012")));
  QCOMPARE(files_starting(h.folder.path(), "外星人_"_gbk).size(), 1u);
  QCOMPARE(files_starting(h.folder.path(), "2012_").size(), 0u);
  // The stopped keyword's file is in place with the page it got, and the hidden folder its lines were
  // written in is gone.
  QCOMPARE(vd::test::read_file(files_starting(h.folder.path(), "外星人_"_gbk)[0]),
           engine_.expected_file(vd::test::kFixtureBaidu, "外星人"_gbk, 1, 1, "#网址# #标题#"_gbk));
  // Only "." and ".." besides the one file.
  QCOMPARE(files_starting(h.folder.path(), "").size(), 3u);  // ".", "..", and the file
}

void WindowRunTest::edits_during_a_run_take_effect() {
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  prepare(w, h, "外星人\r\n2012", "0");
  // The template is held for a keyword's pages: an edit during 外星人 applies from 2012 on.
  w.on_caption = [&w](const QString& caption) {
    // The edit comes after 外星人's first page; both of its pages must still use the old template.
    if (caption == u("已采集数 2")) w.编辑框保存模板->setText(u("#标题#"));
  };
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  const std::vector<std::string> first = files_starting(h.folder.path(), "外星人_"_gbk);
  QCOMPARE(first.size(), 1u);
  QCOMPARE(vd::test::read_file(first[0]),
           engine_.expected_file(vd::test::kFixtureBaidu, "外星人"_gbk, 1, 2, "#网址# #标题#"_gbk));
  const std::vector<std::string> second = files_starting(h.folder.path(), "2012_");
  QCOMPARE(second.size(), 1u);
  QCOMPARE(vd::test::read_file(second[0]),
           engine_.expected_file(vd::test::kFixtureBaidu, "2012", 1, 2, "#标题#"_gbk));
}

void WindowRunTest::closing_during_a_run_stops_it_first() {
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  prepare(w, h, "外星人\r\n2012", "5");
  w.on_caption = [&w, &h](const QString& caption) {
    if (caption != u("已采集数 2")) return;
    // The close is made from the event loop, not from inside the caption callback, with the window
    // as context.
    QTimer::singleShot(0, &w, [&w, &h] {
      w.close();
      // Saved at once; the program's end waits for the run.
      QVERIFY(h.settings_contents().find("保存模板=#网址# #标题#"_gbk) != std::string::npos);
      QCOMPARE(h.close_actions, 0);
    });
  };
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  // The close action runs once, only after the run has ended.
  QCOMPARE(h.close_actions, 1);
  QCOMPARE(w.captions.last(), u("开始采集"));
  // The run stopped during 外星人's pause, so 2012 never got a file.
  QCOMPARE(files_starting(h.folder.path(), "2012_").size(), 0u);
}

namespace {

// Serves one page's bytes, decoded as the network would decode them, for every address.
class OnePageWeb : public vd::test::PageSource {
 public:
  explicit OnePageWeb(std::string bytes) : bytes_(std::move(bytes)) {}
  std::vector<std::string> fetched;
  // Goes through fetch, so that both paths record the address in fetched.
  std::string fetch_page(std::string_view url, std::string* final_url) override {
    return fetch({std::string(url), {}}).text;
  }
  vd::FetchedPage fetch(const vd::PageRequest& request) override {
    fetched.push_back(request.url);
    vd::FetchedPage page;
    page.body = bytes_;
    // No charset is given with the content type, so the decoding comes from the bytes themselves.
    page.text = vd::decode_page_body(bytes_, "text/html");
    page.final_url = request.url;
    return page;
  }
  // An empty target for every redirect query.
  std::string query_redirect_target(std::string_view) override { return {}; }

 private:
  std::string bytes_;
};

}  // namespace

// The fifth button asks Bing, and its page is read by the table's structure.
void WindowRunTest::bing_button_collects_from_bing() {
  // The same saved page answers every address.
  OnePageWeb web(vd::test::read_file(std::string(VERODERO_SOURCE_DIR) +
                                     "/tests/collect/real-pages/bing-2026-caffeine-sleep.html"));
  WindowHarness h(nullptr, &web);
  vd::test::RecordingWindow& w = h.window();
  prepare(w, h, "caffeine", "0");
  w.编辑框保存模板->setText(u("#网址#"));
  QTest::mouseClick(w.单选框必应, Qt::LeftButton);
  // Clicking the fifth radio button leaves it the only engine selected.
  QCOMPARE(w.engine_buttons(), (std::array<bool, vd::kEngineCount>{false, false, false, false, true}));
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());

  // One request per page of the two asked for; only the first one's address is checked.
  QCOMPARE(web.fetched.size(), 2u);  // the second page repeats the first
  QVERIFY(web.fetched[0].starts_with("https://www.bing.com/search?q=caffeine&first=1"));
  const std::vector<std::string> files = files_starting(h.folder.path(), "caffeine_");
  QCOMPARE(files.size(), 1u);
  const std::string text = vd::test::read_file(files[0]);
  QVERIFY(text.starts_with("https://www.sleepfoundation.org/nutrition/caffeine-and-sleep\r\n"));
  // Ten line ends in the whole file, across both pages.
  QCOMPARE(std::count(text.begin(), text.end(), '\n'), 10);
}

void WindowRunTest::template_takes_every_placeholder() {
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  prepare(w, h, "外星人", "0");
  w.编辑框保存模板->setText(u("#排名#|#页号#|#引擎#|#关键词#|[#摘要#]|#网址#|#标题#|#时间#"));
  // The date is read before the run starts; only the text up to 日 is compared, so the minutes and
  // seconds of the write may differ.
  const std::string today = vd::datetime_text(vd::local_now());
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  std::vector<std::string> files = files_starting(h.folder.path(), "外星人_"_gbk);
  QCOMPARE(files.size(), 1u);
  const std::string contents = vd::test::read_file(files[0]);
  // Two pages of two results; the time ends each line.
  std::size_t start = 0;
  for (int rank = 1; rank <= 4; ++rank) {
    // rank 1 gives page 1 entry 1, rank 2 page 1 entry 2, rank 3 page 2 entry 1, rank 4 page 2
    // entry 2.
    const int page = (rank + 1) / 2;
    const int entry = (rank + 1) % 2 + 1;
    // 摘要 expands to nothing for these results, so its brackets stay empty; everything before the
    // time must match byte for byte.
    const std::string expected =
        std::to_string(rank) + "|" + std::to_string(page) + "|" + "百度|外星人|[]|"_gbk +
        FixtureEngine::expected_link(vd::test::kFixtureBaidu, "外星人"_gbk, page, entry) + "|" +
        FixtureEngine::expected_title("外星人"_gbk, page, entry) + "|";
    const std::size_t end = contents.find("\r\n", start);
    QVERIFY(end != std::string::npos);
    const std::string line = contents.substr(start, end - start);
    QVERIFY2(line.starts_with(expected), vd::gbk_to_utf8(line).c_str());
    const std::string time = line.substr(expected.size());
    QCOMPARE(time.substr(0, time.find("日"_gbk)), today.substr(0, today.find("日"_gbk)));
    // Skips the two bytes of "\r\n" to reach the next line.
    start = end + 2;
  }
  // Ending exactly at the file's size shows that nothing follows the fourth line.
  QCOMPARE(start, contents.size());
}

QTEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
