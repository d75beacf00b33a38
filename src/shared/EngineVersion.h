// The engine's version: what the engine reports and what the workstation requires of it.
#pragma once

namespace qmr {

/// The version text of the engine library, as `KelFileVersion` returns it.
inline constexpr const char* kEngineVersion = "2.2.0.0";

}  // namespace qmr
