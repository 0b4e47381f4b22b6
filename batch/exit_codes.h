// The exit statuses of skyloom-batch, shared by every path that ends it.
#pragma once

namespace skyloom {

inline constexpr int kExitSuccess = 0;
// No mesh, a malformed temp.obj, a failed export, start or save.
inline constexpr int kExitFailure = 1;
// Bad usage, or a picture that cannot be loaded.
inline constexpr int kExitUsage = 2;

}  // namespace skyloom
