#include "adapters/certificate_presenter/presenter.hpp"

#include "adapters/certificate_presenter/inline_json.hpp"

namespace adapters::certificate_presenter {
namespace {

class factory : public core::ports::CertificatePresenterFactory {
 public:
  std::shared_ptr<core::ports::CertificatePresenter> CreatePresenter(const std::string& /*name*/) override {
    return std::make_shared<InlineJSONPresenter>();
  }
};

constinit std::shared_ptr<core::ports::CertificatePresenterFactory> g_factory;

}  // namespace

void InitFactory() {
  if (g_factory == nullptr) g_factory = std::make_shared<factory>();
}

std::shared_ptr<core::ports::CertificatePresenterFactory> Factory() { return g_factory; }

}  // namespace adapters::certificate_presenter
