// End-to-end tests of quarn-mongodb against a MongoDB wire-protocol peer
// (tests/mongodb/peer.py on Debian's python3-mockupdb), or against the real
// server named by QUARN_TEST_MONGODB_URI, whose database quarn_e2e the
// tests then load from the same fixtures and drop again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "harness.h"

// Runs the ingest and produce commands as child processes and checks their output, exit status and
// written files. A test that needs a database holds a Server, which either starts a Peer on a
// fixture or loads that fixture into the real server. It passes the Server's uri and db to Mongo,
// and uses Normalize to turn addresses, database names and stamps into the fixed text of the
// expected files. The Server has to outlive the Mongo calls, because its destructor stops the peer
// or drops the database. Child processes started by Spawn inherit this environment.
extern char** environ;

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

// The name the expected files use. On a real server the process id is appended to it, and
// Normalize turns the longer name back into this one.
constexpr char kDb[] = "quarn_e2e";
constexpr char kUser[] = "alice";
constexpr char kPassword[] = "s3cr@t!";
// The same password percent-encoded for use in a URI: '@' becomes %40 and '!' becomes %21. The
// peer is given the plain form, the connection string this one.
constexpr char kPasswordInUri[] = "s3cr%40t%21";
// An absolute path, because posix_spawn does not search PATH.
constexpr char kPython[] = "/usr/bin/python3";

// An unset variable and an empty one both give "", which selects the test peer.
std::string RealServerUri() {
  const char* v = std::getenv("QUARN_TEST_MONGODB_URI");
  return v != nullptr ? v : "";
}

std::string TestsPath(const std::string& rel) { return std::string(QUARN_TESTS_DIR) + "/" + rel; }

// Starts argv with the given standard input and output descriptors (-1:
// /dev/null); returns the pid or -1.
pid_t Spawn(const std::vector<std::string>& args, int in_fd, int out_fd) {
  // argv needs writable, null-terminated strings. The pointers refer to this copy, which therefore
  // must not change or go away before posix_spawn has returned.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0) {
    // The duplicate made by dup2 has no close-on-exec flag, so the child keeps descriptor 0 while
    // the O_CLOEXEC original is closed.
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // With a negative out_fd the child keeps the standard output of the test process, and standard
  // error is inherited in either case.
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so only rc tells whether pid is valid.
  return rc == 0 ? pid : -1;
}

