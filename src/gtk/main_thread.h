#pragma once
#include <functional>

namespace qv::shell {

/// Runs `work` on the GTK main thread's event loop, from any thread; called
/// on the main thread itself it runs at once.
void run_on_main_thread(std::function<void()> work);

}  // namespace qv::shell
