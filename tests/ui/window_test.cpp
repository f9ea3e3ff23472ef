// The window: its controls, typing rules, paste, settings, help, links, folder and tray handlers.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "collect/run/control_defaults.h"
#include "tests/ui/window_harness.h"
#include "text/gbk_literal.h"
#include "ui/help_text.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/qt_text.h"
#include "ui/shell.h"
#include "ui/tray_icon.h"
#include "ui/web_addresses.h"

using namespace vd::literals;
using vd::gbk_to_qstring;
using vd::test::WindowHarness;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese object names, captions and expected texts
// in this file are compared with what the widgets hold rather than with raw bytes.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The file a save writes with the window's defaults, GBK: the ten keys, then the fifth engine's.
std::string default_settings_file() {
  // Keywords are stored on one line, with "┊*┊" standing for each line break, so the default box
  // text 外星人\n2012 becomes 关键词=外星人┊*┊2012. Every line ends in CRLF. The folder comes from
  // control_defaults, so this follows whatever that returns. The last two literals are adjacent,
  // so the single _gbk suffix converts them as one literal.
  return "[基本]\r\n关键词=外星人┊*┊2012\r\n百度=真\r\n360=假\r\n搜狗=假\r\n谷歌=假\r\n搜索页数=0\r\n保存目录="_gbk +
         vd::control_defaults().output_directory +
         "\r\n扩展名=htm\r\n保存模板=<a href=\"#网址#\" target=\"_blank\">#标题#</a><br>\r\n起始页号=1\r\n"
         "必应=假\r\n"_gbk;
}

// Reads the visible text of the four widget kinds the control table uses; QRadioButton and
// QPushButton are both caught by QAbstractButton. Any other widget gives an empty string, which is
// what the picture-box rows expect.
QString widget_text(QWidget* w) {
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return edit->toPlainText();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  return {};
}

// Types each character as a key press with that text, the way a keyboard or input method delivers it.
void type_text(QWidget* target, const QString& text) {
  for (QChar c : text) {
    // For ASCII, the key code is the upper-case character, which lines up with Qt::Key values: 'a'
    // gives Key_A (0x41) with text "a". Anything beyond ASCII, such as the wide digit ３, gets
    // Key_unknown, so the event text is the only carrier of the character.
    int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    // sendEvent delivers the press and the release synchronously to the widget itself, so each
    // character has been dropped or inserted before the loop moves on to the next.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
}

}  // namespace

// QtTest runs these private slots in order. Each slot ending in _data feeds rows to the slot of
// the same name, and init runs before every test function and every data row.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test, so no text left on the clipboard from outside reaches the
  // paste tests.
  void initTestCase() { QGuiApplication::clipboard()->clear(); }
  // desktop_ belongs to the one test object and lives across all tests, so its recorded messages
  // and queued answers are emptied here. Counts such as shown.size() == 2 depend on starting from
  // zero.
  void init() { desktop_.shown.clear(), desktop_.answers.clear(); }

  void controls_data();
  void controls();
  void window_frame();
  void status_bar();

  void typing_rules_data();
  void typing_rules();
  void text_set_by_the_program_is_not_filtered();
  void paste_into_a_box_is_not_filtered();
  void paste_button_replaces_the_keywords();
  void keywords_and_folder_in_any_script();
  void radio_group_switches_the_others_off();

  void close_writes_the_settings_byte_for_byte();
  void settings_are_read_back();
  void settings_in_any_script_are_read_back();
  void loaded_radio_buttons_data();
  void loaded_radio_buttons();
  void pause_is_not_kept();

  void help_and_save_messages();
  void links_open_their_addresses();
  void folder_chooser();
  void file_manager();
  void file_manager_command_data();
  void file_manager_command();

  void tray_toggles_the_window();
  void tray_brings_a_minimised_window_back_centred();
  void tray_exit_question();

 private:
  // Messages the window shows are recorded in shown, and questions take their replies from
  // answers. Tests fill answers before they trigger a question and inspect shown afterwards.
  vd::test::AnsweringDesktop desktop_;
};

