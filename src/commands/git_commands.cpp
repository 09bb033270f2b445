#include "commands/bind_commands.h"

namespace qv {

void bind_git_commands(CommandTable&) {}

}  // namespace qv
