#pragma once

// The records of this folder decode through util/json_fields, on its rules: member names match
// exactly, then ignoring case; a dotted name is one member; null and missing members leave a
// field empty; a value of the wrong JSON type fails the whole decode.

#include "util/json_fields.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

using util::json::Decode;
using util::json::DecodeObject;
using util::json::DecodeText;
using util::json::Fields;
using util::json::Json;

}  // namespace adapters::control_panel::cpanel::uapi::records
