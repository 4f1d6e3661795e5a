#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace testing_support {

// A fake `crontab` put first on the search path for the object's lifetime; the table lives
// in a file beside it. Without a table the listing answers as for an account that never had
// one, or, given `no_table_error`, fails with that message.
class FakeCrontab {
 public:
  explicit FakeCrontab(const char* no_table_error = nullptr);
  ~FakeCrontab();
  FakeCrontab(const FakeCrontab&) = delete;
  FakeCrontab& operator=(const FakeCrontab&) = delete;

  void SetTable(const std::string& table);
  // The table as last written; empty when there is none.
  std::string Table() const;

 private:
  TempDir dir_;
  std::optional<std::string> saved_path_;
};

}  // namespace testing_support
