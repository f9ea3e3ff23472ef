/*
 * Gives the window its Shell actions through Qt and the system's start_program, and builds a file
 * manager command line. desktop_shell returns one DesktopShell created on first use.
 */
#include "ui/shell.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "system/desktop.h"
#include "text/text_ops.h"

namespace vd {
namespace {

class DesktopShell final : public Shell {
 public:
  void open_url(const QString& address) override { QDesktopServices::openUrl(QUrl(address)); }
  bool start_program(std::string_view command_line) override {
    return vd::start_program(command_line, false);
  }
  QString choose_folder(const QString& prompt, const QString& initial) override {
    // No owner window, as the chooser of the original form; the edit field comes with Qt's dialog.
    return QFileDialog::getExistingDirectory(nullptr, prompt, initial, QFileDialog::ShowDirsOnly);
  }
};

}  // namespace

Shell& desktop_shell() {
  static DesktopShell shell;
  return shell;
}

std::string file_manager_command(std::string_view path, bool new_window, bool open_folder, bool as_root) {
  std::string target(path);
  // With as_root the target is cut back to its last '/', so "/a/b.txt" becomes "/a"; a path
  // without a slash stays as it is.
  if (as_root) {
    std::size_t last = target.rfind('/');
    if (last != std::string::npos) target.resize(last);
  }
  // When open_folder is set and the target ends in ".exe" in any case, the target itself is the
  // command; otherwise it is quoted after xdg-open.
  if (open_folder && ascii_lower(trailing_bytes(target, 4)) == ".exe") return target;
  return "xdg-open \"" + target + "\"";
}

}  // namespace vd