// One row per control, tagged with its object name. kind is the class name including its
// namespace, and checked is 1 or 0 only for radio buttons.
void WindowTest::controls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("checked");  // -1: not a check button
  // Taken from control_defaults rather than written out, so the expected folder follows the
  // build's default directory.
  QString dir = gbk_to_qstring(vd::control_defaults().output_directory);
  struct Row {
    const char* name;
    const char* kind;
    QRect geometry;
    QString text;
    int checked;
  };
  // With no settings file, only 单选框百度 is on. geometry() is relative to the widget's parent, so
  // equal rectangles such as the link labels' {0, 63, 63, 24} are compared in each parent's
  // coordinates.
  const Row rows[] = {
      {"图片框官网", "vd::PictureBox", {0, 0, 368, 90}, "", -1},
      {"图片框保存", "vd::PictureBox", {368, 0, 64, 90}, "", -1},
      {"超级链接框保存", "vd::HyperlinkLabel", {0, 63, 63, 24}, u("保存配置"), -1},
      {"图片框更新", "vd::PictureBox", {432, 0, 64, 90}, "", -1},
      {"超级链接框更新", "vd::HyperlinkLabel", {1, 63, 63, 24}, u("查看更新"), -1},
      {"图片框操作", "vd::PictureBox", {496, 0, 64, 90}, "", -1},
      {"超级链接框操作", "vd::HyperlinkLabel", {0, 63, 63, 24}, u("操作帮助"), -1},
      {"图片框软件", "vd::PictureBox", {560, 0, 64, 90}, "", -1},
      {"超级链接框软件", "vd::HyperlinkLabel", {0, 63, 63, 24}, u("更多软件"), -1},
      {"图片框QQ", "vd::PictureBox", {624, 0, 64, 90}, "", -1},
      {"超级链接框QQ", "vd::HyperlinkLabel", {0, 63, 63, 24}, u("呼叫Talvex"), -1},
      {"标签5", "QLabel", {0, 90, 828, 2}, "", -1},
      {"标签2", "QLabel", {16, 112, 72, 20}, u("输入关键词："), -1},
      {"按钮6", "QPushButton", {96, 112, 136, 20}, u("粘贴"), -1},
      {"编辑框关键词", "QPlainTextEdit", {16, 132, 216, 260}, u("外星人\n2012"), -1},
      {"标签4", "QLabel", {264, 116, 56, 24}, u("搜索引擎："), -1},
      {"单选框百度", "QRadioButton", {328, 116, 48, 24}, u("百度"), 1},
      {"单选框360", "QRadioButton", {400, 116, 48, 24}, "360", 0},
      {"单选框搜狗", "QRadioButton", {464, 116, 48, 24}, u("搜狗"), 0},
      {"单选框谷歌", "QRadioButton", {536, 116, 48, 24}, u("谷歌"), 0},
      {"单选框必应", "QRadioButton", {608, 116, 48, 24}, u("必应"), 0},
      {"标签8", "QLabel", {264, 156, 72, 24}, u("起始采集页："), -1},
      {"编辑框起始页号", "QLineEdit", {336, 156, 32, 24}, "1", -1},
      {"标签1", "QLabel", {400, 156, 56, 24}, u("采集页数："), -1},
      {"编辑框搜索页数", "QLineEdit", {464, 156, 32, 24}, "0", -1},
      {"标签7", "QLabel", {544, 156, 48, 24}, u("间隔秒："), -1},
      {"编辑框等待毫秒", "QLineEdit", {596, 156, 32, 24}, "1.5", -1},
      {"标签6", "QLabel", {264, 200, 56, 24}, u("保存模板："), -1},
      {"编辑框保存模板",
       "QLineEdit",
       {328, 200, 328, 24},
       u("<a href=\"#网址#\" target=\"_blank\">#标题#</a><br>"),
       -1},
      {"标签3", "QLabel", {264, 240, 56, 24}, u("保存目录："), -1},
      {"编辑框保存目录", "QLineEdit", {328, 240, 256, 24}, dir, -1},
      {"按钮选择", "QPushButton", {585, 240, 32, 24}, "..", -1},
      {"编辑框扩展名", "QLineEdit", {616, 240, 40, 24}, "htm", -1},
      {"按钮立即采集", "QPushButton", {264, 296, 400, 96}, u("开始采集"), -1},
  };
  // addRow's "%s" makes the UTF-8 name the data tag, and controls() finds the widget by that tag,
  // so each name must match an objectName exactly.
  for (const Row& r : rows) QTest::addRow("%s", r.name) << u(r.kind) << r.geometry << r.text << r.checked;
}

