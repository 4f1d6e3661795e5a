// Every answer of the provider, decoded into each record the adapter reads, the way the
// request layer hands a success body over.
#include <initializer_list>

#include "adapters/vendors/externalkeelcert/api/certificate.hpp"
#include "adapters/vendors/externalkeelcert/api/challenge.hpp"
#include "adapters/vendors/externalkeelcert/api/integration.hpp"
#include "input.hpp"

namespace api = adapters::vendors::externalkeelcert::api;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::Text(data, size);
  api::ClientIntegrationResponse integration;
  api::PaginatedCertificateModelList certificates;
  api::ProviderSSLInfoRecord certificate;
  api::CertificateChainModel chain;
  api::PaginatedChallengeActivationCodesModelList challenges;
  for (api::ReceivedRecord* record :
       std::initializer_list<api::ReceivedRecord*>{&integration, &certificates, &certificate, &chain, &challenges}) {
    (void)record->DecodeJson(body);
  }
  // The report prints the times that were read.
  for (const api::CertificateModel& item : certificates.Items.value_or(std::vector<api::CertificateModel>{})) {
    (void)item.Expires.Format();
    (void)item.NotBefore.Format();
  }
  (void)certificate.Info.Expires.Format();
  return 0;
}
