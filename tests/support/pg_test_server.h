#pragma once
// A throwaway PostgreSQL cluster for the tests: made with initdb in a
// temporary folder on first use, listening only on a Unix socket in that
// folder, run by an unprivileged user when the tests run as root, and
// stopped and removed when the test program ends. Each test takes a fresh
// database of its own.
//
// When the server's programs are missing (no postgresql package) the tests
// skip with the reason; QB_REQUIRE_PG=1 (set by the CI's test command)
// turns that into a failure.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qb::test {

class PgTestServer {
 public:
  static PgTestServer& Get() {
    static PgTestServer server;
    return server;
  }
  bool Available() const { return running_; }
  const std::string& Reason() const { return reason_; }
  // libpq connection string of a database of this cluster.
  std::string ConnStr(const std::string& database) const {
    return "host=" + dir_ + " port=" + std::to_string(kPort) + " user=postgres dbname=" + database;
  }
  // A new empty database; its connection string.
  std::string NewDatabase() {
    static std::atomic<int> counter{0};
    const std::string name = "qbtest_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    Admin("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'");
    return ConnStr(name);
  }
  // Runs one statement as the cluster's owner; the first value of the result.
  std::string Admin(const std::string& sql, const std::string& database = "postgres") const {
    PGconn* conn = PQconnectdb(ConnStr(database).c_str());
    std::string value;
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
      error = PQerrorMessage(conn);
    } else {
      PGresult* res = PQexec(conn, sql.c_str());
      const auto status = PQresultStatus(res);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = PQresultErrorMessage(res);
      else if (PQntuples(res) > 0 && PQnfields(res) > 0)
        value = PQgetvalue(res, 0, 0);
      PQclear(res);
    }
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    return value;
  }
  // Stops and starts the server (the cluster and its databases stay).
  bool Stop() { return Run(Ctl() + " -m fast stop"); }
  bool Start() { return Run(Ctl() + " -w -t 30 -l " + dir_ + "/log -o \"-k " + dir_ + " -p " + std::to_string(kPort) +
                            " -c listen_addresses='' -F\" start"); }

  ~PgTestServer() {
    if (running_) Stop();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

 private:
  static constexpr int kPort = 5432;

  PgTestServer() {
    bin_ = FindBin();
    if (bin_.empty()) {
      reason_ = "no PostgreSQL server programs (initdb) under /usr/lib/postgresql";
      return;
    }
    char pattern[] = "/tmp/qbpgtest-XXXXXX";
    if (!::mkdtemp(pattern)) {
      reason_ = "cannot make a temporary folder";
      return;
    }
    dir_ = pattern;
    if (::geteuid() == 0) {
      // initdb refuses to run as root: the cluster belongs to "postgres".
      const passwd* pw = ::getpwnam("postgres");
      if (!pw) {
        reason_ = "running as root and there is no user \"postgres\" to run the server";
        return;
      }
      if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        reason_ = "cannot hand the temporary folder to \"postgres\"";
        return;
      }
      asUser_ = "runuser -u postgres -- ";
    }
    if (!Run(asUser_ + bin_ + "/initdb -D " + dir_ + "/data -U postgres -A trust -E UTF8 --locale=C.UTF-8 -N")) {
      reason_ = "initdb failed (see " + dir_ + "/run.log)";
      return;
    }
    if (!Start()) {
      reason_ = "the server did not start (see " + dir_ + "/log)";
      return;
    }
    running_ = true;
  }
  std::string Ctl() const { return asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data"; }
  bool Run(const std::string& command) const {
    const std::string line = command + " >>" + dir_ + "/run.log 2>&1";
    return std::system(line.c_str()) == 0;
  }
  static std::string FindBin() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
      if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back((entry.path() / "bin").string());
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back();
  }

  std::string bin_;
  std::string dir_;
  std::string asUser_;
  std::string reason_;
  bool running_ = false;
};

// Skips the test when no server can be started, unless one is required.
#define QB_REQUIRE_PG_SERVER()                                                             \
  do {                                                                                     \
    auto& pgServer_ = ::qb::test::PgTestServer::Get();                                     \
    if (!pgServer_.Available()) {                                                          \
      const char* required_ = std::getenv("QB_REQUIRE_PG");                                \
      if (required_ && std::string(required_) == "1") FAIL() << pgServer_.Reason();        \
      GTEST_SKIP() << "PostgreSQL: " << pgServer_.Reason();                                \
    }                                                                                      \
  } while (0)

}  // namespace qb::test
