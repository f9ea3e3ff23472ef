/*
 * Shows GBK messages as application-modal Qt boxes and reads the clipboard as GBK. show_message
 * hands the message to an installed answerer when there is one; otherwise it maps the
 * MessageButtons choice to a Qt button set with an escape button, runs the box and maps the
 * pressed Qt button back to a MessageAnswer.
 */
#include "ui/qt_desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

#include "ui/qt_text.h"

namespace vd {
namespace {

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton escape;  // what closing the box answers
};

// kButtonsOk, and any value not listed, gets a lone OK that is also the escape answer.
ButtonSet button_set(MessageButtons buttons) {
  switch (buttons) {
    case kButtonsOkCancel:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
    case kButtonsAbortRetryIgnore:
      return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort};
    case kButtonsYesNoCancel:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
    case kButtonsYesNo:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    case kButtonsRetryCancel:
      return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel};
    case kButtonsOk:
      break;
  }
  return {QMessageBox::Ok, QMessageBox::Ok};
}

// Any code not listed, Ok included, maps to kAnswerOk.
MessageAnswer answer_of(int pressed) {
  switch (pressed) {
    case QMessageBox::Cancel:
      return kAnswerCancel;
    case QMessageBox::Abort:
      return kAnswerAbort;
    case QMessageBox::Retry:
      return kAnswerRetry;
    case QMessageBox::Ignore:
      return kAnswerIgnore;
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    default:
      return kAnswerOk;
  }
}

}  // namespace

MessageAnswer QtDesktop::show_message(std::string_view text, MessageButtons buttons, std::string_view title) {
  ShownMessage shown{gbk_to_qstring(text), gbk_to_qstring(title), buttons};
  // With an answerer no box is built; its return is passed through unchanged.
  if (answerer_) return answerer_(shown);

  ButtonSet set = button_set(buttons);
  QMessageBox box(QMessageBox::NoIcon, shown.title, shown.text, set.buttons);
  box.setWindowModality(Qt::ApplicationModal);
  box.setEscapeButton(set.escape);
  int pressed = box.exec();
  // exec() gives the escape button when the box is closed without a button.
  return answer_of(pressed);
}

std::string QtDesktop::clipboard_text() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  // With no clipboard the answer is an empty string.
  if (clipboard == nullptr) return {};
  return qstring_to_gbk(clipboard->text(QClipboard::Clipboard));
}

}  // namespace vd
