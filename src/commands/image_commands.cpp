#include "commands/bind_commands.h"

namespace qv {

void bind_image_commands(CommandTable&) {}

}  // namespace qv
