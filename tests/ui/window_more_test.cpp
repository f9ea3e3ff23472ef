// The window's further settings, keyword import and count, progress, the report at a run's end, and
// taking up a run that did not end.
#include <dirent.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "collect/run/collection_run.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/ui/window_harness.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "ui/more_settings.h"
#include "ui/qt_text.h"
#include "ui/run_report.h"
#include "web/connect_to.h"

using namespace vd::literals;
using vd::test::WindowHarness;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Acts on the next modal dialog of type Dialog once it is shown (the caller then opens it).
template <typename Dialog>
void when_shown(std::function<void(Dialog&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start();
}

// Names of the files in a folder that start with prefix (UTF-8 names), sorted.
std::vector<std::string> files_starting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name.rfind(prefix, 0) == 0) found.push_back(folder + "/" + name);
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

class WindowMoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { desktop_.shown.clear(), desktop_.answers.clear(); }
  void cleanup() { vd::clear_connect_to(); }

  void new_controls_leave_the_form_in_place();
  void further_settings_round_trip();
  void bad_further_settings_keep_their_defaults_data();
  void bad_further_settings_keep_their_defaults();
  void dialog_values_reach_the_run();
  void dialog_refuses_bad_proxies();
  void settings_that_cannot_be_used_start_no_run_data();
  void settings_that_cannot_be_used_start_no_run();
  void import_reads_each_encoding_data();
  void import_reads_each_encoding();
  void import_of_a_missing_file_says_so();
  void keyword_count_follows_the_box();
  void report_fits_a_small_screen();
  void run_with_trouble_offers_its_keywords_again();
  void csv_through_two_proxies_two_keywords_at_once();
  void resume_prompt_default_is_go_on();
  void giving_up_forgets_the_run();
  void killed_run_is_taken_up_and_each_keyword_done_once();

 private:
  vd::test::AnsweringDesktop desktop_;
};

void WindowMoreTest::new_controls_leave_the_form_in_place() {
  WindowHarness h;
  vd::MainWindow& w = h.window();
  w.show();
  // The form's controls keep their places; the new ones overlap none of them.
  const QList<QWidget*> added = {w.标签关键词数, w.按钮导入, w.按钮更多设置, w.进度条};
  const QList<QWidget*> form = {w.标签2,      w.按钮6,          w.编辑框关键词,   w.标签4,
                                w.单选框百度, w.单选框必应,     w.标签8,          w.编辑框起始页号,
                                w.标签7,      w.编辑框等待毫秒, w.编辑框保存模板, w.编辑框保存目录,
                                w.按钮选择,   w.编辑框扩展名,   w.按钮立即采集,   w.标签5};
  QCOMPARE(w.按钮6->geometry(), QRect(96, 112, 136, 20));
  QCOMPARE(w.按钮立即采集->geometry(), QRect(264, 296, 400, 96));
  for (QWidget* a : added) {
    for (QWidget* f : form)
      QVERIFY2(!a->geometry().intersects(f->geometry()), qPrintable(a->objectName() + " " + f->objectName()));
    QVERIFY(w.centralWidget()->rect().contains(a->geometry()));
  }
}

void WindowMoreTest::further_settings_round_trip() {
  vd::MoreSettings chosen;
  chosen.format = vd::RecordFormat::csv;
  chosen.encoding = vd::TextEncoding::utf8;
  chosen.merged_file = "/tmp/全部.csv"_gbk;
  chosen.unique_links = true;
  chosen.jobs = 3;
  chosen.proxies = "http://127.0.0.1:8080 socks5h://u:p@127.0.0.1:1080";
  chosen.retries = 2;
  chosen.engine_table = "classic";
  chosen.keep_pages = "/tmp/网页"_gbk;
  chosen.block_wait_minutes = 240;
  std::string saved;
  {
    WindowHarness first;
    first.window().set_more_settings(chosen);
    first.window().编辑框等待毫秒->setText("2.5");
    first.window().close();
    saved = first.settings_contents();
  }
  // After the window's own keys, in this order.
  const std::string tail =
      "必应=假\r\n输出格式=csv\r\n输出编码=utf-8\r\n合并文件=/tmp/全部.csv\r\n去重=真\r\n同时采集=3\r\n"
      "代理=http://127.0.0.1:8080 socks5h://u:p@127.0.0.1:1080\r\n重试次数=2\r\n引擎表=classic\r\n"
      "保留网页=/tmp/网页\r\n验证等待分钟=240\r\n间隔秒=2.5\r\n"_gbk;
  QVERIFY(saved.ends_with(tail));
  WindowHarness second(&saved);
  QVERIFY(second.window().more_settings() == chosen);
  QCOMPARE(second.window().编辑框等待毫秒->text(), u("2.5"));
  // A file with them keeps them at the next save.
  second.window().close();
  QCOMPARE(second.settings_contents(), saved);
}

