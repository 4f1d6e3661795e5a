#include "core/models/format.hpp"

#include "util/format_value.hpp"

namespace core::models {

// A present reference prints as "&{...}", the way a pointer to a record is shown.
std::string FormatRecord(const ControlPanelSSLInfo* info) {
  if (info == nullptr) return std::string(util::kNil);
  return "&" + util::RecordText()
                   .Field("Id", info->Id)
                   .Field("Subject", info->Subject)
                   .Field("Issuer", info->Issuer)
                   .Field("NotBefore", info->NotBefore.Format())
                   .Field("Expires", info->Expires.Format())
                   .Field("SerialNumber", info->SerialNumber)
                   .Field("ModulusSha1", info->ModulusSha1)
                   .Str();
}

std::string FormatRecord(const ProviderSSLInfo* info) {
  if (info == nullptr) return std::string(util::kNil);
  return "&" + util::RecordText()
                   .Field("Id", info->Id)
                   .Field("InstallationId", info->InstallationId)
                   .Field("Domains", util::FormatList(info->Domains.value_or(std::vector<std::string>{})))
                   .Field("Issuer", info->Issuer)
                   .Field("Expires", info->Expires.Format())
                   .Field("State", info->State)
                   .Field("NotBefore", info->NotBefore.Format())
                   .Field("SerialNumber", info->SerialNumber)
                   .Field("ModulusSha1", info->ModulusSha1)
                   .Str();
}

std::string FormatRecord(const TheCertificate& certificate) {
  return util::RecordText()
      .Field("Domain", certificate.Domain)
      .Field("ControlPanelCertificateInfo", FormatRecord(certificate.ControlPanelCertificateInfo.get()))
      .Field("VendorCertificateInfo", FormatRecord(certificate.VendorCertificateInfo.get()))
      .Str();
}

}  // namespace core::models
