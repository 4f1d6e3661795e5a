/*
 * Stands in for the credential store by recording each call and returning scripted results. It
 * holds no credentials of its own: a value passed to a Store call is recorded but does not come
 * back from the matching Get call, which needs its own script.
 */
#pragma once

#include <string>

#include "core/ports/storage.hpp"
#include "fakes/operation.hpp"

namespace fakes {

// A scripted credential store. The three readers fail with "fake Storage.<Op>: not scripted"
// until a test gives them results; the others succeed.
class FakeStorage : public core::ports::Storage {
 public:
  // Assigning a journal shared with another fake lets a test check, for instance, that a job is
  // removed before storage is closed.
  Journal journal = NewJournal();

  // No order is enforced here: Close without Open is simply recorded, so a test has to check the
  // order through the journal.
  Operation<NoArgs, util::Status> close{"Storage.Close"};
  Operation<NoArgs, util::Status> destroy{"Storage.Destroy"};
  Operation<NoArgs, util::Result<std::string>> get_control_panel_credentials{"Storage.GetControlPanelCredentials"};
  Operation<NoArgs, util::Result<std::string>> get_vendor_credentials{"Storage.GetVendorCredentials"};
  Operation<NoArgs, util::Result<std::string>> get_vendor_url{"Storage.GetVendorUrl"};
  Operation<NoArgs, util::Status> open{"Storage.Open"};
  // The calls list keeps the text exactly as passed, which is how a test checks what would have
  // been saved.
  Operation<std::string, util::Status> store_panel_credentials{"Storage.StorePanelCredentials"};
  Operation<std::string, util::Status> store_vendor_credentials{"Storage.StoreVendorCredentials"};
  Operation<std::string, util::Status> store_vendor_url{"Storage.StoreVendorUrl"};

  util::Status Close() override { return close.Call(*journal, {}); }
  util::Status Destroy() override { return destroy.Call(*journal, {}); }
  util::Result<std::string> GetControlPanelCredentials() override {
    return get_control_panel_credentials.Call(*journal, {});
  }
  util::Result<std::string> GetVendorCredentials() override { return get_vendor_credentials.Call(*journal, {}); }
  util::Result<std::string> GetVendorUrl() override { return get_vendor_url.Call(*journal, {}); }
  util::Status Open() override { return open.Call(*journal, {}); }
  util::Status StorePanelCredentials(const std::string& credentials) override {
    return store_panel_credentials.Call(*journal, credentials);
  }
  util::Status StoreVendorCredentials(const std::string& credentials) override {
    return store_vendor_credentials.Call(*journal, credentials);
  }
  util::Status StoreVendorUrl(const std::string& url) override { return store_vendor_url.Call(*journal, url); }
};

}  // namespace fakes