// A fresh harness per row means edits or clicks in one row never carry into the next. The widget
// is found by the current data tag.
void WindowTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(int, checked);
  WindowHarness harness;  // no settings file: the form's defaults
  auto* w = harness.window().findChild<QWidget*>(u(QTest::currentDataTag()));
  QVERIFY(w != nullptr);
  // metaObject()->className() includes the namespace, which is why the custom widgets are listed
  // as "vd::PictureBox" and "vd::HyperlinkLabel".
  QCOMPARE(u(w->metaObject()->className()), kind);
  QCOMPARE(w->geometry(), geometry);
  QCOMPARE(widget_text(w), text);
  // The cast is only reached on rows whose checked is 0 or 1, and every such row is a
  // QRadioButton.
  if (checked >= 0) QCOMPARE(static_cast<QRadioButton*>(w)->isChecked(), checked == 1);
}

void WindowTest::window_frame() {
  WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.windowTitle(), u("Talvex·verodero v1.0"));
  // Offscreen windows have no frame, so the client area is the whole outer size.
  QCOMPARE(window.frameGeometry().size(), QSize(693, 463));
  // Equal minimum and maximum sizes fix the window at one size. Together with the missing maximise
  // hint, this means it cannot be resized.
  QCOMPARE(window.minimumSize(), window.maximumSize());
  Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Centred on the primary screen's available area, which excludes space such as task bars.
  QCOMPARE(window.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  QVERIFY(!window.windowIcon().isNull());
  // The fonts the form asks for, by family, at their pixel sizes.
  QCOMPARE(window.编辑框关键词->font().families().first(), u("宋体"));
  QCOMPARE(window.编辑框关键词->font().pixelSize(), 12);
  QCOMPARE(window.超级链接框QQ->font().pixelSize(), 12);
  QFont caption = window.按钮立即采集->font();
  QCOMPARE(caption.families().first(), u("黑体"));
  QCOMPARE(caption.pixelSize(), 56);
  QCOMPARE(caption.weight(), QFont::Bold);
  QCOMPARE(window.图片框QQ->cursor().shape(), Qt::PointingHandCursor);
  // AlwaysOn keeps the keyword box's vertical scroll bar visible even when the text fits.
  QCOMPARE(window.编辑框关键词->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void WindowTest::status_bar() {
  WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.状态条->objectName(), u("状态条"));
  QCOMPARE(window.状态条窗格0->text(), u("关键词 页号"));
  QCOMPARE(window.状态条窗格1->text(), u("标题 网址"));
  QCOMPARE(window.状态条窗格0->width(), 200);
  // QRect::bottom() is top + height - 1, so a bottom of height() - 1 puts the status bar flush
  // against the window's lower edge.
  QCOMPARE(window.状态条->geometry().bottom(), window.height() - 1);
  QCOMPARE(window.状态条->width(), window.width());
  // set_status takes GBK bytes, and the pane shows them decoded. "a<b>" comes back unchanged,
  // angle brackets included.
  window.set_status(0, "就绪"_gbk);
  window.set_status(1, "a<b>"_gbk);
  QCOMPARE(window.状态条窗格0->text(), u("就绪"));
  QCOMPARE(window.状态条窗格1->text(), u("a<b>"));
}

// Each row types text into a cleared box and expects what survives. The first-page box keeps ASCII
// digits and the minus sign ("a1b-2" gives "1-2"). The page-limit box keeps only ASCII digits
// ("３7" gives "7"). The pause box keeps digits and the point ("x1,5e" gives "15"). The extension
// and template boxes keep everything.
void WindowTest::typing_rules_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  QTest::newRow("first page drops letters") << u("编辑框起始页号") << "a1b-2"
                                            << "1-2";
  QTest::newRow("page limit drops the point") << u("编辑框搜索页数") << "2.5"
                                              << "25";
  QTest::newRow("page limit drops wide digits") << u("编辑框搜索页数") << u("３7") << "7";
  QTest::newRow("pause keeps the point") << u("编辑框等待毫秒") << "2.5"
                                         << "2.5";
  QTest::newRow("pause drops a comma and letters") << u("编辑框等待毫秒") << "x1,5e"
                                                   << "15";
  QTest::newRow("extension has no rule") << u("编辑框扩展名") << "t.x-t"
                                         << "t.x-t";
  QTest::newRow("template has no rule") << u("编辑框保存模板") << "#a 1"
                                        << "#a 1";
}

