#pragma once

namespace qv {

/// Active file watches, keyed by path. Filled in by the watcher service.
class WatchTable {};

}  // namespace qv
