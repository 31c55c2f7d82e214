// The libpq function table: linked on Linux, loaded at run time on Windows.
#include "data/pg_api.h"

#if defined(_WIN32)
#include "platform/library.h"
#else
#include <libpq-fe.h>
#endif

namespace qb::data::pg {

#if defined(_WIN32)

namespace {

// F is deduced from the slot, so the cast follows the declaration in Api. The compiler cannot
// compare that with the library's real signature; the two must be kept equal by hand.
template <typename F>
bool Bind(platform::HModule module, const char* name, F& slot) {
  slot = reinterpret_cast<F>(platform::LibraryProcAddress(module, name));
  return slot != nullptr;
}

}  // namespace

const Api* LoadApi(std::string* AReason) {
  // Static, because the returned pointer has to stay good after the call and later callers are
  // given the same failure text.
  static Api api{};
  static std::string failure;
  // Runs once, on the first call; other threads calling meanwhile wait for it. A failure is
  // remembered as well, so a library installed later is noticed only after a restart.
  static const bool loaded = [] {
    const platform::HModule module = platform::LoadLibrary("libpq.dll");
    if (!module) {
      failure = "libpq.dll was not found beside the program or on the path; install PostgreSQL's client "
                "library (libpq.dll and the libraries it needs) to use a database server";
      return false;
    }
    // The chain stops at the first missing function and leaves the later slots null, but such a
    // half-filled table is not handed out because loaded is then false. A new member of Api needs
    // a Bind here too; without one its slot stays null although loading succeeds.
    bool ok = Bind(module, "PQconnectdbParams", api.connectdbParams) && Bind(module, "PQstatus", api.status) &&
              Bind(module, "PQerrorMessage", api.errorMessage) && Bind(module, "PQfinish", api.finish) &&
              Bind(module, "PQtransactionStatus", api.transactionStatus) &&
              Bind(module, "PQexecParams", api.execParams) && Bind(module, "PQresultStatus", api.resultStatus) &&
              Bind(module, "PQresultErrorMessage", api.resultErrorMessage) &&
              Bind(module, "PQresultErrorField", api.resultErrorField) && Bind(module, "PQclear", api.clear) &&
              Bind(module, "PQntuples", api.ntuples) && Bind(module, "PQnfields", api.nfields) &&
              Bind(module, "PQfname", api.fname) && Bind(module, "PQftype", api.ftype) &&
              Bind(module, "PQftable", api.ftable) && Bind(module, "PQftablecol", api.ftablecol) &&
              Bind(module, "PQgetvalue", api.getvalue) && Bind(module, "PQgetlength", api.getlength) &&
              Bind(module, "PQgetisnull", api.getisnull) && Bind(module, "PQcmdTuples", api.cmdTuples) &&
              Bind(module, "PQcmdStatus", api.cmdStatus) && Bind(module, "PQgetResult", api.getResult) &&
              Bind(module, "PQgetCopyData", api.getCopyData) && Bind(module, "PQfreemem", api.freemem) &&
              Bind(module, "PQconninfoParse", api.conninfoParse) &&
              Bind(module, "PQconninfoFree", api.conninfoFree);
    if (!ok) failure = "libpq.dll lacks functions this program needs; install a newer PostgreSQL client library";
    return ok;
  }();
  // The reason is written only on failure; after success the caller's string is left as it was.
  if (!loaded && AReason) *AReason = failure;
  return loaded ? &api : nullptr;
}

#else

const Api* LoadApi(std::string*) {
  // The entries are matched to Api's members by position. Neighbours such as ntuples and nfields
  // share a signature, so swapping them would compile and give wrong numbers. The lambdas capture
  // nothing and therefore convert to plain function pointers, while turning libpq's enums into the
  // table's int.
  static const Api api = {
      [](const char* const* k, const char* const* v, int e) { return PQconnectdbParams(k, v, e); },
      [](const Conn* c) { return static_cast<int>(PQstatus(c)); },
      [](const Conn* c) { return PQerrorMessage(c); },
      [](Conn* c) { PQfinish(c); },
      [](const Conn* c) { return static_cast<int>(PQtransactionStatus(c)); },
      [](Conn* c, const char* command, int n, const unsigned* types, const char* const* values, const int* lengths,
         const int* formats, int resultFormat) {
        // The parameter types pass through without a cast because libpq's Oid is an unsigned int.
        return PQexecParams(c, command, n, types, values, lengths, formats, resultFormat);
      },
      [](const Res* r) { return static_cast<int>(PQresultStatus(r)); },
      [](const Res* r) { return PQresultErrorMessage(r); },
      [](const Res* r, int field) { return PQresultErrorField(r, field); },
      [](Res* r) { PQclear(r); },
      [](const Res* r) { return PQntuples(r); },
      [](const Res* r) { return PQnfields(r); },
      [](const Res* r, int i) { return PQfname(r, i); },
      [](const Res* r, int i) { return static_cast<unsigned>(PQftype(r, i)); },
      [](const Res* r, int i) { return static_cast<unsigned>(PQftable(r, i)); },
      [](const Res* r, int i) { return PQftablecol(r, i); },
      [](const Res* r, int row, int col) { return PQgetvalue(r, row, col); },
      [](const Res* r, int row, int col) { return PQgetlength(r, row, col); },
      [](const Res* r, int row, int col) { return PQgetisnull(r, row, col); },
      [](Res* r) { return PQcmdTuples(r); },
      [](Res* r) { return PQcmdStatus(r); },
      [](Conn* c) { return PQgetResult(c); },
      [](Conn* c, char** buffer, int async) { return PQgetCopyData(c, buffer, async); },
      [](void* p) { PQfreemem(p); },
      [](const char* conninfo, char** errmsg) {
        // ConnInfoOption repeats the layout of libpq's PQconninfoOption member for member, so the
        // array is viewed in place rather than copied. It still belongs to libpq's allocator and
        // must be released through conninfoFree.
        return reinterpret_cast<ConnInfoOption*>(PQconninfoParse(conninfo, errmsg));
      },
      [](ConnInfoOption* options) { PQconninfoFree(reinterpret_cast<PQconninfoOption*>(options)); },
  };
  return &api;
}

#endif

}  // namespace qb::data::pg