void WindowTest::typing_rules() {
  QFETCH(QString, box);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  WindowHarness harness;
  auto* edit = harness.window().findChild<QLineEdit*>(box);
  QVERIFY(edit != nullptr);
  // Clearing first drops the box's default ("1", "0", "1.5", "htm" or the template), which the
  // typed text would otherwise join.
  edit->clear();
  type_text(edit, typed);
  QCOMPARE(edit->text(), expected);
  // Control keys pass.
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Backspace is not filtered out, so the last character goes: "1-2" becomes "1-" and "t.x-t"
  // becomes "t.x-".
  QCOMPARE(edit->text(), expected.left(expected.size() - 1));
}

// Values loaded from a settings file skip the typing rules. first_page_text returns the box's text
// as bytes, so "abc" reaches callers unparsed.
void WindowTest::text_set_by_the_program_is_not_filtered() {
  const std::string file = "[基本]\r\n起始页号=abc\r\n搜索页数=x.y\r\n"_gbk;
  WindowHarness harness(&file);
  QCOMPARE(harness.window().编辑框起始页号->text(), u("abc"));
  QCOMPARE(harness.window().编辑框搜索页数->text(), u("x.y"));
  QCOMPARE(harness.window().first_page_text(), std::string("abc"));
}

// Ctrl+V inserts "x9" whole, although a typed x would be dropped; the rules act on typed
// characters, not pasted ones.
void WindowTest::paste_into_a_box_is_not_filtered() {
  WindowHarness harness;
  QLineEdit* box = harness.window().编辑框起始页号;
  box->clear();
  QGuiApplication::clipboard()->setText("x9");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(box->text(), u("x9"));
}

// The paste button replaces the keyword box with the clipboard text. keyword_text then gives GBK
// with each line break as CRLF.
void WindowTest::paste_button_replaces_the_keywords() {
  WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.show();
  QGuiApplication::clipboard()->setText(u("外星人\n2012\n第三行"));
  QTest::mouseClick(window.按钮6, Qt::LeftButton);
  QCOMPARE(window.编辑框关键词->toPlainText(), u("外星人\n2012\n第三行"));
  QCOMPARE(window.keyword_text(), "外星人\r\n2012\r\n第三行"_gbk);

  // An empty clipboard still replaces the box, leaving it and keyword_text empty rather than
  // keeping the earlier keywords.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(window.按钮6, Qt::LeftButton);
  QCOMPARE(window.编辑框关键词->toPlainText(), QString());
  QCOMPARE(window.keyword_text(), std::string());
}

// A run whose table carries UTF-8 takes the keywords and the template as typed, and the folder keeps every
// character (in extended GBK, which the file functions turn back into what was typed).
void WindowTest::keywords_and_folder_in_any_script() {
  WindowHarness harness;
  vd::MainWindow& window = harness.window();
  window.编辑框关键词->setPlainText(u("서울 여행\n😀表情包\nCafé ½"));
  // keyword_text_utf8 keeps characters that GBK lacks, such as Hangul and emoji, and still joins
  // lines with CRLF.
  QCOMPARE(window.keyword_text_utf8(), std::string("서울 여행\r\n😀表情包\r\nCafé ½"));
  window.编辑框保存模板->setText(u("😀 #网址# ½"));
  QCOMPARE(window.template_text_utf8(), std::string("😀 #网址# ½"));
  window.编辑框保存目录->setText(u("/tmp/résumé😀/서울"));
  // A folder with characters outside GBK comes back from output_directory_text in extended GBK.
  // Converting that to UTF-8 must give the typed path exactly.
  QCOMPARE(vd::gbk_extended_to_utf8(window.output_directory_text()), std::string("/tmp/résumé😀/서울"));
  window.编辑框保存目录->setText(u("/tmp/外星人"));
  // A folder that GBK can hold fully comes back as plain GBK, byte for byte the same as the
  // literal.
  QCOMPARE(window.output_directory_text(), "/tmp/外星人"_gbk);
}

