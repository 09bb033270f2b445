#include "commands/bind_commands.h"

namespace qv {

void bind_export_commands(CommandTable&) {}

}  // namespace qv
