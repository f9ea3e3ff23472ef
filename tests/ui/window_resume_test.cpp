// A window run killed in the middle, and what 继续 and 放弃 make of what it left: each keyword's file
// once and whole, no half file beside it, no hidden folder left; one file for all with each keyword's
// lines once.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "collect/run/collection_run.h"
#include "tests/support/fixture_engine.h"
#include "tests/ui/window_harness.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "ui/more_settings.h"
#include "web/connect_to.h"

using namespace vd::literals;
using vd::test::FixtureEngine;
using vd::test::WindowHarness;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* kTemplate = "#网址# #标题#";
const char* const kKeywords[] = {"甲", "乙", "丙"};

// Where the first run is when the program is killed.
enum class Kill {
  pausing,  // the second keyword waits its pause after its first page (its lines are in a partial file)
  asking,   // the second keyword has asked for its second page, which the engine is slow to give
  moving,   // the second keyword's journal line is written, but its file is still in the hidden folder
};

// Answers the next 上次的采集没有完成 question with the button of that caption.
void answer_resume_question(const QString& caption) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, caption] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer->stop();
    timer->deleteLater();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
  });
  timer->start();
}

// The entries of a folder (UTF-8 names): those that start with "." apart.
struct Listing {
  std::vector<std::string> visible;  // full paths, sorted
  std::vector<std::string> hidden;   // names
};

Listing list(const std::string& folder) {
  Listing l;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("."))
      l.hidden.push_back(name);
    else
      l.visible.push_back(entry.path().string());
  }
  std::sort(l.visible.begin(), l.visible.end());
  return l;
}

std::vector<std::string> files_of(const Listing& l, const std::string& keyword) {
  std::vector<std::string> found;
  for (const std::string& path : l.visible)
    if (std::filesystem::path(path).filename().string().starts_with(keyword + "_")) found.push_back(path);
  return found;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The searches the engine got for a keyword (its pages, not the redirect queries).
std::size_t searches_of(FixtureEngine& engine, const std::string& keyword) {
  std::string wd = "wd=";
  for (const unsigned char c : keyword) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    wd += hex;
  }
  std::size_t n = 0;
  for (const auto& request : engine.server().requests())
    if (request.raw.find(wd + "&") != std::string::npos || request.raw.find(wd + " ") != std::string::npos)
      ++n;
  return n;
}

}  // namespace

class WindowResumeTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { vd::clear_connect_to(); }

  void killed_run_goes_on_with_each_file_once_and_whole_data();
  void killed_run_goes_on_with_each_file_once_and_whole();
  void giving_up_keeps_the_finished_files_and_nothing_else();
  void one_file_for_all_gets_each_keyword_once();
  void giving_up_one_file_cuts_off_what_the_kill_left();

 private:
  // Starts a run of 甲 乙 丙 (two pages each) and kills the program at the moment given; more: the
  // further settings.
  void run_and_kill(WindowHarness& h, Kill kill, const vd::MoreSettings& more = {});

  vd::test::AnsweringDesktop desktop_;
};

void WindowResumeTest::run_and_kill(WindowHarness& h, Kill kill, const vd::MoreSettings& more) {
  bool killed = false;
  vd::test::RecordingWindow& w = h.window();
  w.set_more_settings(more);
  w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
  w.编辑框保存模板->setText(u(kTemplate));
  w.set_keyword_text("甲\r\n乙\r\n丙"_gbk);
  w.编辑框搜索页数->setText("2");
  w.编辑框等待毫秒->setText("0");
  w.show();
  w.on_progress = [&](const vd::KeywordProgress& p) {
    using Stage = vd::KeywordProgress::Stage;
    if (p.index != 1 && !(kill == Kill::moving && p.index == 2)) return;
    switch (kill) {
      case Kill::pausing:
        if (p.stage == Stage::page && p.page == 1 && p.lines > 0) {
          w.编辑框等待毫秒->setText("60");
          killed = true;
        }
        break;
      case Kill::asking:
        if (p.stage == Stage::page && p.page == 2) killed = true;
        break;
      case Kill::moving:
        if (p.stage == Stage::started && p.index == 2) {
          w.编辑框等待毫秒->setText("60");
          killed = true;
        }
        break;
    }
  };
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return killed; }, 30000));
  h.reopen();
  if (kill == Kill::moving) {
    // As a kill between 乙's journal line and its move leaves it: the file under its name in the hidden
    // folder (which 丙's partial file is in).
    const Listing l = list(h.folder.path());
    const std::vector<std::string> second = files_of(l, "乙");
    QCOMPARE(second.size(), 1u);
    QCOMPARE(l.hidden.size(), 1u);
    const std::filesystem::path from(second[0]);
    std::filesystem::rename(from, std::filesystem::path(h.folder.file(l.hidden[0])) / from.filename());
  }
}

void WindowResumeTest::killed_run_goes_on_with_each_file_once_and_whole_data() {
  QTest::addColumn<int>("kill");
  QTest::newRow("pausing after a page") << static_cast<int>(Kill::pausing);
  QTest::newRow("asking for a page") << static_cast<int>(Kill::asking);
  QTest::newRow("moving the file into place") << static_cast<int>(Kill::moving);
}

