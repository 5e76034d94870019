/*
 * Tests that HideArguments overwrites, in the argv buffers themselves, the value of each password
 * argument, so the process list no longer shows it.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "UProcessSecrets.h"

TEST(ProcessSecrets, PasswordArgumentsAreMaskedInPlace) {
  const struct {
    const char* argument;
    const char* shown; // in the process list afterwards
  } cases[] = {
      {"password=s3cret", "password=******"},
      {"PostGres_Password=a b", "PostGres_Password=***"},
      {"password=x=y", "password=***"},
      {"password=-", "password=-"},
      {"password=", "password="},
      {"passwordfile=/home/u/pw", "passwordfile=/home/u/pw"},
      {"username=password=x", "username=password=x"},
      {"task=password=x.elt", "task=password=x.elt"},
      {"password", "password"},
  };
  // The strings own writable copies that argv points into, as a real argv would; argv[0] is never
  // touched.
  std::vector<std::string> storage = {"sorvanto"};
  for (const auto& c : cases)
    storage.emplace_back(c.argument);
  std::vector<char*> argv;
  for (std::string& s : storage)
    argv.push_back(s.data());
  TProcessSecrets::HideArguments(int(argv.size()), argv.data());
  EXPECT_STREQ(argv[0], "sorvanto");
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_STREQ(argv[i + 1], cases[i].shown);
}
