-- Tables of the suite's databases ("User.mdb", "Application.mdb" and the
-- shared "Application.mdb"). The build makes the blank templates
-- "User_Blank.mdb" and "Application_Blank.mdb" from this file, and the
-- database layer takes the Groups table from it when it rebuilds that table.
--
-- Rules for this file:
-- - one statement per "CREATE ..." block, each ending with ";" at a line end;
-- - INTEGER columns hold whole numbers, VARCHAR(255) short texts, LONGTEXT
--   long texts; an auto-number key is INTEGER PRIMARY KEY AUTOINCREMENT;
-- - names compare ignoring letter case (COLLATE NOCASE); the engine gives
--   NOCASE the suite's Unicode case folding, so no index may use a NOCASE
--   column (another program would order it differently).

-- Users, one row per suite user.
CREATE TABLE Users (
  itmID INTEGER PRIMARY KEY AUTOINCREMENT,
  itmTypeID INTEGER NOT NULL DEFAULT 0,
  itmStatusID INTEGER NOT NULL DEFAULT 0,
  itmTagID INTEGER NOT NULL DEFAULT 0,
  itmName VARCHAR(255) COLLATE NOCASE,
  itmText LONGTEXT,
  itmTextEx LONGTEXT
);

-- Groups of users; numbered by the database, from 1.
CREATE TABLE Groups (
  itmID INTEGER PRIMARY KEY AUTOINCREMENT,
  itmTypeID INTEGER NOT NULL DEFAULT 0,
  itmStatusID INTEGER NOT NULL DEFAULT 0,
  itmTagID INTEGER NOT NULL DEFAULT 0,
  itmName VARCHAR(255) COLLATE NOCASE,
  itmText LONGTEXT,
  itmTextEx LONGTEXT
);

-- Cabinets, templates, namings, favorites, scan, OCR and convert jobs and
-- custom lists, told apart by itmTypeID; one numbering for all of them.
CREATE TABLE Items (
  itmID INTEGER PRIMARY KEY AUTOINCREMENT,
  itmTypeID INTEGER NOT NULL DEFAULT 0,
  itmStatusID INTEGER NOT NULL DEFAULT 0,
  itmTagID INTEGER NOT NULL DEFAULT 0,
  itmName VARCHAR(255) COLLATE NOCASE,
  itmText LONGTEXT,
  itmTextEx LONGTEXT
);

CREATE INDEX ItemsByType ON Items (itmTypeID);

-- Drawers of cabinets.
CREATE TABLE Drawers (
  dwrID INTEGER PRIMARY KEY AUTOINCREMENT,
  dwrCabID INTEGER NOT NULL DEFAULT 0,
  dwrStatusID INTEGER NOT NULL DEFAULT 0,
  dwrSourceCabID INTEGER NOT NULL DEFAULT 0,
  dwrDefaultPathID INTEGER NOT NULL DEFAULT 0,
  dwrAppID VARCHAR(255),
  dwrName VARCHAR(255) COLLATE NOCASE,
  dwrPath LONGTEXT,
  dwrAltName1 VARCHAR(255) COLLATE NOCASE,
  dwrAltName2 VARCHAR(255) COLLATE NOCASE,
  dwrAltName3 VARCHAR(255) COLLATE NOCASE,
  dwrAltName4 VARCHAR(255) COLLATE NOCASE,
  dwrAltName5 VARCHAR(255) COLLATE NOCASE,
  dwrText LONGTEXT,
  dwrNotes LONGTEXT
);

CREATE INDEX DrawersByCabinet ON Drawers (dwrCabID);

-- Settings texts: the settings kinds (type IDs 100 to 105, itmID 0) and the
-- per-user settings of items and item lists (the kind's type ID and the
-- item's ID).
CREATE TABLE Settings (
  itmID INTEGER NOT NULL DEFAULT 0,
  itmTypeID INTEGER NOT NULL DEFAULT 0,
  itmStatusID INTEGER NOT NULL DEFAULT 0,
  itmTagID INTEGER NOT NULL DEFAULT 0,
  itmName VARCHAR(255) COLLATE NOCASE,
  itmText LONGTEXT,
  itmTextEx LONGTEXT,
  PRIMARY KEY (itmTypeID, itmID)
);
