#pragma once

// The reply envelopes of cPanel's user API: UAPI (version 3) as the command-line tool prints
// it and as the web interface returns it, and CPAPI2 (version 2).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"
#include "adapters/control_panel/cpanel/uapi/result.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// Carried by ErrEmptyData, so that callers can recognise it with Find<EmptyData>().
struct EmptyData {};

// "empty data received from API": a reply had no payload member where one was needed.
const util::Err& ErrEmptyData();

// Decodes a payload into `target`: a record, a list of records, or any envelope.
template <class T>
util::Status DecodePayload(const std::string& raw, T& target) {
  if (raw.empty()) return std::unexpected(ErrEmptyData());
  if constexpr (std::is_base_of_v<Result, T>) {
    return target.DecodeJson(raw);
  } else {
    return DecodeText(raw, target);
  }
}

// The UAPI result object. Raw members hold the member's JSON text byte for byte: empty
// when the member is missing, "null" when it is JSON null. cPanel documents `errors`,
// `messages` and `warnings` as a list of texts or null; a single text is taken as a list of
// one. A reply with status 1 may carry warnings and is still a success
// (https://api.docs.cpanel.net/cpanel/introduction/).
class APIV3Result : public Result {
 public:
  std::vector<std::string> Messages{};
  std::int64_t Status = 0;
  std::string Metadata{};
  std::vector<std::string> Errors{};
  std::string Data{};
  std::vector<std::string> Warnings{};

  std::optional<util::Err> Error() const override;
  bool Success() const override { return Status == 1; }
  util::Status DecodeJson(std::string_view text) override;

  template <class T>
  util::Status GetData(T& target) const {
    return DecodePayload(Data, target);
  }
  // Missing metadata is no error and leaves `target` alone.
  template <class T>
  util::Status GetMetadata(T& target) const {
    return Metadata.empty() ? util::Status{} : DecodePayload(Metadata, target);
  }
};

// The UAPI envelope of the command-line tool; every operation is its result object's.
class UAPIResponse : public Result {
 public:
  std::int64_t APIVersion = 0;
  std::string Module{};
  std::string Func{};
  APIV3Result Result{};

  std::optional<util::Err> Error() const override { return Result.Error(); }
  bool Success() const override { return Result.Success(); }
  util::Status DecodeJson(std::string_view text) override;

  template <class T>
  util::Status GetData(T& target) const {
    return Result.GetData(target);
  }
  template <class T>
  util::Status GetMetadata(T& target) const {
    return Result.GetMetadata(target);
  }
};

struct CPAPI2Event {
  std::int64_t Result = 0;
};

// The object under "cpanelresult"; `Data` is raw as above.
struct CPAPI2Result {
  std::int64_t APIVersion = 0;
  std::string Module{};
  std::string Func{};
  std::string Data{};
  std::string APIError{};
  CPAPI2Event Event{};
};

// The CPAPI2 envelope.
class APIV2Result : public Result {
 public:
  CPAPI2Result CpanelResult{};

  // No error whenever cPanel gave no error text, even when the event result says failure.
  std::optional<util::Err> Error() const override;
  bool Success() const override { return CpanelResult.Event.Result == 1; }
  util::Status DecodeJson(std::string_view text) override;

  template <class T>
  util::Status GetData(T& target) const {
    return DecodePayload(CpanelResult.Data, target);
  }
};

}  // namespace adapters::control_panel::cpanel::uapi::records
