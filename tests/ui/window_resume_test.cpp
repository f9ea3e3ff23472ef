// A window run killed in the middle, and what 继续 and 放弃 make of what it left: each keyword's file
// once and whole, no half file beside it, no hidden folder left; one file for all with each keyword's
// lines once.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "collect/run/collection_run.h"
#include "collect/run/journal.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/program_run.h"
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
  // The application owns it, so that one whose question never came goes with the application.
  auto* timer = new QTimer(QCoreApplication::instance());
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

// Starts a program (argv[0] found on PATH) with its output thrown away and home as its home folder (so
// that nothing it might write by default reaches the user's); its process id.
pid_t start_program(const std::vector<std::string>& args, const std::string& home) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (!std::string_view(*variable).starts_with("HOME=")) environment.emplace_back(*variable);
  environment.push_back("HOME=" + home);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the program to end: its exit code, 128 + the signal that ended it; -1 when it had not ended
// within a minute (it is killed then).
int wait_for(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
  void a_run_another_window_holds_is_left_alone();
  void a_kill_while_the_final_message_is_up_leaves_nothing_to_take_up();
  void killed_at_random_and_taken_up_until_the_run_ends_data();
  void killed_at_random_and_taken_up_until_the_run_ends();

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

// A second window over the same settings folder finds the first one's run going: it neither offers to
// take it up nor tidies its partial files away.
void WindowResumeTest::a_run_another_window_holds_is_left_alone() {
  FixtureEngine engine({.pages = 2, .entries = 2});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  run_and_kill(h, Kill::pausing);
  if (QTest::currentTestFailed()) return;
  // The other window: it holds the run's journal as a running run does.
  const vd::Result<vd::Journal> held = vd::Journal::open(h.settings_folder.file("verodero-run.jsonl"));
  QVERIFY2(held->is_open(), held.message().c_str());
  const Listing before = list(h.folder.path());
  QVERIFY(!h.window().unfinished_run_found());
  answer_resume_question(u("放弃"));
  h.window().offer_to_resume();
  QVERIFY(QFileInfo::exists(QString::fromStdString(h.settings_folder.file("verodero-run.ini"))));
  const Listing after = list(h.folder.path());
  QCOMPARE(after.visible, before.visible);
  QCOMPARE(after.hidden, before.hidden);
  QVERIFY(!after.hidden.empty());
  QVERIFY(!std::filesystem::is_empty(h.folder.file(after.hidden[0])));
}

// The window as a program, killed (SIGKILL) at random moments, some (through strace's fault injection)
// just before a random rename: while the run's settings are saved, or while finished keywords' files go
// into place; each time started again, it takes the run up with 继续. Among the keywords are two of one
// file name ("a/b" beside "a_b") and one given twice. In the end every place of the list has one whole
// file, the one its last journal line names, and the output folder holds nothing else; or, with one file
// for all, the file holds each place's lines once and nothing else.
// The final message waits for the user, who may close the program from the task bar meanwhile: the
// run has ended by then and must not be offered again.
void WindowResumeTest::a_kill_while_the_final_message_is_up_leaves_nothing_to_take_up() {
  FixtureEngine engine({.pages = 1, .entries = 1});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  vd::test::RecordingWindow& w = h.window();
  w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
  w.set_keyword_text("甲"_gbk);
  w.编辑框等待毫秒->setText("0");
  w.show();
  // What a new start of the program would take for a run to take up.
  bool left_while_shown = true;
  desktop_.on_shown = [&] {
    left_while_shown = std::filesystem::exists(h.settings_folder.file("verodero-run.ini")) ||
                       std::filesystem::exists(h.settings_folder.file("verodero-run.jsonl"));
  };
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  const bool ended = h.wait_for_run_end();
  desktop_.on_shown = {};
  QVERIFY(ended);
  QVERIFY(!desktop_.shown.empty());
  QVERIFY(!left_while_shown);
  QVERIFY(!w.unfinished_run_found());
}

void WindowResumeTest::killed_at_random_and_taken_up_until_the_run_ends_data() {
  QTest::addColumn<bool>("one_file");
  QTest::newRow("a file per keyword") << false;
  QTest::newRow("one file for all") << true;
}

void WindowResumeTest::killed_at_random_and_taken_up_until_the_run_ends() {
  QFETCH(bool, one_file);
  FixtureEngine engine({.pages = 2, .entries = 2, .delay = std::chrono::milliseconds(15)});
  vd::test::TempDir out, settings;
  const std::vector<std::string> list = {"甲", "a/b", "乙", "a_b", "丙", "甲",
                                         "丁", "戊",  "己", "庚",  "辛", "壬"};
  std::string keywords;
  for (const std::string& keyword : list) keywords += keyword + "\n";
  const std::string all = one_file ? out.file("all.txt") : std::string();
  std::vector<std::string> child = {VERODERO_KILL_CHILD, settings.path(), out.path(), keywords, all};
  for (const std::string& e : engine.connect_to_all()) child.push_back(e);
  const bool strace = vd::test::run_program({"strace", "-qq", "-o", "/dev/null", "true"}).exit_status == 0;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const auto any = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const QByteArray trace = QByteArray("seed ") + QByteArray::number(seed);

  constexpr int kKills = 10;
  for (int round = 0;; ++round) {
    QVERIFY2(round <= kKills, trace.constData());
    int status;
    if (round < kKills && strace && round % 2 == 0 && (round == 0 || !one_file)) {
      // The first run's settings are saved with rename (a key at a time), keyword files moved with
      // renameat2; strace counts each call on its own.
      const std::string calls = round == 0 ? "rename" : "renameat2";
      const int most = round == 0 ? 23 : static_cast<int>(2 * list.size());
      std::vector<std::string> traced = vd::test::strace_killing_at(calls, any(1, most));
      traced.insert(traced.end(), child.begin(), child.end());
      status = wait_for(start_program(traced, settings.path()));
    } else {
      const pid_t pid = start_program(child, settings.path());
      if (round < kKills) {
        std::this_thread::sleep_for(std::chrono::milliseconds(any(50, 500)));
        ::kill(pid, SIGKILL);
      }
      status = wait_for(pid);
    }
    if (status == 0) break;
    QVERIFY2(status == 128 + SIGKILL, (trace + " status " + QByteArray::number(status)).constData());
  }

  QVERIFY(!std::filesystem::exists(settings.file("verodero-run.ini")));
  const vd::Result<vd::JournalRecord> read = vd::JournalRecord::read(settings.file("verodero-journal.jsonl"));
  QCOMPARE(read.message(), std::string());
  const vd::JournalRecord& record = *read;
  std::set<std::string> named;
  std::map<std::string, std::int32_t> places;
  const std::string line_template = vd::utf8_to_gbk(kTemplate);
  if (one_file) {
    // Each place's lines once, together, and nothing else: the file is as long as all of them.
    const std::string text = vd::test::read_file(all);
    std::size_t length = 0;
    for (const std::string& keyword : list) {
      const std::int32_t occurrence = ++places[keyword];
      const vd::JournalEntry* last = record.last(vd::utf8_to_gbk(keyword), "baidu", occurrence);
      QVERIFY2(last != nullptr, (trace + " " + keyword.c_str()).constData());
      QCOMPARE(last->outcome, std::string("done"));
      const std::string lines =
          engine.expected_file(vd::test::kFixtureBaidu, vd::utf8_to_gbk(keyword), 1, 2, line_template);
      QVERIFY2(
          count_of(text, lines) == static_cast<std::size_t>(std::count(list.begin(), list.end(), keyword)),
          (trace + " " + keyword.c_str()).constData());
      length += lines.size();
    }
    QCOMPARE(text.size(), length);
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
      present.push_back(entry.path().string());
    QCOMPARE(present, std::vector<std::string>{all});
    return;
  }
  for (const std::string& keyword : list) {
    const std::int32_t occurrence = ++places[keyword];
    const vd::JournalEntry* last = record.last(vd::utf8_to_gbk(keyword), "baidu", occurrence);
    QVERIFY2(last != nullptr, (trace + " " + keyword.c_str()).constData());
    QCOMPARE(last->outcome, std::string("done"));
    QVERIFY2(named.insert(last->file).second, (trace + " named twice: " + last->file.c_str()).constData());
    QVERIFY2(vd::test::read_file(last->file) ==
                 engine.expected_file(vd::test::kFixtureBaidu, vd::utf8_to_gbk(keyword), 1, 2, line_template),
             (trace + " " + keyword.c_str()).constData());
  }
  // One file for each place of the list, and nothing else: no half file, no hidden folder.
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(out.path()))
    present.insert(entry.path().string());
  QByteArray difference;
  for (const std::string& path : present)
    if (!named.contains(path)) difference += QByteArray(" not named: ") + path.c_str();
  for (const std::string& path : named)
    if (!present.contains(path)) difference += QByteArray(" missing: ") + path.c_str();
  QVERIFY2(difference.isEmpty(), (trace + difference).constData());
}

QTEST_MAIN(WindowResumeTest)
#include "window_resume_test.moc"
