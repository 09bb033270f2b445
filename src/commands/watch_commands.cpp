#include "commands/bind_commands.h"

namespace qv {

void bind_watch_commands(CommandTable&) {}

}  // namespace qv
