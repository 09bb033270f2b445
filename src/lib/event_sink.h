#pragma once
#include <string>

#include "lib/json.h"

namespace qv {

/// Where host events go ("file-changed", "file-removed", "render-cache-changed").
/// `emit` may be called from any thread; the transport delivers the event on
/// its own thread (the GTK main thread in the window, stdout in the bridge).
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& name, const json& payload) = 0;
};

}  // namespace qv
