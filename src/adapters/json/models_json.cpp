#include "adapters/json/models_json.hpp"

namespace adapters::json {

using util::json::OrderedJson;

OrderedJson ToJson(const core::models::ControlPanelSSLInfo* info) {
  if (info == nullptr) return nullptr;
  OrderedJson out;
  out["id"] = info->Id;
  out["subject"] = info->Subject;
  out["issuer"] = info->Issuer;
  out["notBefore"] = info->NotBefore.Format();
  out["expires"] = info->Expires.Format();
  out["serialNumber"] = info->SerialNumber;
  out["modulusSha1"] = info->ModulusSha1;
  return out;
}

OrderedJson ToJson(const core::models::ProviderSSLInfo* info) {
  if (info == nullptr) return nullptr;
  OrderedJson out;
  out["id"] = info->Id;
  out["installationId"] = info->InstallationId;
  out["domains"] = info->Domains ? OrderedJson(*info->Domains) : OrderedJson(nullptr);
  out["issuer"] = info->Issuer;
  out["expires"] = info->Expires.Format();
  out["state"] = info->State;
  out["notBefore"] = info->NotBefore.Format();
  out["serialNumber"] = info->SerialNumber;
  out["modulusSha1"] = info->ModulusSha1;
  return out;
}

OrderedJson ToJson(const core::models::TheCertificate& certificate) {
  OrderedJson out;
  out["domain"] = certificate.Domain;
  out["panelCertificateInfo"] = ToJson(certificate.ControlPanelCertificateInfo.get());
  out["providerCertificateInfo"] = ToJson(certificate.VendorCertificateInfo.get());
  return out;
}

OrderedJson ToJson(const core::models::ActivationChallenge& challenge) {
  OrderedJson out;
  out["id"] = challenge.Id;
  out["method"] = challenge.Method;
  out["label"] = challenge.Label;
  out["code"] = challenge.Code;
  return out;
}

OrderedJson ToJson(const core::models::PEM& pem) {
  OrderedJson out;
  out["content"] = pem.Content;
  return out;
}

OrderedJson ToJson(const core::models::Domain& domain) {
  OrderedJson out;
  out["fqdn"] = domain.FQDN;
  out["documentRoot"] = domain.DocumentRoot;
  out["installedSSL"] = ToJson(domain.SSL.get());
  return out;
}

}  // namespace adapters::json
