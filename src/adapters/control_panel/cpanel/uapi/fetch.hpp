#pragma once

#include <string>

#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Decodes a payload into `target`; a missing payload is ErrEmptyData.
template <class T>
PayloadSink Into(T& target) {
  return [&target](const std::string& raw) { return records::DecodePayload(raw, target); };
}

// Sends `request` over any transport and decodes its payload into a fresh record; a partly
// decoded record is dropped with the error.
template <class Reply>
util::Result<Reply> Fetch(UserAPI& api, const util::CancelToken& ctx, const Request<Reply>& request) {
  Reply payload{};
  if (auto sent = api.Send(ctx, request, Into(payload)); !sent) return std::unexpected(sent.error());
  return payload;
}

}  // namespace adapters::control_panel::cpanel::uapi
