#pragma once
// Records cross the bridge with their fields in a fixed order, so the host
// uses the insertion-ordered JSON type everywhere.
#include <nlohmann/json.hpp>

namespace qv {
using json = nlohmann::ordered_json;
}