// Waits for the process, killing it when it has not ended in time.
int WaitOrKill(pid_t pid, std::chrono::seconds limit) {
  // A steady clock keeps the limit unaffected by changes to the system time.
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running, so this checks about every
  // 20 ms.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // This second wait blocks until the killed child is reaped, so that no zombie process
      // remains.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Death by signal gives -1, the same as running out of time, so callers that compare with 0
  // treat both as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The wire-protocol peer serving one fixture, stopped by closing its input.
class Peer {
 public:
  // Starts the peer and waits until it has printed its port, so the port is known once the
  // constructor returns. An empty login leaves out the last argument, which makes a peer without
  // authentication.
  Peer(const std::string& fixture, const std::string& login) {
    int in[2], out[2];
    // Without O_CLOEXEC the child would inherit the write end of its own input and never see end
    // of file when the destructor closes ours. A second peer started by the same test would hold
    // the first one's pipe open in the same way.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    std::vector<std::string> args = {kPython, TestsPath("mongodb/peer.py"),
                                     TestsPath("mongodb/" + fixture)};
    if (!login.empty()) args.push_back(login);
    pid_ = Spawn(args, in[0], out[1]);
    // The child has its own copies of these two ends. If ours of out[1] stayed open, the read
    // below would not see end of file when the peer exits early.
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];
    if (pid_ < 0) ADD_FAILURE() << "cannot start the test peer";
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    char c = 0;
    // Reads single bytes up to the line break. The 20 seconds apply to each byte, not to the whole
    // line; a timeout, an error or end of file also ends the loop.
    while (pid_ > 0 && poll(&pfd, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(out[0]);
    // An empty line or one that is not a number gives 0, which is reported as a missing port.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) ADD_FAILURE() << "the test peer printed no port";
  }
  ~Peer() {
    // The input must be closed before waiting, since that is the peer's signal to stop. In the
    // other order the wait would run its full 15 seconds and end in a kill.
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) WaitOrKill(pid_, std::chrono::seconds(15));
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  int port() const { return port_; }

 private:
  // The negative defaults let the destructor run after an early return in the constructor. Its
  // check for pid_ > 0 matters: kill with a pid of -1 would signal all processes the user may
  // signal.
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// The connection string without user information, as the tests expect
// bundles to store it.
std::string WithoutUserInfo(const std::string& uri) {
  size_t start = uri.find("://");
  if (start == std::string::npos) return uri;
  start += 3;
  size_t end = uri.find_first_of("/?", start);
  if (end == std::string::npos) end = uri.size();
  size_t at = uri.rfind('@', end);
  // No user information: the string is returned unchanged, which secrets() relies on to recognise
  // this case.
  if (at == std::string::npos || at < start) return uri;
  return uri.substr(0, start) + uri.substr(at + 1);
}

// The server of one test: a fresh peer on a fixture, or the real server
// with the fixture loaded into quarn_e2e.
class Server {
 public:
  // The secured flag matters only for the peer; a real server is used with whatever login its
  // connection string carries.
  explicit Server(const std::string& fixture, bool secured = true) : real_uri_(RealServerUri()) {
    if (!real_uri_.empty()) {
      uri_ = real_uri_;
      // Tests run in parallel, each in its own process and database.
      db_ = std::string(kDb) + "_" + std::to_string(getpid());
      RunFixtureScript({"load", uri_, db_, TestsPath("mongodb/" + fixture)});
    } else {
      // The peer has to exist before the address is built, because the port is known only after it
      // has started.
      peer_ = std::make_unique<Peer>(fixture, secured ? std::string(kUser) + ":" + kPassword : "");
      address_ = "127.0.0.1:" + std::to_string(peer_->port());
      uri_ = "mongodb://" +
             (secured ? std::string(kUser) + ":" + kPasswordInUri + "@" : std::string()) +
             address_;
    }
    stored_ = WithoutUserInfo(uri_);
  }
  // Only the real server needs cleaning up here. The peer is stopped when peer_ is destroyed.
  ~Server() {
    if (!real_uri_.empty()) RunFixtureScript({"drop", uri_, db_});
  }

  bool real() const { return !real_uri_.empty(); }
  // The database of the test; the expected files name it quarn_e2e.
  const std::string& db() const { return db_; }
  // Connection string with the credentials, and as bundles store it.
  const std::string& uri() const { return uri_; }
  const std::string& stored() const { return stored_; }
  // host:port of the peer.
  const std::string& address() const { return address_; }

  // The text as the expected files hold it: the stored connection string
  // read "mongodb://server", the database "quarn_e2e", the run's stamps
  // masked.
  std::string Normalize(std::string text) const {
    // QuoteMeta makes the dots and question marks of the address match literally. The address is
    // replaced before the database name, so that it is still intact when it is searched for.
    RE2::GlobalReplace(&text, RE2::QuoteMeta(stored_), "mongodb://server");
    if (db_ != kDb) RE2::GlobalReplace(&text, RE2::QuoteMeta(db_), kDb);
    return MaskRunStamps(text);
  }
  Tree NormalizeTree(const std::string& dir) const {
    return MapTree(ReadTree(dir), [this](std::string text) { return Normalize(std::move(text)); });
  }

  // Texts that must never reach a file or a message.
  std::vector<std::string> secrets() const {
    // Includes the part of the password before its '@', which would give away a leak where the
    // text was cut at that character.
    if (!real()) return {kPassword, kPasswordInUri, "s3cr", kUser};
    // The user information of the given connection string, and its password.
    std::vector<std::string> out;
    size_t start = uri_.find("://");
    // Without user information the list is empty, and ExpectNoSecrets then has nothing to look
    // for.
    if (start == std::string::npos || stored_ == uri_) return out;
    start += 3;
    std::string userinfo = uri_.substr(start, uri_.size() - stored_.size() - 1);
    // The '@' is kept so that a short user name on its own does not match ordinary text.
    out.push_back(userinfo + "@");
    size_t colon = userinfo.find(':');
    // An empty password is left out, because an empty string is found in any text and would fail
    // every check.
    if (colon != std::string::npos && colon + 1 < userinfo.size()) {
      out.push_back(userinfo.substr(colon + 1));
    }
    return out;
  }

 private:
  // A separate void function, because ASSERT macros cannot be used in constructors or destructors.
  // When one fails, only this function returns; the failure is recorded and the caller carries on.
  void RunFixtureScript(std::vector<std::string> args) {
    // Python and the script path go in front, which makes args[2] the action, load or drop, named
    // in the failure message.
    args.insert(args.begin(), {kPython, TestsPath("mongodb/fixture.py")});
    pid_t pid = Spawn(args, -1, -1);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitOrKill(pid, std::chrono::seconds(60)), 0) << "fixture.py " << args[2];
  }

  std::string real_uri_;
  std::unique_ptr<Peer> peer_;
  std::string address_;
  std::string db_ = kDb;
  std::string uri_;
  std::string stored_;
};

// For the tests that need the peer's faults, logins or odd names.
#define SKIP_ON_REAL_SERVER()                   \
  do {                                          \
    if (!RealServerUri().empty()) {             \
      GTEST_SKIP() << "needs the test peer";    \
    }                                           \
  } while (false)

void ExpectNoSecrets(const Server& server, const std::vector<std::string>& texts) {
  for (const std::string& secret : server.secrets()) {
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find(secret), std::string::npos) << "credential in: " << text;
    }
  }
}