// The settings file turns three engines on at once, which loading allows. A click then switches
// the other buttons off.
void WindowTest::radio_group_switches_the_others_off() {
  const std::string file = "[基本]\r\n百度=真\r\n360=真\r\n搜狗=真\r\n"_gbk;
  WindowHarness harness(&file);
  vd::MainWindow& window = harness.window();
  window.show();
  // A braced list shorter than kEngineCount leaves the remaining entries false, so the fifth
  // button, 必应, is expected off here.
  QCOMPARE(window.engine_buttons(), (std::array<bool, vd::kEngineCount>{true, true, true, false}));
  QTest::mouseClick(window.单选框谷歌, Qt::LeftButton);
  QCOMPARE(window.engine_buttons(), (std::array<bool, vd::kEngineCount>{false, false, false, true}));
  // A click on the button that is on leaves it on.
  QTest::mouseClick(window.单选框谷歌, Qt::LeftButton);
  QCOMPARE(window.engine_buttons(), (std::array<bool, vd::kEngineCount>{false, false, false, true}));
}

void WindowTest::close_writes_the_settings_byte_for_byte() {
  WindowHarness harness;
  harness.window().show();
  // close() returns true only when the close was accepted, so nothing stopped it.
  QVERIFY(harness.window().close());
  // The file must match default_settings_file byte for byte, key order and CRLF endings included.
  // close_actions must record exactly one close action.
  QCOMPARE(harness.settings_contents(), default_settings_file());
  QCOMPARE(harness.close_actions, 1);
}

// The first window sits in its own scope, so its harness is destroyed before the second one reads
// what it saved.
void WindowTest::settings_are_read_back() {
  std::string saved;
  {
    WindowHarness first;
    vd::MainWindow& w = first.window();
    // The empty third line survives. The two CRLFs in a row are saved as two separators in a row:
    // "二┊*┊┊*┊四".
    w.set_keyword_text("一\r\n二\r\n\r\n四"_gbk);
    // The click switches 百度 off, so only 搜狗, the third engine, is saved as on.
    w.单选框搜狗->click();
    w.编辑框搜索页数->setText("7");
    w.编辑框保存目录->setText(u("/tmp/目录 带空格"));
    w.编辑框扩展名->setText("txt");
    w.编辑框保存模板->setText(u("#网址#|#标题#"));
    w.编辑框起始页号->setText("3");
    w.close();
    saved = first.settings_contents();
  }
  QVERIFY(saved.find("关键词=一┊*┊二┊*┊┊*┊四\r\n"_gbk) != std::string::npos);
  WindowHarness second(&saved);
  vd::MainWindow& w = second.window();
  QCOMPARE(w.keyword_text(), "一\r\n二\r\n\r\n四"_gbk);
  QCOMPARE(w.engine_buttons(), (std::array<bool, vd::kEngineCount>{false, false, true, false}));
  QCOMPARE(w.编辑框搜索页数->text(), u("7"));
  QCOMPARE(w.编辑框保存目录->text(), u("/tmp/目录 带空格"));
  QCOMPARE(w.编辑框扩展名->text(), u("txt"));
  QCOMPARE(w.编辑框保存模板->text(), u("#网址#|#标题#"));
  QCOMPARE(w.编辑框起始页号->text(), u("3"));
}

// Keywords, a template and a folder with characters that GBK lacks come back whole after a restart; what
// GBK holds is saved in GBK as before.
void WindowTest::settings_in_any_script_are_read_back() {
  std::string saved;
  {
    WindowHarness first;
    vd::MainWindow& w = first.window();
    w.编辑框关键词->setPlainText(u("서울 여행\n😀表情包\n中文"));
    w.编辑框保存模板->setText(u("😀 #网址# ½"));
    w.编辑框保存目录->setText(u("/tmp/résumé/𠀀"));
    w.close();
    saved = first.settings_contents();
  }
  // Only the keyword line that GBK can hold is checked as raw bytes. The others are checked after
  // reloading.
  QVERIFY(saved.find("┊*┊中文\r\n"_gbk) != std::string::npos);
  WindowHarness second(&saved);
  vd::MainWindow& w = second.window();
  QCOMPARE(w.编辑框关键词->toPlainText(), u("서울 여행\n😀表情包\n中文"));
  QCOMPARE(w.编辑框保存模板->text(), u("😀 #网址# ½"));
  QCOMPARE(w.编辑框保存目录->text(), u("/tmp/résumé/𠀀"));
}

