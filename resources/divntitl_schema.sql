-- "DivnTitl.mdb": the titles of the divisions of both section numberings, one row per
-- division and catalog. A SQLite database under the name the program has always looked
-- for; the build makes it from this schema and divntitl_data.sql.
--
-- The column order is part of the format: the program reads the catalog, the number and
-- the titles by position (0, 2, 3 and 4) as well as by name. Rows are used in rowid
-- order. Texts are UTF-8; the program hands them out, and takes them back, in
-- Windows-1252, so every title must be a text that code page can hold.
CREATE TABLE [Titles] (
  [CatalogID]  INTEGER NOT NULL,            -- 1 five-character numbers, 2 six-digit numbers
  [SubCatalog] INTEGER NOT NULL DEFAULT 0,  -- kept with the data; the program ignores it
  [Division]   TEXT NOT NULL,               -- the division number as shown, two characters
  [ETitle]     TEXT NOT NULL,               -- English title, at most 80 characters
  [FTitle]     TEXT NOT NULL                -- French title, at most 80 characters
);