// Checks the contents of the files, not their names; the trace adds the path to a failure.
void ExpectNoSecretsInTree(const Server& server, const std::string& dir) {
  for (const auto& [path, text] : ReadTree(dir)) {
    SCOPED_TRACE(path);
    ExpectNoSecrets(server, {text});
  }
}

RunResult Mongo(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return quarn::testing::Run("quarn-mongodb", args, options);
}

// ---- ingest ----

// A bundle with the given files, each holding a small concept document.
void WriteBundle(const TempDir& dir, const std::vector<std::string>& files) {
  for (const std::string& f : files) WriteText(dir.Sub(f), "---\ntype: MongoDB Collection\n---\n");
}

std::string Missing(const std::string& name) {
  return "Collection '" + name + "' is in the bundle but not in the database.\n";
}
std::string Created(const std::string& name) { return "  -> Created collection '" + name + "'.\n"; }
// Expected as the last line of a run that succeeds. A run that ends in a fatal error does not
// print it.
constexpr char kFinished[] = "QUARN bundle ingestion finished.\n";

// Only documents under collections/ stand for collections, so tables/audit.md and notes.md go
// unreported. Folders below it do not matter: collections/old/logs.md stands for logs.
TEST(MongodbIngest, EveryCollectionPresent) {
  Server server("shop.json");
  TempDir bundle;
  WriteBundle(bundle, {"index.md", "log.md", "collections/users.md", "collections/orders.md",
                       "collections/old/logs.md", "tables/audit.md", "notes.md"});
  RunResult r = Mongo({"ingest", "-uri", server.uri(), "-db", server.db(), "-bundle",
                                      bundle.path()});
  EXPECT_EQ(r.out, kFinished);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The name is the file name without .md: index.md is no exception inside collections/, and
// readme.txt is ignored. The two audit files are reported separately, the one in archive/ first.
TEST(MongodbIngest, ReportsMissingCollectionsInWalkOrder) {
  Server server("shop.json");
  TempDir bundle;
  WriteBundle(bundle, {"index.md", "log.md", "notes.md", "tables/x.md", "collections/users.md",
                       "collections/audit.md", "collections/archive/audit.md",
                       "collections/index.md", "collections/readme.txt"});
  RunResult r = Mongo({"ingest", "-uri", server.uri(), "-db", server.db(), "-bundle",
                                      bundle.path()});
  EXPECT_EQ(r.out, Missing("audit") + Missing("audit") + Missing("index") + kFinished);
  EXPECT_EQ(r.status, 0);
  ExpectNoSecrets(server, {r.out, r.err});
}

TEST(MongodbIngest, SyncCreatesMissingCollectionsOnce) {
  Server server("shop.json");
  TempDir bundle;
  WriteBundle(bundle, {"collections/audit.md", "collections/index.md", "collections/users.md"});
  const std::vector<std::string> args = {"ingest", "-uri", server.uri(), "-db", server.db(),
                                         "-bundle", bundle.path(), "-sync"};
  RunResult first = Mongo(args);
  EXPECT_EQ(first.out, Missing("audit") + Created("audit") + Missing("index") +
                           Created("index") + kFinished);
  EXPECT_EQ(first.status, 0);
  // What the first run created now counts as present, so nothing is reported or created.
  RunResult second = Mongo(args);
  EXPECT_EQ(second.out, kFinished);
  EXPECT_EQ(second.status, 0);
  // The bundle itself is never written.
  EXPECT_EQ(ReadTree(bundle.path()).size(), 3u);
}

TEST(MongodbIngest, SyncAsksAgainForASecondFileOfTheSameName) {
  Server server("shop.json");
  TempDir bundle;
  WriteBundle(bundle, {"collections/archive/audit.md", "collections/audit.md"});
  RunResult r = Mongo({"ingest", "-uri", server.uri(), "-db", server.db(), "-bundle",
                                      bundle.path(), "-sync"});
  // The second audit file is still reported as missing after the first has led to the creation, so
  // the list of collections is not refreshed during a run. The repeated create then fails and ends
  // the run before its final line.
  const std::string reported = Missing("audit") + Created("audit") + Missing("audit");
  if (server.real() && r.status == 0) {
    // Servers that take a repeated create with equal options as success.
    EXPECT_EQ(r.out, reported + Created("audit") + kFinished);
    return;
  }
  EXPECT_EQ(r.out, reported);
  EXPECT_EQ(server.Normalize(StripStamp(r.err)),
            "Failed to create collection audit: Collection quarn_e2e.audit already exists.\n");
  EXPECT_EQ(r.status, 1);
}

TEST(MongodbIngest, BundleNotFoundBeforeAnyConnection) {
  // Trying this address would give a connection error, so the message below shows that the
  // directory is checked first.
  RunResult r = Mongo({"ingest", "-uri", "mongodb://alice:pw@127.0.0.1:1", "-db",
                                      kDb, "-bundle", "no/such/bundle"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err), "Bundle directory not found: no/such/bundle\n");
  EXPECT_EQ(r.status, 1);
}

TEST(MongodbIngest, WalkErrorIsFatal) {
  Server server("shop.json");
  TempDir dir;
  WriteText(dir.Sub("file.md"), "not a directory\n");
  // Not missing, so the walk reports it.
  const std::string bundle = dir.Sub("file.md/bundle");
  RunResult r = Mongo({"ingest", "-uri", server.uri(), "-db", server.db(), "-bundle", bundle});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err), "Walking bundle failed: lstat " + bundle + ": not a directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST(MongodbIngest, WithoutSyncCreatesNothing) {
  Server server("shop.json");
  TempDir bundle;
  WriteBundle(bundle, {"collections/audit.md"});
  const std::vector<std::string> args = {"ingest", "-uri", server.uri(), "-db", server.db(),
                                         "-bundle", bundle.path()};
  EXPECT_EQ(Mongo(args).out, Missing("audit") + kFinished);
  // The same answer a second time shows that the first run did not create the collection.
  EXPECT_EQ(Mongo(args).out, Missing("audit") + kFinished);
}