// file is written as a QString and converted to GBK in loaded_radio_buttons; a null QString means
// no settings file at all.
void WindowTest::loaded_radio_buttons_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("expected");  // 1 on, 0 off, in the buttons' order
  QTest::newRow("no file") << QString() << "10000";
  // A file without the [基本] section gives the same defaults as no file.
  QTest::newRow("no section") << u("[其他]\r\n百度=假\r\n") << "10000";
  QTest::newRow("google chosen") << u("[基本]\r\n百度=假\r\n谷歌=真\r\n") << "00010";
  QTest::newRow("all four on") << u("[基本]\r\n百度=真\r\n360=真\r\n搜狗=真\r\n谷歌=真\r\n") << "11110";
  QTest::newRow("none on") << u("[基本]\r\n百度=假\r\n360=假\r\n搜狗=假\r\n谷歌=假\r\n") << "00000";
  // Only the word 真 turns a button on, so 百度=1 leaves it off.
  QTest::newRow("other words switch off") << u("[基本]\r\n百度=1\r\n360=真\r\n") << "01000";
  QTest::newRow("empty value switches off") << u("[基本]\r\n百度=\r\n") << "00000";
  QTest::newRow("bing chosen") << u("[基本]\r\n百度=假\r\n必应=真\r\n") << "00001";
  // With no 必应 key, the fifth button stays off.
  QTest::newRow("bing kept off without its key") << u("[基本]\r\n百度=假\r\n谷歌=假\r\n") << "00000";
}

void WindowTest::loaded_radio_buttons() {
  QFETCH(QString, file);
  QFETCH(QString, expected);
  // The conversion runs even for the null row, but only a non-null file is handed to the harness.
  std::string bytes = vd::qstring_to_gbk(file);
  WindowHarness harness(file.isNull() ? nullptr : &bytes);
  std::array<bool, vd::kEngineCount> states = harness.window().engine_buttons();
  QString got;
  // One digit is added per entry of engine_buttons, so each expected string must be kEngineCount
  // digits long.
  for (bool on : states) got += on ? '1' : '0';
  QCOMPARE(got, expected);
}

// The pause value is not saved. After setting 9, the file still equals the defaults, and a new
// window shows 1.5 again.
void WindowTest::pause_is_not_kept() {
  std::string saved;
  {
    WindowHarness first;
    first.window().编辑框等待毫秒->setText("9");
    first.window().close();
    saved = first.settings_contents();
  }
  QCOMPARE(saved, default_settings_file());
  WindowHarness second(&saved);
  QCOMPARE(second.window().编辑框等待毫秒->text(), u("1.5"));
}

void WindowTest::help_and_save_messages() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  // Pins the help text's length at 299, so any change to that text must be matched here.
  QCOMPARE(vd::help_text().size(), 299u);
  QTest::mouseClick(w.图片框操作, Qt::LeftButton, {}, QPoint(30, 20));
  QTest::mouseClick(w.超级链接框操作, Qt::LeftButton);
  QCOMPARE(desktop_.shown.size(), 2u);  // the label's press does not reach its picture box
  for (const vd::ShownMessage& m : desktop_.shown) {
    QCOMPARE(m.text, gbk_to_qstring(vd::help_text()));
    QCOMPARE(m.title, u("信息："));
    QCOMPARE(m.buttons, vd::kButtonsOk);
  }
  // Split on CRLF, the help text has eight lines. The sixth is blank, and the last explains the
  // right-click on the ".." button.
  const QStringList lines = desktop_.shown[0].text.split(u("\r\n"));
  QCOMPARE(lines.size(), 8);
  QCOMPARE(lines[5], QString());
  QCOMPARE(lines[7], u("右击保存目录的选择按钮“..”可定位该目录"));

  desktop_.shown.clear();
  w.编辑框扩展名->setText("csv");
  // The save picture box writes the settings at once from the current boxes, which is why 扩展名=csv
  // is already in the file, and then reports 保存完毕！.
  QTest::mouseClick(w.图片框保存, Qt::LeftButton, {}, QPoint(30, 20));
  QCOMPARE(desktop_.shown.size(), 1u);
  QCOMPARE(desktop_.shown[0].text, u("保存完毕！"));
  QCOMPARE(desktop_.shown[0].title, u("信息："));
  QVERIFY(harness.settings_contents().find("扩展名=csv\r\n"_gbk) != std::string::npos);
  // The save label also shows a message, and it opens no address, unlike the other link labels.
  QTest::mouseClick(w.超级链接框保存, Qt::LeftButton);
  QCOMPARE(desktop_.shown.size(), 2u);
  QVERIFY(harness.shell.opened.isEmpty());
}

