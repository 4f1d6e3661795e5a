#include "support/fake_crontab.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace testing_support {

FakeCrontab::FakeCrontab(const char* no_table_error) {
  const std::string message = no_table_error != nullptr ? no_table_error : "no crontab for tester";
  WriteFile(dir_ / "crontab",
            "#!/bin/sh\n"
            "table=\"$(dirname \"$0\")/table\"\n"
            "case \"$1\" in\n"
            "  -l) [ -f \"$table\" ] || { echo '" +
                message +
                "' >&2; exit 1; }\n"
                "      cat \"$table\" ;;\n"
                "  -) cat > \"$table\" ;;\n"
                "  *) exit 2 ;;\n"
                "esac\n");
  ::chmod((dir_ / "crontab").c_str(), 0755);
  if (const char* path = std::getenv("PATH")) saved_path_ = path;
  ::setenv("PATH", (dir_.path() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
}

FakeCrontab::~FakeCrontab() {
  if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
}

void FakeCrontab::SetTable(const std::string& table) { WriteFile(dir_ / "table", table); }

std::string FakeCrontab::Table() const { return ReadFile(dir_ / "table"); }

}  // namespace testing_support
