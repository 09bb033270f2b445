#include "commands/bind_commands.h"

namespace qv {

void bind_diagram_commands(CommandTable&) {}

}  // namespace qv
