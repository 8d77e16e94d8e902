#include "uri.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarn::mongodb {
namespace {

TEST(StripCreds, RemovesUserInformationOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"mongodb://alice:s3cret@db1:27017", "mongodb://db1:27017"},
      {"mongodb://alice:s3cret@db1:27017/shop?authSource=admin",
       "mongodb://db1:27017/shop?authSource=admin"},
      {"mongodb://alice@h1:1,h2:2/?replicaSet=rs0", "mongodb://h1:1,h2:2/?replicaSet=rs0"},
      {"mongodb+srv://u:p%40ss@cluster.example.net/", "mongodb+srv://cluster.example.net/"},
      // An "@" inside the password ends the user information only at the last one.
      {"mongodb://u:p@ss@host/db", "mongodb://host/db"},
      // Not a well-formed URL (bad escape, space): the fallback rule applies.
      {"mongodb://u:p%zz w@host/db", "mongodb://host/db"},
      {"mongodb://u:pw@host", "mongodb://host"},
      {"mongodb://@host", "mongodb://host"},
      // Without user information the string stays as it is.
      {"mongodb://localhost:27017", "mongodb://localhost:27017"},
      {"mongodb://host/db?x=a@b", "mongodb://host/db?x=a@b"},
      {"not a uri", "not a uri"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripCreds(c.in), c.want) << c.in;
}

TEST(RedactCreds, ScrubsEveryFormOfThePassword) {
  const std::string uri = "mongodb://alice:p%40ss@db1:27017/shop";
  EXPECT_EQ(RedactCreds("bad " + uri + " here", uri), "bad mongodb://db1:27017/shop here");
  EXPECT_EQ(RedactCreds("login alice:p%40ss@db1 failed", uri), "login [redacted]@db1 failed");
  EXPECT_EQ(RedactCreds("password p@ss refused", uri), "password [redacted] refused");
  EXPECT_EQ(RedactCreds("Authentication failed.", uri), "Authentication failed.");
  EXPECT_EQ(RedactCreds("no creds here", "mongodb://db1"), "no creds here");
  EXPECT_EQ(RedactCreds("Failed to resolve 't@127.0.0.1'", "mongodb://u:s3cr@t@127.0.0.1:1"),
            "Failed to resolve '[redacted]@127.0.0.1'");
}

TEST(FilterAndSort, KeepsNamedCollectionsInByteOrder) {
  const std::vector<std::string> listed = {"users", "orders", "logs", "Audit"};
  struct Case {
    const char* filter;
    std::vector<std::string> want;
  } cases[] = {
      {"", {"Audit", "logs", "orders", "users"}},
      {" \t ", {"Audit", "logs", "orders", "users"}},
      {"users , orders,missing", {"orders", "users"}},
      {"orders, users", {"orders", "users"}},
      {",", {}},
      {"audit", {}},
      {"nothere", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(filterAndSort(listed, c.filter), c.want) << c.filter;
}

TEST(ResolveURI, FlagWinsOverEnvironment) {
  setenv("MONGODB_URI", "mongodb://from-env", 1);
  EXPECT_EQ(resolveURI("mongodb://from-flag"), "mongodb://from-flag");
  EXPECT_EQ(resolveURI(""), "mongodb://from-env");
  setenv("MONGODB_URI", " mongodb://untrimmed ", 1);
  EXPECT_EQ(resolveURI(""), " mongodb://untrimmed ");
  unsetenv("MONGODB_URI");
  EXPECT_EQ(resolveURI(""), "");
}

}  // namespace
}  // namespace quarn::mongodb