// Each picture box opens the same address as its link label, and the expected list follows the
// click order.
void WindowTest::links_open_their_addresses() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  const QPoint inside(30, 20);
  QTest::mouseClick(w.图片框官网, Qt::LeftButton, {}, inside);
  QTest::mouseClick(w.图片框更新, Qt::LeftButton, {}, inside);
  QTest::mouseClick(w.超级链接框更新, Qt::LeftButton);
  QTest::mouseClick(w.图片框软件, Qt::LeftButton, {}, inside);
  QTest::mouseClick(w.超级链接框软件, Qt::LeftButton);
  QTest::mouseClick(w.图片框QQ, Qt::LeftButton, {}, inside);
  QTest::mouseClick(w.超级链接框QQ, Qt::LeftButton);
  const QStringList expected = {vd::kHomePageAddress,     vd::kUpdatePageAddress,   vd::kUpdatePageAddress,
                                vd::kSoftwarePageAddress, vd::kSoftwarePageAddress, vd::kContactPageAddress,
                                vd::kContactPageAddress};
  QCOMPARE(harness.shell.opened, expected);
  // The picture box reads the label's address at the press.
  w.超级链接框更新->set_target("https://verodero.example/elsewhere");
  QTest::mouseClick(w.图片框更新, Qt::LeftButton, {}, inside);
  QCOMPARE(harness.shell.opened.last(), u("https://verodero.example/elsewhere"));
  // A right press opens nothing.
  QTest::mouseClick(w.图片框官网, Qt::RightButton, {}, inside);
  // Only the left click after set_target added an entry, so the list holds 7 + 1 = 8.
  QCOMPARE(harness.shell.opened.size(), expected.size() + 1);
  // None of these clicks shows a message.
  QVERIFY(desktop_.shown.empty());
}

// The chooser opens with a fixed prompt and starts from the box's current folder. The chosen path
// is trimmed of surrounding spaces before it goes into the box: "  /home/用户/结果 " becomes
// "/home/用户/结果".
void WindowTest::folder_chooser() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  w.编辑框保存目录->setText(u("/srv/采集"));
  harness.shell.chosen_folder = u("  /home/用户/结果 ");
  QTest::mouseClick(w.按钮选择, Qt::LeftButton);
  QCOMPARE(harness.shell.chooser_prompt, u("请选择一个文件夹"));
  QCOMPARE(harness.shell.chooser_initial, u("/srv/采集"));
  QCOMPARE(w.编辑框保存目录->text(), u("/home/用户/结果"));

  harness.shell.chosen_folder = QString();  // cancelled
  QTest::mouseClick(w.按钮选择, Qt::LeftButton);
  // The next chooser starts from the previous choice, and a cancel leaves the box as it was.
  QCOMPARE(harness.shell.chooser_initial, u("/home/用户/结果"));
  QCOMPARE(w.编辑框保存目录->text(), u("/home/用户/结果"));
  // A left click never starts the file manager.
  QVERIFY(harness.shell.started.empty());
}

