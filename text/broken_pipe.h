// A pipe whose reader has gone (a progress reader that ended, `| head`) must not end the program: by
// default the first write into it raises SIGPIPE, which kills the process before its report and before
// the keywords still to come. With the signal ignored, such a write fails with EPIPE, which the writers
// already treat as a write that did not happen.
#pragma once

namespace vd {

// Ignores SIGPIPE for the whole process. Called once at start, before any thread is made.
void ignore_broken_pipes();

}  // namespace vd
