/*
 * Compares the codes listed in the README with the code tables in the program, so a code added or
 * dropped on one side alone fails the test. Both sides become sets, so order and repeats do not
 * matter.
 */
#include "core/models/result_codes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace core::models::codes {
namespace {

// The codes in backticks of the README paragraph that starts with `heading`.
std::set<std::string> ListedAfter(const std::string& readme, const std::string& heading) {
  const std::size_t start = readme.find(heading);
  if (start == std::string::npos) return {};
  // The paragraph ends at the first blank line; if none follows, the oversized count makes substr
  // run to the end of the text.
  const std::string paragraph = readme.substr(start, readme.find("\n\n", start) - start);
  std::set<std::string> listed;
  const std::regex code("`([^`]+)`");
  for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), code), end; it != end; ++it) listed.insert((*it)[1]);
  return listed;
}

TEST(ResultCodes, TheReadmeListsExactlyTheCodesTheAgentWrites) {
  std::ifstream file(KEELCERT_README);
  ASSERT_TRUE(file) << KEELCERT_README;
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(ListedAfter(text.str(), "Error codes: "),
            std::set<std::string>(std::begin(kCommandCodes), std::end(kCommandCodes)));
  // The search is case-sensitive, so this heading does not match inside "Error codes: ".
  EXPECT_EQ(ListedAfter(text.str(), "Codes: "),
            std::set<std::string>(std::begin(kDoctorCodes), std::end(kDoctorCodes)));
}

}  // namespace
}  // namespace core::models::codes
