// The product's version, as shown to users and carried in the User-Agent.
#pragma once

namespace version {

inline constexpr const char* VERSION = "1.0";

}  // namespace version