void WindowResumeTest::killed_run_goes_on_with_each_file_once_and_whole() {
  QFETCH(int, kill);
  // Slow answers in the middle of which the program is killed.
  const auto delay = std::chrono::milliseconds(static_cast<Kill>(kill) == Kill::asking ? 200 : 0);
  FixtureEngine engine({.pages = 2, .entries = 2, .delay = delay});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  run_and_kill(h, static_cast<Kill>(kill));
  if (QTest::currentTestFailed()) return;
  const std::string line_template = vd::utf8_to_gbk(kTemplate);
  const auto whole = [&](const char* keyword) {
    return engine.expected_file(vd::test::kFixtureBaidu, vd::utf8_to_gbk(keyword), 1, 2, line_template);
  };

  // What the kill leaves: 甲 finished and in place; 乙, cut off, nowhere among the user's files.
  Listing left = list(h.folder.path());
  QCOMPARE(files_of(left, "甲").size(), 1u);
  QCOMPARE(vd::test::read_file(files_of(left, "甲")[0]), whole("甲"));
  QVERIFY(files_of(left, "乙").empty());
  QVERIFY(files_of(left, "丙").empty());
  QCOMPARE(left.hidden.size(), 1u);

  vd::MainWindow& w = h.window();
  QVERIFY(w.unfinished_run_found());
  answer_resume_question(u("继续"));
  w.offer_to_resume();
  QVERIFY(h.wait_for_run_end());

  const Listing after = list(h.folder.path());
  QCOMPARE(after.visible.size(), 3u);
  for (const char* keyword : kKeywords) {
    const std::vector<std::string> files = files_of(after, keyword);
    QCOMPARE(files.size(), 1u);
    QCOMPARE(vd::test::read_file(files[0]), whole(keyword));
  }
  QVERIFY2(after.hidden.empty(), after.hidden.empty() ? "" : after.hidden[0].c_str());
  // 甲 was asked for by the first run only; so was 乙 when only its move was cut off.
  QCOMPARE(searches_of(engine, "甲"), 2u);
  if (static_cast<Kill>(kill) == Kill::moving) QCOMPARE(searches_of(engine, "乙"), 2u);
  QVERIFY(!w.unfinished_run_found());
}

void WindowResumeTest::giving_up_keeps_the_finished_files_and_nothing_else() {
  FixtureEngine engine({.pages = 2, .entries = 2});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  run_and_kill(h, Kill::moving);
  if (QTest::currentTestFailed()) return;
  vd::MainWindow& w = h.window();
  answer_resume_question(u("放弃"));
  w.offer_to_resume();
  QVERIFY(!w.run_active());
  QVERIFY(!w.unfinished_run_found());
  // 甲 and 乙 were finished (乙's move is made now); 丙's partial file goes with the hidden folder.
  const Listing after = list(h.folder.path());
  QCOMPARE(after.visible.size(), 2u);
  const std::string line_template = vd::utf8_to_gbk(kTemplate);
  for (const char* keyword : {"甲", "乙"}) {
    const std::vector<std::string> files = files_of(after, keyword);
    QCOMPARE(files.size(), 1u);
    QCOMPARE(vd::test::read_file(files[0]),
             engine.expected_file(vd::test::kFixtureBaidu, vd::utf8_to_gbk(keyword), 1, 2, line_template));
  }
  QVERIFY(after.hidden.empty());
}

void WindowResumeTest::one_file_for_all_gets_each_keyword_once() {
  FixtureEngine engine({.pages = 2, .entries = 2});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  vd::MoreSettings more;
  more.format = vd::RecordFormat::csv;
  more.merged_file = h.folder.file("all.csv");
  run_and_kill(h, Kill::pausing, more);
  if (QTest::currentTestFailed()) return;
  const std::string header = "\xEF\xBB\xBFkeyword,engine,page,rank,title,link,abstract\r\n";
  const auto lines_of = [](const std::string& text, const char* keyword) {
    return count_of(text, "\"" + std::string(keyword) + "\",\"百度\",");
  };
  // The kill leaves the header and 甲's lines; 乙's lines were held for its end.
  std::string text = vd::test::read_file(more.merged_file);
  QVERIFY(text.starts_with(header));
  QCOMPARE(lines_of(text, "甲"), 4u);
  QCOMPARE(lines_of(text, "乙"), 0u);
  // And a write of 乙's lines that the kill cut short.
  QVERIFY(vd::test::write_file(more.merged_file, text + "\"乙\",\"百度\",1,1,\"乙"));

  vd::MainWindow& w = h.window();
  answer_resume_question(u("继续"));
  w.offer_to_resume();
  QVERIFY(h.wait_for_run_end());
  text = vd::test::read_file(more.merged_file);
  QVERIFY(text.starts_with(header));
  QCOMPARE(count_of(text, "keyword,engine"), 1u);
  for (const char* keyword : kKeywords) QCOMPARE(lines_of(text, keyword), 4u);
  QCOMPARE(count_of(text, "\r\n"), 13u);
  QVERIFY(text.ends_with("\r\n"));
  QCOMPARE(searches_of(engine, "甲"), 2u);
  const Listing after = list(h.folder.path());
  QCOMPARE(after.visible.size(), 1u);
  QVERIFY(after.hidden.empty());
}

void WindowResumeTest::giving_up_one_file_cuts_off_what_the_kill_left() {
  FixtureEngine engine({.pages = 2, .entries = 2});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  vd::MoreSettings more;
  more.merged_file = h.folder.file("all.txt");
  run_and_kill(h, Kill::pausing, more);
  if (QTest::currentTestFailed()) return;
  const std::string finished = vd::test::read_file(more.merged_file);
  QCOMPARE(count_of(finished, "\r\n"), 4u);  // 甲's two pages
  QVERIFY(vd::test::write_file(more.merged_file, finished + "http://half"));
  answer_resume_question(u("放弃"));
  h.window().offer_to_resume();
  QVERIFY(!h.window().run_active());
  QCOMPARE(vd::test::read_file(more.merged_file), finished);
  QVERIFY(list(h.folder.path()).hidden.empty());
}

QTEST_MAIN(WindowResumeTest)
#include "window_resume_test.moc"
