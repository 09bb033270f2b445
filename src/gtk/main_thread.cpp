/*
 * Runs a callable once on the GLib default main context as an idle source; the heap copy lives
 * until GLib calls the destroy function after that single run.
 */
#include "gtk/main_thread.h"

#include <glib.h>

namespace qv::shell {

void run_on_main_thread(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace qv::shell