// A right click on the ".." button opens the folder instead. The command, built as GBK bytes,
// quotes the path, so the space stays inside one argument.
void WindowTest::file_manager() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  w.编辑框保存目录->setText(u("/srv/关键词 采集"));
  QTest::mousePress(w.按钮选择, Qt::RightButton);
  QTest::mouseRelease(w.按钮选择, Qt::RightButton);
  QCOMPARE(harness.shell.started.size(), 1u);
  QCOMPARE(harness.shell.started[0], "xdg-open \"/srv/关键词 采集\""_gbk);
  QVERIFY(harness.shell.chooser_prompt.isEmpty());  // the right button does not open the chooser
}

// A folder is quoted after xdg-open, even when it is empty. A path ending in .exe, in either case,
// comes back bare when open_folder is set. as_root drops the last path level ("/srv/a/b" gives
// "/srv/a") and leaves a path without a separator as it is.
void WindowTest::file_manager_command_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("open_folder");
  QTest::addColumn<bool>("as_root");
  QTest::addColumn<QString>("expected");
  QTest::newRow("folder") << "/srv/a b" << true << false << "xdg-open \"/srv/a b\"";
  QTest::newRow("empty box") << "" << true << false << "xdg-open \"\"";
  QTest::newRow("program, upper case") << "/opt/tool.EXE" << true << false << "/opt/tool.EXE";
  QTest::newRow("program, lower case") << "/opt/tool.exe" << true << false << "/opt/tool.exe";
  QTest::newRow("program not run without open_folder")
      << "/opt/tool.exe" << false << false << "xdg-open \"/opt/tool.exe\"";
  QTest::newRow("as root cuts the last level") << "/srv/a/b" << true << true << "xdg-open \"/srv/a\"";
  QTest::newRow("as root without a separator") << "name" << false << true << "xdg-open \"name\"";
}

void WindowTest::file_manager_command() {
  QFETCH(QString, path);
  QFETCH(bool, open_folder);
  QFETCH(bool, as_root);
  QFETCH(QString, expected);
  // The second argument is true in every row. The path goes in as GBK, and the command comes out
  // as GBK.
  QCOMPARE(gbk_to_qstring(vd::file_manager_command(vd::qstring_to_gbk(path), true, open_folder, as_root)),
           expected);
}

// The tray tip is fixed text. Each left press flips the window between shown and hidden, and
// showing it does not leave it pinned on top.
void WindowTest::tray_toggles_the_window() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  QCOMPARE(w.tray().tip(), u("Talvex·verodero - 按关键词采集各大搜索引擎网址！"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.tray().handle_left_press();
  QVERIFY(!w.isVisible());
  w.tray().handle_left_press();
  QVERIFY(w.isVisible());
  QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  w.tray().handle_left_press();
  QVERIFY(!w.isVisible());
  QVERIFY(desktop_.shown.empty());
}

// A minimised window still counts as visible, so the first left press hides it. The second press
// shows it restored and centred again, even though it had been moved to (5, 5).
void WindowTest::tray_brings_a_minimised_window_back_centred() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.move(5, 5);
  w.showMinimized();
  QVERIFY(w.isVisible());
  w.tray().handle_left_press();
  QVERIFY(!w.isVisible());
  w.tray().handle_left_press();
  QVERIFY(w.isVisible());
  QVERIFY(!w.isMinimized());
  QCOMPARE(w.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

// A right press asks before exiting, and each question takes the next reply from answers. Cancel
// keeps the window and counts no exit; OK counts one. Both questions are recorded in shown.
void WindowTest::tray_exit_question() {
  WindowHarness harness;
  vd::MainWindow& w = harness.window();
  w.show();
  desktop_.answers = {vd::kAnswerCancel};
  w.tray().handle_right_press();
  QCOMPARE(harness.exit_actions, 0);
  QVERIFY(w.isVisible());
  desktop_.answers = {vd::kAnswerOk};
  w.tray().handle_right_press();
  QCOMPARE(harness.exit_actions, 1);
  QCOMPARE(desktop_.shown.size(), 2u);
  QCOMPARE(desktop_.shown[0].text, u("确定要退出《Talvex·rovazeve》吗？"));
  QCOMPARE(desktop_.shown[0].title, u("信息："));
  QCOMPARE(desktop_.shown[0].buttons, int(vd::kButtonsOkCancel));
  // Ending from the question does not save.
  QCOMPARE(harness.settings_contents(), std::string());
  // Leaving through the tray question records no close action either.
  QCOMPARE(harness.close_actions, 0);
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
