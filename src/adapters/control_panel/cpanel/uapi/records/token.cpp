/*
 * Decodes a token creation reply: the token is read as text, the creation time through LooseInt
 * instead of a text field.
 */
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

util::Status Decode(const Json& value, TokenCreateFullAccessResult& out) {
  return DecodeObject(value, "TokenCreateFullAccessResult", out, [](Fields& f, TokenCreateFullAccessResult& r) {
    f.Text("token", r.Token).LooseInt("create_time", r.CreatedTime);
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records
