# The window program: GTK 3 shell around the portable core.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_executable(quirevale src/gtk/main.cpp)
target_link_libraries(quirevale PRIVATE quirevale_core PkgConfig::GTK3 PkgConfig::WEBKIT)