// ---- produce ----

// Compares the bundle under dir, normalised, with the expected files under
// tests/mongodb/expected/<expected>.
void ExpectBundle(const Server& server, const std::string& dir, const std::string& expected,
                  std::source_location where = std::source_location::current()) {
  // Passing where on makes a failure name the line of the test rather than this one.
  ExpectTree(server.NormalizeTree(dir), "mongodb/expected/" + expected, where);
}

std::string Produced(const std::string& out, const std::string& name) {
  return "Produced concept doc: " + out + "/collections/" + name + ".md\n";
}
std::string Unchanged(const std::string& out, const std::string& name) {
  return "Unchanged, preserved: " + out + "/collections/" + name + ".md\n";
}
// Expected after all concept lines, once index.md has been written.
constexpr char kIndexDone[] = "Produced index.md successfully.\n";

TEST(MongodbProduce, WholeBundleThenAnUnchangedRerun) {
  Server server("shop.json");
  TempDir dir;
  const std::string out = dir.Sub("bundle");
  const std::vector<std::string> args = {"produce", "-uri", server.uri(), "-db", server.db(),
                                         "-out", out};
  RunResult first = Mongo(args);
  // Collections are handled in name order.
  EXPECT_EQ(first.out, Produced(out, "empty") + Produced(out, "logs") + Produced(out, "orders") +
                           Produced(out, "users") + kIndexDone);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.status, 0);
  ExpectBundle(server, out, "all");
  ExpectNoSecretsInTree(server, out);
  ExpectNoSecrets(server, {first.out, first.err});

  // Read without masking on purpose: a rerun that wrote a new timestamp into any file would look
  // the same after Normalize.
  const Tree before = ReadTree(out);
  RunResult second = Mongo(args);
  EXPECT_EQ(second.out, Unchanged(out, "empty") + Unchanged(out, "logs") +
                            Unchanged(out, "orders") + Unchanged(out, "users") + kIndexDone);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(ReadTree(out), before);
}

