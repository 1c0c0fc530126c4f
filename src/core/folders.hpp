#pragma once
#include <optional>
#include <string>

namespace mirel {

// The application's local data folder, "<user data>/app.mirel.desktop",
// or nothing when the user's data folder cannot be resolved.
std::optional<std::string> local_data_folder();
// Path of the running executable, when it can be read.
std::optional<std::string> executable_path();

}  // namespace mirel
