#pragma once
// Database files held as Windows holds them for the engine. SQLite on Windows
// opens its files for reading and writing, sharing reads and writes but not
// deletion: while a connection is open, nobody may delete, rename or replace
// the file, nor open it denying writers. The emulated host's files keep the
// same rules only for opens made through the platform, so there the engine's
// files are also opened through it.
namespace qb::data {

// Makes every SQLite connection of the process, opened from now on, hold its
// main database file that way (once; nothing to do on Windows).
void HoldDatabaseFilesAsWindows();

}  // namespace qb::data
