#include "commands/bind_commands.h"

namespace qv {

void bind_file_commands(CommandTable&) {}

}  // namespace qv
