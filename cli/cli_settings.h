// The box texts a command-line run uses: an option given on the line, else the settings file's value,
// else the window's default. The extension of csv and jsonl files is the format's unless -x names one.
#pragma once

#include <string>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "system/result.h"

namespace vd {

// The settings of a run, keywords left for the caller; an error (a UTF-8 one-line message) when the
// settings file named cannot be read.
Result<CliSettings> settle_cli_settings(const CliOptions& options);

}  // namespace vd
