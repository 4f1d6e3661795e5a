#include "adapters/vendors/externalkeelcert/api/certificate.hpp"

namespace adapters::vendors::externalkeelcert::api {
OrderedJson ClientCertificateList::ToJson() const {
  OrderedJson out = OrderedJson::object();
  if (Filters) out["filters"] = OrderedJson(*Filters);
  if (OrderBy) out["orderBy"] = *OrderBy;
  out["skip"] = Skip ? OrderedJson(*Skip) : OrderedJson();
  out["take"] = Take ? OrderedJson(*Take) : OrderedJson();
  return out;
}

OrderedJson CertificateRequest::ToJson() const {
  OrderedJson out = OrderedJson::object();
  out["content"] = Content;
  if (Id) out["id"] = Id->String();
  return out;
}

OrderedJson CertificateId::ToJson() const { return OrderedJson{{"id", Id.String()}}; }

OrderedJson CertificateUserInstallation::ToJson() const {
  OrderedJson out = OrderedJson::object();
  if (Id) out["id"] = Id->String();
  out["installationId"] = InstallationId ? OrderedJson(*InstallationId) : OrderedJson();
  return out;
}

util::Status CertificateModel::FromJson(const Json& object) {
  return Fields(object)
      .TextList("domains", Domains)
      .Time("expires", Expires)
      .Read("id", Id, ReadUuid)
      .Text("installationId", InstallationId)
      .Text("issuer", Issuer)
      .Text("modulusSha1", ModulusSha1)
      .Time("notBefore", NotBefore)
      .Read("orderId", OrderId, ReadUuid)
      .Text("serialNumber", SerialNumber)
      .OptionalText("state", State)
      .status();
}

util::Status PaginatedCertificateModelList::FromJson(const Json& object) {
  return Fields(object).Record("items", Items).Int("total", Total).status();
}

util::Status CertificateChainModel::FromJson(const Json& object) {
  return Fields(object).Text("content", Content).status();
}

util::Status ProviderSSLInfoRecord::FromJson(const Json& object) {
  return Fields(object)
      .Text("id", Info.Id)
      .Text("installationId", Info.InstallationId)
      .TextList("domains", Info.Domains)
      .Text("issuer", Info.Issuer)
      .Time("expires", Info.Expires)
      .Text("state", Info.State)
      .Time("notBefore", Info.NotBefore)
      .Text("serialNumber", Info.SerialNumber)
      .Text("modulusSha1", Info.ModulusSha1)
      .status();
}

}  // namespace adapters::vendors::externalkeelcert::api
