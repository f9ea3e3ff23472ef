// The standard streams in hostile surroundings: a reader that goes away, and descriptors 0 to 2 that are
// not open at all when the program starts.
#pragma once

namespace vd {

// A pipe whose reader has gone (a progress reader that ended, `| head`) must not end the program: by
// default the first write into it raises SIGPIPE, which kills the process before its report and before
// the keywords still to come. With the signal ignored, such a write fails with EPIPE, which the writers
// already treat as a write that did not happen. Called once at start, before any thread is made.
void ignore_broken_pipes();

// Whether descriptor 0 to 2 is open.
bool standard_stream_open(int descriptor);

// Opens /dev/null on each of descriptors 0 to 2 that is not open, so that no file the program opens later
// gets one of them: progress written to standard error would otherwise land in an output file. Call
// first thing, after noting what standard_stream_open says where it matters.
void plug_closed_standard_streams();

}  // namespace vd
