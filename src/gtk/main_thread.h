#pragma once
#include <functional>

namespace qv::shell {

/// Queues `work` for the GTK main thread's event loop, from any thread.
/// Work runs in the order it was queued, whichever thread queued it, so
/// events and replies keep their order.
void run_on_main_thread(std::function<void()> work);

}  // namespace qv::shell