void WindowMoreTest::bad_further_settings_keep_their_defaults_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("unknown format") << u("输出格式=xml");
  QTest::newRow("unknown encoding") << u("输出编码=big5");
  QTest::newRow("no keywords at once") << u("同时采集=0");
  QTest::newRow("too many at once") << u("同时采集=65");
  QTest::newRow("words for a number") << u("同时采集=two");
  QTest::newRow("negative retries") << u("重试次数=-1");
  QTest::newRow("empty table") << u("引擎表=");
  QTest::newRow("a negative block wait") << u("验证等待分钟=-5");
  QTest::newRow("a block wait over a week") << u("验证等待分钟=10081");
}

void WindowMoreTest::bad_further_settings_keep_their_defaults() {
  QFETCH(QString, line);
  const std::string file = vd::qstring_to_gbk(u("[基本]\r\n") + line + u("\r\n"));
  WindowHarness h(&file);
  QVERIFY(h.window().more_settings() == vd::MoreSettings());
}

void WindowMoreTest::dialog_values_reach_the_run() {
  WindowHarness h;
  vd::MainWindow& w = h.window();
  w.show();
  const std::string merged = h.folder.file("all.csv");
  when_shown<vd::MoreSettingsDialog>([&](vd::MoreSettingsDialog& d) {
    d.format_box->setCurrentIndex(d.format_box->findData("csv"));
    d.encoding_box->setCurrentIndex(1);
    d.merged_file_box->setText(QString::fromStdString(merged));
    d.unique_box->setChecked(true);
    d.jobs_box->setValue(2);
    d.proxies_box->setPlainText("http://127.0.0.2:3128\n\n http://127.0.0.3:3128 ");
    d.retries_box->setValue(3);
    d.block_wait_box->setValue(90);
    d.keep_pages_box->setText(QString::fromStdString(h.folder.file("pages")));
    d.pause_box->setText("0.5");
    QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  QTest::mouseClick(w.按钮更多设置, Qt::LeftButton);
  QCOMPARE(w.编辑框等待毫秒->text(), u("0.5"));

  vd::MainWindow::RunSetup setup = w.run_setup(false);
  QVERIFY(setup.error.empty());
  const vd::LaneOptions& o = setup.options;
  QCOMPARE(o.jobs, 2);
  QCOMPARE(o.proxies.size(), 2u);
  QCOMPARE(o.proxies[1].route.address, std::string("http://127.0.0.3:3128"));
  QCOMPARE(o.retry.retries, 3);
  QVERIFY(o.retry.rest_proxies);
  QVERIFY(o.block.wait == std::chrono::minutes(90));
  QCOMPARE(o.block.verify_stop, 3);
  QVERIFY(o.style == (vd::OutputStyle{vd::RecordFormat::csv, vd::TextEncoding::utf8, true}));
  QVERIFY(o.keeper != nullptr);
  QVERIFY(o.shared_output != nullptr);
  QCOMPARE(o.shared_output_file, merged);
  QVERIFY(o.journal != nullptr);
  // The one file starts with the csv header as soon as the run is set up.
  QVERIFY(vd::test::read_file(merged).starts_with("\xEF\xBB\xBFkeyword,engine"));
}

void WindowMoreTest::dialog_refuses_bad_proxies() {
  WindowHarness h;
  vd::MainWindow& w = h.window();
  bool still_open = false;
  when_shown<vd::MoreSettingsDialog>([&](vd::MoreSettingsDialog& d) {
    d.jobs_box->setValue(4);
    d.proxies_box->setPlainText("http://127.0.0.2:3128\nftp://127.0.0.3");
    d.accept();
    still_open = d.isVisible();
    d.reject();
  });
  w.show_more_settings();
  QVERIFY(still_open);
  QCOMPARE(desktop_.shown.size(), 1u);
  QVERIFY(desktop_.shown[0].text.startsWith(u("代理写得不对：ftp://127.0.0.3")));
  QVERIFY(w.more_settings() == vd::MoreSettings());  // nothing taken from a cancelled dialog
}

void WindowMoreTest::settings_that_cannot_be_used_start_no_run_data() {
  QTest::addColumn<QString>("merged_file");
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("message");
  QTest::newRow("one file in a missing folder") << u("/nonexistent-verodero/all.csv") << u("current")
                                                << u("无法写入文件：/nonexistent-verodero/all.csv");
  QTest::newRow("a table file that is not there")
      << QString() << u("/nonexistent-verodero/engines.ini")
      << u("无法读取引擎表文件：/nonexistent-verodero/engines.ini");
}

void WindowMoreTest::settings_that_cannot_be_used_start_no_run() {
  QFETCH(QString, merged_file);
  QFETCH(QString, table);
  QFETCH(QString, message);
  WindowHarness h;
  vd::MainWindow& w = h.window();
  vd::MoreSettings more;
  more.merged_file = vd::qstring_to_gbk(merged_file);
  more.engine_table = vd::qstring_to_gbk(table);
  w.set_more_settings(more);
  w.start_or_stop();
  QVERIFY(!w.run_active());
  QCOMPARE(w.按钮立即采集->text(), u("开始采集"));
  QCOMPARE(desktop_.shown.size(), 1u);
  QCOMPARE(desktop_.shown[0].text, message);
  QVERIFY(!w.unfinished_run_found());
}

void WindowMoreTest::import_reads_each_encoding_data() {
  QTest::addColumn<QByteArray>("bytes");
  const std::string utf8 = "外星人\r\n 2012 \n\n火星";
  const std::u16string utf16 = u"外星人\r\n 2012 \n\n火星";
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  for (char16_t c : utf16) {
    le.append(char(c & 0xFF)).append(char(c >> 8));
    be.append(char(c >> 8)).append(char(c & 0xFF));
  }
  QTest::newRow("UTF-8") << QByteArray::fromStdString(utf8);
  QTest::newRow("UTF-8 with its mark") << QByteArray::fromStdString("\xEF\xBB\xBF" + utf8);
  QTest::newRow("GBK") << QByteArray::fromStdString(vd::utf8_to_gbk(utf8));
  QTest::newRow("UTF-16 little endian") << le;
  QTest::newRow("UTF-16 big endian") << be;
}

void WindowMoreTest::import_reads_each_encoding() {
  QFETCH(QByteArray, bytes);
  WindowHarness h;
  vd::MainWindow& w = h.window();
  const std::string path = h.folder.file("关键词.txt");
  vd::test::write_file(path, bytes.toStdString());
  QVERIFY(w.import_keyword_file(QString::fromStdString(path)));
  QCOMPARE(w.keyword_text(), "外星人\r\n 2012 \r\n\r\n火星"_gbk);
  QCOMPARE(w.标签关键词数->text(), u("共 3 个关键词"));
}

void WindowMoreTest::import_of_a_missing_file_says_so() {
  WindowHarness h;
  vd::MainWindow& w = h.window();
  const std::string before = w.keyword_text();
  QVERIFY(!w.import_keyword_file(QString::fromStdString(h.folder.file("none.txt"))));
  QCOMPARE(w.keyword_text(), before);
  QCOMPARE(desktop_.shown.size(), 1u);
  QVERIFY(desktop_.shown[0].text.startsWith(u("无法读取文件：")));
}

void WindowMoreTest::keyword_count_follows_the_box() {
  WindowHarness h;
  vd::MainWindow& w = h.window();
  QCOMPARE(w.标签关键词数->text(), u("共 2 个关键词"));  // the default box
  w.编辑框关键词->setPlainText(u("一\n\n  \n　\n二 \n"));
  QCOMPARE(w.标签关键词数->text(), u("共 2 个关键词"));
  w.编辑框关键词->clear();
  QCOMPARE(w.标签关键词数->text(), u("共 0 个关键词"));
}

void WindowMoreTest::report_fits_a_small_screen() {
  vd::RunSummary summary;
  summary.final_text = "已采集完成！总采集数量 0 耗时 1 分"_gbk;
  for (int i = 0; i < 500; ++i) summary.failed_keywords.push_back("关键词"_gbk + std::to_string(i));
  summary.timed_out_keywords = {"关键词7"_gbk, "另一个"_gbk};
  const QStringList retry = vd::keywords_to_retry(summary);
  QCOMPARE(retry.size(), 501);  // each once, in the run's order
  QCOMPARE(retry.last(), u("另一个"));

  const QString lists = vd::gbk_to_qstring(vd::final_message(summary)).section('\n', 1);
  vd::RunReportDialog report(u("已采集完成！"), lists, retry, nullptr);
  QStringList offered;
  QObject::connect(&report, &vd::RunReportDialog::retry_requested,
                   [&](const QStringList& k) { offered = k; });
  report.show();
  QVERIFY(QTest::qWaitForWindowExposed(&report));
  const QRect room = report.screen()->availableGeometry();
  QVERIFY(report.frameGeometry().height() <= room.height());
  QVERIFY(report.frameGeometry().width() <= room.width());
  QVERIFY(report.rect().contains(report.ok_button->geometry()));
  QVERIFY(report.ok_button->isVisible());
  QVERIFY(report.lists_view->toPlainText().contains(u("关键词499")));
  QTest::mouseClick(report.retry_button, Qt::LeftButton);
  QCOMPARE(offered, retry);
  QVERIFY(!report.isVisible());
}

void WindowMoreTest::run_with_trouble_offers_its_keywords_again() {
  vd::test::FixtureEngine engine({.pages = 1, .entries = 1, .verification = true});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  for (const std::string& e : engine.connect_to_verification()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  vd::MainWindow& w = h.window();
  w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
  w.编辑框等待毫秒->setText("0");
  w.set_keyword_text("甲\r\n乙\r\n丙"_gbk);
  w.show();
  QString totals;
  when_shown<vd::RunReportDialog>([&](vd::RunReportDialog& report) {
    totals = report.totals_label->text();
    w.编辑框关键词->setPlainText(u("别的"));
    QTest::mouseClick(report.retry_button, Qt::LeftButton);
  });
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  QVERIFY(totals.startsWith(u("已采集完成！总采集数量 0")));
  QVERIFY(totals.contains(u("3 个没有完整采集")));
  QCOMPARE(w.keyword_text(), "甲\r\n乙\r\n丙"_gbk);
  QVERIFY(desktop_.shown.empty());  // the report took the place of the plain box
  QCOMPARE(w.进度条->value(), 3);
  QVERIFY(w.进度条->text().contains(u("失败 3")));
}

void WindowMoreTest::csv_through_two_proxies_two_keywords_at_once() {
  vd::test::FixtureEngine engine({.pages = 2, .entries = 2, .delay = std::chrono::milliseconds(50)});
  vd::test::ForwardingProxy first({.address = "127.0.0.2", .upstream = engine.server().authority()});
  vd::test::ForwardingProxy second({.address = "127.0.0.3", .upstream = engine.server().authority()});
  const std::string settings =
      "[基本]\r\n关键词=甲┊*┊乙┊*┊丙┊*┊丁\r\n输出格式=csv\r\n同时采集=2\r\n代理="_gbk + first.url() + " " +
      second.url() + "\r\n间隔秒=0\r\n"_gbk;
  WindowHarness h(&settings);
  vd::test::RecordingWindow& w = h.window();
  w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
  w.show();
  std::size_t most_at_once = 0, at_once = 0;
  w.on_progress = [&](const vd::KeywordProgress& p) {
    if (p.stage == vd::KeywordProgress::Stage::started) most_at_once = std::max(most_at_once, ++at_once);
    if (p.stage == vd::KeywordProgress::Stage::ended) --at_once;
  };
  QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
  QVERIFY(h.wait_for_run_end());
  QCOMPARE(most_at_once, 2u);
  QVERIFY(first.request_count() > 0);
  QVERIFY(second.request_count() > 0);
  QCOMPARE(engine.server().requests().size(), first.request_count() + second.request_count());
  for (const char* keyword : {"甲", "乙", "丙", "丁"}) {
    const std::vector<std::string> files = files_starting(h.folder.path(), std::string(keyword) + "_");
    QCOMPARE(files.size(), 1u);
    QVERIFY(files[0].ends_with(".csv"));
    const std::string csv = vd::test::read_file(files[0]);
    QVERIFY(csv.starts_with("\xEF\xBB\xBFkeyword,engine,page,rank,title,link,abstract\r\n"));
    QCOMPARE(count_of(csv, "\"" + std::string(keyword) + "\",\"百度\","), 4u);  // two pages of two results
  }
  QCOMPARE(w.进度条->value(), 4);
  QVERIFY(w.进度条->text().startsWith(u("4/4  16 行  失败 0")));
}

void WindowMoreTest::resume_prompt_default_is_go_on() {
  vd::test::FixtureEngine engine({.pages = 1, .entries = 1});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  // What a run that was killed leaves beside the settings file.
  vd::test::write_file(
      h.settings_folder.file("verodero-run.ini"),
      "[基本]\r\n关键词=甲┊*┊乙\r\n保存目录="_gbk + h.folder.path() + "\r\n间隔秒=0\r\n"_gbk);
  h.reopen();
  vd::MainWindow& w = h.window();
  QVERIFY(w.unfinished_run_found());
  QString question, default_button;
  when_shown<QMessageBox>([&](QMessageBox& box) {
    question = box.text();
    default_button = box.defaultButton()->text();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  w.offer_to_resume();
  QCOMPARE(question, u("上次的采集没有完成，是否继续？"));
  QCOMPARE(default_button, u("继续"));
  QVERIFY(w.run_active());
  QVERIFY(h.wait_for_run_end());
  QCOMPARE(w.keyword_text(), "甲\r\n乙"_gbk);
  QCOMPARE(files_starting(h.folder.path(), "甲_").size(), 1u);
  QCOMPARE(files_starting(h.folder.path(), "乙_").size(), 1u);
  QVERIFY(!w.unfinished_run_found());
}

void WindowMoreTest::giving_up_forgets_the_run() {
  WindowHarness h;
  vd::test::write_file(h.settings_folder.file("verodero-run.ini"), "[基本]\r\n关键词=甲\r\n"_gbk);
  h.reopen();
  vd::MainWindow& w = h.window();
  const std::string before = w.keyword_text();
  when_shown<QMessageBox>([](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons())
      if (b->text() == u("放弃")) QTest::mouseClick(b, Qt::LeftButton);
  });
  w.offer_to_resume();
  QVERIFY(!w.run_active());
  QVERIFY(!w.unfinished_run_found());
  QCOMPARE(w.keyword_text(), before);
  w.offer_to_resume();  // asks nothing now
}

void WindowMoreTest::killed_run_is_taken_up_and_each_keyword_done_once() {
  vd::test::FixtureEngine engine({.pages = 1, .entries = 2});
  for (const std::string& e : engine.connect_to_all()) QVERIFY(vd::add_connect_to(e));
  WindowHarness h;
  bool waiting = false;
  {
    vd::test::RecordingWindow& w = h.window();
    w.编辑框保存目录->setText(QString::fromStdString(h.folder.path()));
    w.set_keyword_text("甲\r\n乙\r\n丙"_gbk);
    w.编辑框搜索页数->setText("1");
    w.编辑框等待毫秒->setText("0");
    w.show();
    // The first keyword ends; the second waits a long pause after its page, and the program is killed.
    w.on_progress = [&](const vd::KeywordProgress& p) {
      if (p.stage == vd::KeywordProgress::Stage::ended && p.index == 0) w.编辑框等待毫秒->setText("60");
      if (p.stage == vd::KeywordProgress::Stage::page && p.index == 1 && p.lines > 0) waiting = true;
    };
    QTest::mouseClick(w.按钮立即采集, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return waiting; }, 30000));
  }
  h.reopen();
  vd::MainWindow& w = h.window();
  QVERIFY(w.unfinished_run_found());
  when_shown<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  w.offer_to_resume();
  QVERIFY(h.wait_for_run_end());
  QCOMPARE(w.keyword_text(), "甲\r\n乙\r\n丙"_gbk);
  // 甲 was asked for once, by the first run; 乙 and 丙 were finished by the second.
  std::size_t searches_of_first = 0;
  for (const auto& request : engine.server().requests())
    if (request.raw.find("wd=%E7%94%B2") != std::string::npos) ++searches_of_first;
  QCOMPARE(searches_of_first, 1u);
  QCOMPARE(w.进度条->value(), 3);
  const std::string journal = vd::test::read_file(h.settings_folder.file("verodero-journal.jsonl"));
  for (const char* keyword : {"甲", "乙", "丙"})
    QCOMPARE(count_of(journal, std::string("\"keyword\":\"") + keyword + "\""), 1u);
  QCOMPARE(count_of(journal, "\"outcome\":\"done\""), 3u);
  QVERIFY(!w.unfinished_run_found());
}

QTEST_MAIN(WindowMoreTest)
#include "window_more_test.moc"