TEST(MongodbProduce, ConnectionStringFromFlagOrEnvironment) {
  Server server("shop.json");
  struct Case {
    std::vector<std::string> uri_flag;
    std::string env;
  } cases[] = {
      {{}, server.uri()},
      {{"-uri", server.uri()}, "mongodb://127.0.0.1:1"},  // the flag wins
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir.Sub("bundle");
    // The filter ignores spaces around names and passes over names the database lacks. Its order
    // does not matter either: orders still comes before users in the output.
    std::vector<std::string> args = {"produce", "-db", server.db(), "-out", out,
                                     "-collections", " users , orders,missing"};
    args.insert(args.end(), c.uri_flag.begin(), c.uri_flag.end());
    // The variable is set for the child process only. In the second case it holds an address that
    // would fail, so success there proves that the flag was used.
    RunResult r = Mongo(args, RunOptions{"", {{"MONGODB_URI", c.env}}, {}});
    EXPECT_EQ(r.out, Produced(out, "orders") + Produced(out, "users") + kIndexDone);
    EXPECT_EQ(r.status, 0);
    ExpectBundle(server, out, "filtered");
  }
}

// A limit of 0 means no limit: it must give the same document as 100, which is more than the
// collection's four orders.
TEST(MongodbProduce, SampleLimits) {
  Server server("shop.json");
  struct Case {
    const char* sample;
    const char* expected;  // orders.md under tests/mongodb/expected/
  } cases[] = {
      {"2", "sample/orders-2.md"},
      {"-3", "sample/orders-3.md"},  // one batch of at most three
      {"0", "all/collections/orders.md"},
      {"100", "all/collections/orders.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    TempDir dir;
    RunResult r = Mongo({"produce", "-uri", server.uri(), "-db", server.db(), "-out", dir.path(),
                         "-collections", "orders", "-sample", c.sample});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectGolden(server.Normalize(ReadText(dir.Sub("collections/orders.md"))),
                 "mongodb/expected/" + std::string(c.expected));
  }
}

TEST(MongodbProduce, StructureChangeRewritesOnlyThatConcept) {
  Server server("shop.json");
  TempDir dir;
  const std::string out = dir.path();
  // The value of -sample has to stay last, because the second run replaces it through args.back().
  std::vector<std::string> args = {"produce", "-uri", server.uri(), "-db", server.db(), "-out",
                                   out, "-collections", "orders,logs", "-sample", "2"};
  RunResult first = Mongo(args);
  EXPECT_EQ(first.out, Produced(out, "logs") + Produced(out, "orders") + kIndexDone);
  const std::string logs_before = ReadText(dir.Sub("collections/logs.md"));
  // All four orders show fields the first two lack; logs has two documents.
  args.back() = "0";
  RunResult second = Mongo(args);
  EXPECT_EQ(second.out, Unchanged(out, "logs") + Produced(out, "orders") + kIndexDone);
  // Compared with its timestamp, so even a rewrite with equal content would be noticed.
  EXPECT_EQ(ReadText(dir.Sub("collections/logs.md")), logs_before);
  ExpectGolden(server.Normalize(ReadText(dir.Sub("log.md"))), "mongodb/expected/changed-log.md");
  // Rewritten whole, with the tags as the merge keeps them.
  ExpectGolden(server.Normalize(ReadText(dir.Sub("collections/orders.md"))),
               "mongodb/expected/changed-orders.md");
}

TEST(MongodbProduce, NoCollectionSelected) {
  Server server("shop.json");
  TempDir dir;
  // The output directory exists already, so an index is written although no collection matched.
  RunResult r = Mongo({"produce", "-uri", server.uri(), "-db", server.db(), "-out", dir.path(),
                       "-collections", "missing"});
  EXPECT_EQ(r.out, kIndexDone);
  EXPECT_EQ(r.status, 0);
  ExpectBundle(server, dir.path(), "none");

  // Nothing created the output directory, so the index cannot be written.
  RunResult absent = Mongo({"produce", "-uri", server.uri(), "-db", server.db(), "-out",
                            dir.Sub("absent"), "-collections", ","});
  EXPECT_EQ(absent.out, "");
  EXPECT_TRUE(StripStamp(absent.err).starts_with("Failed to write index.md: ")) << absent.err;
  EXPECT_EQ(absent.status, 1);
  ExpectNoSecrets(server, {absent.err});
}

TEST(MongodbProduce, SamplingFailuresAreFatalAfterEarlierConcepts) {
  SKIP_ON_REAL_SERVER();
  Server server("faults.json");
  const std::string options = "/?socketTimeoutMS=1000";  // the stall ends after a second
  // These names sort after a_first, so that concept is already written when sampling fails.
  for (const std::string name : {"bad", "broken", "stalled"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    RunResult r = Mongo({"produce", "-uri", server.uri() + options, "-db", server.db(), "-out",
                         dir.path(), "-collections", "a_first," + name});
    EXPECT_EQ(r.out, Produced(dir.path(), "a_first"));
    const std::string err = StripStamp(r.err);
    const std::string prefix = "Failed to sample collection " + name + ": ";
    // The reason after the prefix is not fixed, but there has to be one: the + 1 allows for the
    // closing line break.
    EXPECT_TRUE(err.starts_with(prefix) && err.size() > prefix.size() + 1) << err;
    EXPECT_EQ(r.status, 1);
    // A missing index.md marks the unfinished bundle, while the earlier concept stays in place.
    EXPECT_FALSE(fs::exists(dir.Sub("index.md")));
    EXPECT_FALSE(fs::exists(dir.Sub("collections/" + name + ".md")));
    const std::string concept_text = ReadText(dir.Sub("collections/a_first.md"));
    // The login is gone from the stored address but the options are kept, with the database and
    // collection appended after them.
    EXPECT_NE(concept_text.find("\nresource: " + server.stored() + options + "/quarn_e2e/a_first\n"),
              std::string::npos)
        << concept_text;
    ExpectNoSecrets(server, {r.out, r.err, concept_text, ReadText(dir.Sub("log.md"))});
  }
}

TEST(MongodbProduce, ConnectionStringWithoutCredentialsIsStoredAsItIs) {
  SKIP_ON_REAL_SERVER();
  Server server("faults.json", /*secured=*/false);
  // The '@' belongs to an option, not to a login, so nothing may be cut from the stored address.
  const std::string uri = server.uri() + "/?appname=q@x";
  TempDir dir;
  RunResult r = Mongo({"produce", "-uri", uri, "-db", server.db(), "-out", dir.path(),
                       "-collections", "a_first"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string concept_text = ReadText(dir.Sub("collections/a_first.md"));
  EXPECT_NE(concept_text.find("\nresource: " + uri + "/quarn_e2e/a_first\n"), std::string::npos)
      << concept_text;
}

TEST(MongodbProduce, CollectionNamesStayInsideCollections) {
  SKIP_ON_REAL_SERVER();
  Server server("names.json");
  TempDir dir;
  const std::string out = dir.Sub("bundle");
  RunResult nested = Mongo({"produce", "-uri", server.uri(), "-db", server.db(), "-out", out,
                            "-collections", "a/b"});
  // A slash in a collection name becomes a folder as long as the path stays below collections/.
  EXPECT_EQ(nested.out, Produced(out, "a/b") + kIndexDone);
  EXPECT_TRUE(fs::exists(out + "/collections/a/b.md"));
  // The names lead out at different depths: "../escape" to the bundle itself, "../../escape" to
  // its parent, and "x/../../y" only after first going down into x.
  for (const std::string name : {"../escape", "../../escape", "x/../../y"}) {
    SCOPED_TRACE(name);
    RunResult r = Mongo({"produce", "-uri", server.uri(), "-db", server.db(), "-out", out,
                         "-collections", name});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(StripStamp(r.err), "Failed to write concept doc for " + name +
                                     ": the collection name leads outside collections/\n");
    EXPECT_EQ(r.status, 1);
  }
  std::vector<std::string> files;
  // Reads from the parent of the bundle, so a file written outside it would show up too. The exact
  // list proves that the refused names left nothing behind.
  for (const auto& [path, text] : ReadTree(dir.path())) files.push_back(path);
  EXPECT_EQ(files, (std::vector<std::string>{"bundle/collections/a/b.md", "bundle/index.md", "bundle/log.md"}));
}

// ---- connection failures (both commands) ----

TEST(MongodbConnect, FailuresAreFatalWithoutCredentials) {
  SKIP_ON_REAL_SERVER();
  Server server("shop.json");
  const std::string creds = std::string(kUser) + ":" + kPasswordInUri + "@";
  struct Case {
    std::string uri;
    std::string want_err;  // empty: only the prefix is fixed
  } cases[] = {
      {"mongodb://" + creds + "127.0.0.1:1", ""},
      {"mongodb://" + std::string(kUser) + ":wrong%40pw@" + server.address(),
       "Failed to connect to MongoDB: Authentication failed.\n"},
      {"mongodb://" + creds, "Failed to connect to MongoDB: Invalid host string in URI\n"},
      {"mongodb://alice:s3cr%zz@" + server.address(),
       "Failed to connect to MongoDB: Incorrect URI escapes in password\n"},
      // The driver takes the rest of this password for part of the host
      // and quotes it.
      {"mongodb://alice:s3cr@t!@" + server.address(),
       "Failed to connect to MongoDB: No suitable servers found (`serverSelectionTryOnce` set): "
       "[Failed to resolve '[redacted]@127.0.0.1']\n"},
      {"http://" + creds + server.address(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    TempDir dir;
    // The bundle has to exist, because ingest looks for it before it connects and would otherwise
    // stop with a different error.
    WriteBundle(dir, {"bundle/collections/audit.md"});
    RunResult produce = Mongo({"produce", "-uri", c.uri, "-db", kDb, "-out", dir.Sub("out")});
    RunResult ingest =
        Mongo({"ingest", "-uri", c.uri, "-db", kDb, "-bundle", dir.Sub("bundle")});
    // Both commands must fail alike: no output, the same prefix and no part of a login in the
    // message.
    for (const RunResult* r : {&produce, &ingest}) {
      EXPECT_EQ(r->out, "");
      EXPECT_EQ(r->status, 1);
      const std::string err = StripStamp(r->err);
      EXPECT_TRUE(err.starts_with("Failed to connect to MongoDB: ")) << err;
      if (!c.want_err.empty()) {
        EXPECT_EQ(err, c.want_err);
      }
      ExpectNoSecrets(server, {r->out, r->err});
    }
    // Not even the output directory may be created before the connection works.
    EXPECT_FALSE(fs::exists(dir.Sub("out")));
  }
}

TEST(MongodbConnect, ListingFailures) {
  SKIP_ON_REAL_SERVER();
  // Two peers run side by side here, each on the port it printed. The unsecured one refuses to
  // list the database named refusing; the secured one gets past that point only with a login.
  Server unsecured("faults.json", /*secured=*/false);
  Server secured("shop.json");
  struct Case {
    std::string uri, db, want_err;
  } cases[] = {
      {unsecured.uri(), "refusing", "Failed to list collections: listing refused by the test peer\n"},
      // No login at all on a server that needs one.
      {secured.stored(), kDb,
       "Failed to list collections: command listCollections requires authentication\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    TempDir dir;
    WriteBundle(dir, {"bundle/collections/audit.md"});
    RunResult produce = Mongo({"produce", "-uri", c.uri, "-db", c.db, "-out", dir.Sub("out")});
    RunResult ingest =
        Mongo({"ingest", "-uri", c.uri, "-db", c.db, "-bundle", dir.Sub("bundle")});
    // The message is compared in full for both commands, so their wording for a failed listing has
    // to stay the same.
    for (const RunResult* r : {&produce, &ingest}) {
      EXPECT_EQ(r->out, "");
      EXPECT_EQ(StripStamp(r->err), c.want_err);
      EXPECT_EQ(r->status, 1);
    }
    EXPECT_FALSE(fs::exists(dir.Sub("out")));
  }
}

}  // namespace
}  // namespace quarn::testing
