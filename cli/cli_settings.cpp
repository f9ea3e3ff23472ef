#include "cli/cli_settings.h"

#include <sys/stat.h>

#include "collect/run/control_defaults.h"
#include "system/settings_file.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

// The window's keys over the defaults; the engine is the first button that is on, as a run picks it.
void read_settings_file(const std::string& native_path, CliSettings& s) {
  SettingsFile file;
  file.set_file(is_valid_utf8(native_path) ? utf8_to_gbk(native_path) : native_path);
  file.set_section(settings_section());
  const auto& keys = settings_keys();
  std::array<bool, kEngineCount> engines{};
  for (int i = 0; i < 4; ++i) engines[i] = file.read_option(keys[kKeyBaidu + i], s.engines[i]);
  engines[static_cast<int>(SearchEngine::Bing)] = file.read_option(bing_settings_key(), false);
  s.engines = {};
  for (int i = 0; i < kEngineCount; ++i) {
    if (engines[i]) {
      s.engines[i] = true;
      break;
    }
  }
  s.page_limit = file.read_text(keys[kKeyPageLimit], s.page_limit);
  s.output_directory = file.read_text(keys[kKeyOutputDirectory], s.output_directory);
  s.extension = file.read_text(keys[kKeyExtension], s.extension);
  s.line_template = file.read_text(keys[kKeyTemplate], s.line_template);
  // The window saves a template with characters that GBK lacks in extended GBK.
  const std::string typed = gbk_extended_to_utf8(s.line_template);
  if (typed != gbk_to_utf8(s.line_template)) {
    s.line_template_utf8 = typed;
    s.line_template = utf8_to_gbk(typed);
  }
  s.first_page = file.read_text(keys[kKeyFirstPage], s.first_page);
}

}  // namespace

Result<CliSettings> settle_cli_settings(const CliOptions& options) {
  const ControlDefaults& d = control_defaults();
  CliSettings s;
  s.engines = d.engines;
  s.first_page = d.first_page;
  s.page_limit = d.page_limit;
  s.pause = d.pause;
  s.line_template = d.line_template;
  s.output_directory = d.output_directory;
  s.extension = d.extension;

  if (options.settings_file) {
    // Only a regular file is read, as the window reads its own: a link is not followed, a pipe not
    // waited for. Said here rather than falling back to the defaults without a word.
    struct stat info {};
    if (lstat(options.settings_file->c_str(), &info) != 0)
      return {errno_code(errno), "cannot read settings file " + *options.settings_file};
    if (!S_ISREG(info.st_mode))
      return {ErrorCode::not_regular, "cannot read settings file " + *options.settings_file};
    read_settings_file(*options.settings_file, s);
  }
  if (options.engine) {
    s.engines = {};
    s.engines[*engine_index(*options.engine)] = true;
  }
  if (options.first_page) s.first_page = *options.first_page;
  if (options.page_limit) s.page_limit = *options.page_limit;
  if (options.pause) s.pause = *options.pause;
  if (options.line_template) s.line_template = *options.line_template;
  if (options.line_template_utf8) s.line_template_utf8 = *options.line_template_utf8;
  if (options.output_directory) s.output_directory = *options.output_directory;
  const std::string_view format_extension_text = format_extension(options.output_style.format);
  if (options.extension)
    s.extension = *options.extension;
  else if (!format_extension_text.empty())
    s.extension = format_extension_text;
  return s;
}

}  // namespace vd
