// A termination request from outside (SIGTERM, SIGINT, a session ending) becomes a normal
// close on the event loop's thread, so ports are closed and the log is written.
#pragma once

#include <functional>

namespace dravon::qt {

// Calls close on the event loop's thread when SIGTERM or SIGINT arrives; a second signal while
// the first is being handled is ignored. Does nothing on platforms without POSIX signals.
void CloseOnTerminationSignals(std::function<void()> close);

}  // namespace dravon::qt
