// Makes blank database files from a schema file:
//   qbdbtemplate SCHEMA.sql OUTPUT...
// Each output is written whole under a temporary name and then renamed, so a
// failed run never leaves a half-made template behind.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool MakeDatabase(const std::string& schema, const std::filesystem::path& output) {
  std::filesystem::path temporary = output;
  temporary += ".tmp";
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) {
    const std::string script = "BEGIN;\n" + schema + "\nCOMMIT;";
    rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  }
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "qbdbtemplate: %s: %s\n", output.c_str(), error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    std::filesystem::remove(temporary, ec);
    return false;
  }
  if (sqlite3_close(db) != SQLITE_OK) return false;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::fprintf(stderr, "qbdbtemplate: %s: %s\n", output.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qbdbtemplate SCHEMA.sql OUTPUT...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qbdbtemplate: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream schema;
  schema << in.rdbuf();
  for (int i = 2; i < argc; ++i)
    if (!MakeDatabase(schema.str(), argv[i])) return 1;
  return 0;
}
