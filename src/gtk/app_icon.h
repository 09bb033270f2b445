#pragma once

namespace qv::shell {

/// Gives every window of the program the application's icon: the icon
/// theme's, named after the application, once the program is installed;
/// otherwise the sizes embedded in the program (a run from the build
/// folder). Call after GTK is initialised, before the first window shows.
void set_application_icon();

}  // namespace qv::shell
