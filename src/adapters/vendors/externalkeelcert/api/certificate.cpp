#include "adapters/vendors/externalkeelcert/api/certificate.hpp"

namespace adapters::vendors::externalkeelcert::api {
namespace {

using util::json::ReadInstant;
using util::json::ReadString;
using util::json::ReadStringList;

}  // namespace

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
  return ReadAll([&] { return ReadStringList(object, "domains", Domains); },
                 [&] { return ReadInstant(object, "expires", Expires); }, [&] { return ReadUuid(object, "id", Id); },
                 [&] { return ReadString(object, "installationId", InstallationId); },
                 [&] { return ReadString(object, "issuer", Issuer); },
                 [&] { return ReadString(object, "modulusSha1", ModulusSha1); },
                 [&] { return ReadInstant(object, "notBefore", NotBefore); },
                 [&] { return ReadUuid(object, "orderId", OrderId); },
                 [&] { return ReadString(object, "serialNumber", SerialNumber); },
                 [&] { return ReadOptionalString(object, "state", State); });
}

util::Status PaginatedCertificateModelList::FromJson(const Json& object) {
  return ReadAll([&] { return ReadRecordList(object, "items", Items); },
                 [&] { return util::json::ReadInt(object, "total", Total); });
}

util::Status CertificateChainModel::FromJson(const Json& object) { return ReadString(object, "content", Content); }

util::Status ProviderSSLInfoRecord::FromJson(const Json& object) {
  return ReadAll([&] { return ReadString(object, "id", Info.Id); },
                 [&] { return ReadString(object, "installationId", Info.InstallationId); },
                 [&] { return ReadStringList(object, "domains", Info.Domains); },
                 [&] { return ReadString(object, "issuer", Info.Issuer); },
                 [&] { return ReadInstant(object, "expires", Info.Expires); },
                 [&] { return ReadString(object, "state", Info.State); },
                 [&] { return ReadInstant(object, "notBefore", Info.NotBefore); },
                 [&] { return ReadString(object, "serialNumber", Info.SerialNumber); },
                 [&] { return ReadString(object, "modulusSha1", Info.ModulusSha1); });
}

}  // namespace adapters::vendors::externalkeelcert::api
