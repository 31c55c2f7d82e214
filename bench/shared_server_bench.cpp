// Loading 10,000 shared items from a PostgreSQL server through the database
// layer, next to the floor it competes with (the server's COPY ... TO STDOUT
// of the same rows) and next to the share's SQLite file of today.
//
// The server is a throwaway cluster of its own (as in the tests), or the
// one QB_PG_BENCH_CONNSTR names (its database must be empty).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/pg_test_server.h"
#include "bench_host.h"
#include "data/data_utils.h"
#include "data/db_core.h"
#include "data/db_records.h"
#include "data/db_transfer.h"
#include "data/pg_connection.h"
#include "platform/emulated/host.h"

namespace {

namespace fs = std::filesystem;
using namespace qb::data;

constexpr int kItems = 10000;

TRecCabinet Cabinet(int n) {
  TRecCabinet r;
  r.Name = "Cabinet " + std::to_string(n);
  r.Path = "D:\\Shared\\Cabinets\\Client " + std::to_string(n);
  r.AutoIndex = n % 2 == 0;
  r.DefaultIndexName = "Index " + std::to_string(n % 17);
  r.LastPath = r.Path + "\\2024\\Invoices";
  r.LastDrawer = "2024";
  r.LayoutID = n % 3;
  return r;
}

struct Fixture {
  Fixture() {
    const char* given = std::getenv("QB_PG_BENCH_CONNSTR");
    if (given && *given) {
      conninfo = given;
    } else {
      auto& server = qb::test::PgTestServer::Get();
      if (!server.Available()) {
        error = "no PostgreSQL server: " + server.Reason();
        return;
      }
      conninfo = server.NewDatabase();
    }
    try {
      server.Params() = server.FileParams(conninfo);
      server.Open();
      server.StartTransaction();
      for (int n = 1; n <= kItems; ++n) {
        const TRecCabinet r = Cabinet(n);
        server.ExecSQL("INSERT INTO Items (itmTypeID, itmName, itmText) VALUES (?, ?, ?)",
                       {std::int64_t{ItemTypeID(itCabinet)}, r.Name, DataUtils().RecCabinetToText(r)});
      }
      server.Commit();
      // The share's file of today, holding the same rows.
      const std::string file = "C:\\Share\\Application.mdb";
      const fs::path host = qb::platform::ToHostPath(file);
      fs::create_directories(host.parent_path());
      std::error_code ec;
      fs::copy_file(fs::read_symlink("/proc/self/exe", ec).parent_path() / "Application_Blank.mdb", host);
      share = CreateDBConnection();
      share->Params() = share->FileParams(file);
      share->Open();
      CopySuiteTables(server, *share);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  std::string conninfo;
  std::string error;
  TPGConnection server;
  std::unique_ptr<TDBConnection> share;
};

Fixture& F() {
  static Fixture f;
  return f;
}

// What the layer does to load a shared list: one fast forward-only query,
// each row made into the kind's record.
void Load(benchmark::State& state, TDBConnection& cn) {
  TRecRecords row(1);
  for (auto _ : state) {
    TMyADQuery q(cn);
    q->SetSQL("SELECT * FROM Items WHERE itmTypeID=" + std::to_string(ItemTypeID(itCabinet)));
    q.FastOpen();
    int rows = 0;
    for (; !q->Eof(); q->Next(), ++rows) QueryToRecord(itCabinet, 0, q.Query(), row);
    if (rows != kItems) state.SkipWithError("not every item loaded");
    benchmark::DoNotOptimize(row[0].RecCabinet.Name);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_LoadSharedItemsFromServer(benchmark::State& state) {
  if (!F().error.empty()) return state.SkipWithError(F().error.c_str());
  Load(state, F().server);
}

// The floor: the server sending the same rows as text, without the layer.
void BM_CopySameRowsFromServer(benchmark::State& state) {
  if (!F().error.empty()) return state.SkipWithError(F().error.c_str());
  PGconn* conn = PQconnectdb(F().conninfo.c_str());
  const std::string sql = "COPY (SELECT * FROM Items WHERE itmTypeID=" + std::to_string(ItemTypeID(itCabinet)) +
                          ") TO STDOUT";
  for (auto _ : state) {
    PGresult* res = PQexec(conn, sql.c_str());
    if (PQresultStatus(res) != PGRES_COPY_OUT) state.SkipWithError(PQerrorMessage(conn));
    PQclear(res);
    std::size_t rows = 0, bytes = 0;
    char* buffer = nullptr;
    int n;
    while ((n = PQgetCopyData(conn, &buffer, 0)) > 0) {
      ++rows;
      bytes += static_cast<std::size_t>(n);
      PQfreemem(buffer);
    }
    while ((res = PQgetResult(conn)) != nullptr) PQclear(res);
    if (rows != kItems) state.SkipWithError("not every row copied");
    benchmark::DoNotOptimize(bytes);
  }
  PQfinish(conn);
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_LoadSharedItemsFromShareFile(benchmark::State& state) {
  if (!F().error.empty()) return state.SkipWithError(F().error.c_str());
  Load(state, *F().share);
}

BENCHMARK(BM_LoadSharedItemsFromServer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopySameRowsFromServer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadSharedItemsFromShareFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return qb::bench::RunOnTemporaryHost(argc, argv); }
