#pragma once
// The part of libpq the PostgreSQL engine calls, as one table of functions.
// The Linux build fills it by linking libpq; the Windows build loads
// "libpq.dll" at run time, so the suite runs without it until a server is
// chosen.
#include <string>

struct pg_conn;
struct pg_result;

namespace qb::data::pg {

using Conn = pg_conn;
using Res = pg_result;

// libpq's values (stable across its versions).
inline constexpr int kConnectionOk = 0;
inline constexpr int kEmptyQuery = 0;
inline constexpr int kCommandOk = 1;
inline constexpr int kTuplesOk = 2;
inline constexpr int kCopyOut = 3;
inline constexpr int kDiagSqlState = 'C';
inline constexpr int kTransIdle = 0;
inline constexpr int kTransInError = 3;
inline constexpr int kTransUnknown = 4;

struct ConnInfoOption {
  char* keyword;
  char* envvar;
  char* compiled;
  char* val;
  char* label;
  char* dispchar;
  int dispsize;
};

struct Api {
  Conn* (*connectdbParams)(const char* const* keywords, const char* const* values, int expandDbname);
  int (*status)(const Conn*);
  char* (*errorMessage)(const Conn*);
  void (*finish)(Conn*);
  int (*transactionStatus)(const Conn*);
  Res* (*execParams)(Conn*, const char* command, int nParams, const unsigned* paramTypes,
                     const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                     int resultFormat);
  int (*resultStatus)(const Res*);
  char* (*resultErrorMessage)(const Res*);
  char* (*resultErrorField)(const Res*, int fieldcode);
  void (*clear)(Res*);
  int (*ntuples)(const Res*);
  int (*nfields)(const Res*);
  char* (*fname)(const Res*, int);
  unsigned (*ftype)(const Res*, int);
  unsigned (*ftable)(const Res*, int);
  int (*ftablecol)(const Res*, int);
  char* (*getvalue)(const Res*, int, int);
  int (*getlength)(const Res*, int, int);
  int (*getisnull)(const Res*, int, int);
  char* (*cmdTuples)(Res*);
  char* (*cmdStatus)(Res*);
  Res* (*getResult)(Conn*);
  int (*getCopyData)(Conn*, char** buffer, int async);
  void (*freemem)(void*);
  ConnInfoOption* (*conninfoParse)(const char* conninfo, char** errmsg);
  void (*conninfoFree)(ConnInfoOption*);
};

// The table, or nullptr with the reason when libpq cannot be used.
const Api* LoadApi(std::string* AReason);

}  // namespace qb::data::pg
