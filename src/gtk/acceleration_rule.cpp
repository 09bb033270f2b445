/*
 * Decides whether the web view composites through GL. current_acceleration_facts gathers the
 * requested override, whether software GL is forced and whether a render node exists.
 * choose_acceleration then applies the rule to those facts.
 */
#include "gtk/acceleration_rule.h"

#include <filesystem>
#include <system_error>

namespace qv::shell {

AccelerationPolicy choose_acceleration(const AccelerationFacts& facts) {
  if (facts.requested == "always") return AccelerationPolicy::always;
  if (facts.requested == "never") return AccelerationPolicy::never;
  // Any other requested value, or none, leaves the choice to the machine. For example, requested
  // "auto" with LIBGL_ALWAYS_SOFTWARE=1 gives never.
  if (facts.software_gl_forced || !facts.has_render_node) return AccelerationPolicy::never;
  return AccelerationPolicy::always;
}

namespace {

bool holds_render_node(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // A folder that cannot be opened counts as having no render node, so compositing falls back to
  // software.
  if (error) return false;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    // rfind from position 0 only matches at the start, so this is a prefix test: renderD128
    // matches, card0 does not.
    if (it->path().filename().native().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

AccelerationFacts current_acceleration_facts(const EnvLookup& env, const std::string& dri_folder) {
  AccelerationFacts facts;
  facts.requested = env("QUIREVALE_HARDWARE_ACCELERATION");
  auto software = env("LIBGL_ALWAYS_SOFTWARE");
  // Unset, empty, "0" or "false" means not forced; "1" or "true" forces software.
  facts.software_gl_forced = software && !software->empty() && *software != "0" && *software != "false";
  facts.has_render_node = holds_render_node(dri_folder);
  return facts;
}

}  // namespace qv::shell
