#include "commands/bind_commands.h"

namespace qv {

void bind_render_cache_commands(CommandTable&) {}

}  // namespace qv
