// verodero: the window. Takes no arguments.
//
// Start-up: the program-wide objects (settings file, regular-expression service), the desktop
// for the core, the settings file's place, then the window, whose creation sets up the icon,
// loads the settings and gives the service its pattern. Closing the window saves the settings; ending
// from the icon's exit question does not. Both ways end with exit code 0.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "system/desktop.h"
#include "system/settings_file.h"
#include "system/standard_streams.h"
#include "text/regex_service.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/profile_report.h"
#include "ui/qt_desktop.h"
#include "ui/shell.h"
#include "ui/tray_icon.h"

int main(int argc, char* argv[]) {
  // Closed standard streams never take an output file's descriptor, and a reader that goes away never
  // ends the program.
  vd::plug_closed_standard_streams();
  vd::ignore_broken_pipes();
  QApplication app(argc, argv);
  QApplication::setApplicationName("verodero");
  QApplication::setDesktopFileName("verodero");
  QApplication::setWindowIcon(vd::window_icon());
  // The window decides when the program ends: after a run in progress has stopped, not at the close.
  QApplication::setQuitOnLastWindowClosed(false);

  vd::SettingsFile settings;
  vd::RegexService titles;
  vd::QtDesktop desktop;
  vd::install_desktop(&desktop);
  settings.set_file(vd::settings_file_path());
  // The current engine table, or engines.ini beside the settings file over it: engines that change their
  // markup are followed without a new build.
  const std::string profile_warnings = vd::profile_warning_message(
      *vd::load_active_profiles(vd::default_profiles_path(), vd::current_profiles()));

  int code = 0;
  {
    vd::MainWindow window({settings, titles, vd::desktop_shell()});
    window.tray().set_exit_action([&window] {
      if (!window.run_active()) {
        QCoreApplication::exit(0);
        return;
      }
      // A run is going and would hold the program until its page in progress is done: end here.
      // Output lines are written straight to their files (a keyword's in progress to its partial file)
      // and the run's journal stays, so nothing is lost by not unwinding: the next start offers to go on.
      window.tray().remove();
      std::fflush(nullptr);
      std::_Exit(0);
    });
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.offer_to_resume(); });
    if (!profile_warnings.empty()) {
      QTimer::singleShot(0, &window, [&profile_warnings] { vd::show_message(profile_warnings); });
    }
    code = QApplication::exec();
  }

  // The exit routine: release in start-up's reverse order of use.
  vd::install_desktop(nullptr);
  titles.release_service();
  return code == 0 ? 0 : code;
}
