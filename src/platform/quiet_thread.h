// Threads that work beside the walk's own.
#pragma once

#include <functional>
#include <thread>

namespace vortel::platform {

// Starts work on a thread that takes no signal sent to the process: an
// interrupt or a hang-up reaches the walk's thread, whose handler removes an
// unfinished listing, as in a run of one thread. A fault the thread makes
// itself (a catalogue cut short under its mapping) is its own to take.
// Throws std::system_error when no thread can be started.
std::thread StartQuietThread(std::function<void()> work);

// The processors this process may run on (its affinity), at least 1.
unsigned ProcessorsAvailable();

}  // namespace vortel::platform
