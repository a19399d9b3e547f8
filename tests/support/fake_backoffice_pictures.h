#pragma once

#include "support/loopback_http_server.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kiosktest {

// The outlet's pictures (products, categories, special groups, the logo) lie in the "pictures"
// folder beside its data; the data names them "sample-picture:<file>", which the fake
// back-office turns into its own loopback address.
inline constexpr const char *kSamplePicturePrefix = "sample-picture:";

// Replaces every text "sample-picture:<file>" anywhere in `value` with `base` + "/pictures/" +
// file.
void pointPicturesAt(nlohmann::ordered_json &value, const std::string &base);

// The answer to "/pictures/<file>": the file's bytes from `folder`/pictures, a 404 for a
// file that is not there or a name that is not a plain file name; none for other paths.
std::optional<ScriptedReply> answerPicture(const std::string &folder, const std::string &path);

} // namespace kiosktest
