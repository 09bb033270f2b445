#pragma once
#include <gtk/gtk.h>

#include <string>

namespace qv::shell {

/// Hands an http, https or mailto address to the system's default handler.
/// Any other address is refused and nothing is started. Answers whether the
/// address was handed over; failures are logged, never shown.
bool open_with_system(GtkWindow* parent, const std::string& uri);

}  // namespace qv::shell
