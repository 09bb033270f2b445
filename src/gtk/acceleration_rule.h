#pragma once
#include <optional>
#include <string>

#include "lib/app_dirs.h"

namespace qv::shell {

/// How the web view composites its frames.
enum class AccelerationPolicy {
  always,  // through GL
  never,   // in software, without GL
};

/// What the choice depends on, read from the environment and the machine.
struct AccelerationFacts {
  /// QUIREVALE_HARDWARE_ACCELERATION: "always", "never", or anything else
  /// (or nothing) to let the machine decide.
  std::optional<std::string> requested;
  /// LIBGL_ALWAYS_SOFTWARE is set to a value other than "0" or "false".
  bool software_gl_forced = false;
  /// A GPU render node (/dev/dri/renderD*) exists.
  bool has_render_node = false;
};

/// Compositing through GL pays only with a GPU: where GL is rendered in
/// software (virtual machines, Xvfb, machines without drivers) the first
/// frame after a load costs seconds instead of tens of milliseconds and every
/// keystroke frame several times more than drawing without it. So GL is used
/// only where a render node exists and software GL is not forced; the
/// variable QUIREVALE_HARDWARE_ACCELERATION overrides either way.
AccelerationPolicy choose_acceleration(const AccelerationFacts& facts);

/// The facts of this machine: the variables through `env`, render nodes in
/// `dri_folder`.
AccelerationFacts current_acceleration_facts(const EnvLookup& env, const std::string& dri_folder = "/dev/dri");

}  // namespace qv::shell
