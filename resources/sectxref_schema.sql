-- "SectXref.mdb": the cross-walk between the 1995 and the 2004 section numbering, one
-- row per 1995 section. A SQLite database under the name the program has always looked
-- for; the program only reads it. zeqtool titles import-xref makes one with this schema
-- from a CSV file (the build's from sectxref_data.csv).
--
-- The column order is part of the format: the numbers and titles are read by position
-- (0-5), the change flags by name. Texts are UTF-8; a flag is any non-zero integer for
-- yes. Numbers and titles compare ignoring case, as the key always has.
CREATE TABLE [Xref] (
  [MF_1995]        TEXT COLLATE NOCASE,       -- the 1995 number, five characters
  [MF_2004]        TEXT COLLATE NOCASE,       -- the 2004 number, six digits, no blanks
  [ETitle_1995]    TEXT,                      -- English title, 1995
  [FTitle_1995]    TEXT,                      -- French title, 1995
  [ETitle_2004]    TEXT,                      -- English title, 2004
  [FTitle_2004]    TEXT,                      -- French title, 2004
  [EChange]        INTEGER NOT NULL DEFAULT 0,  -- the English title changed
  [FChange]        INTEGER NOT NULL DEFAULT 0,  -- the French title changed
  [Duplicate_1995] INTEGER NOT NULL DEFAULT 0   -- kept with the data; the program ignores it
);

CREATE INDEX [MF_1995] ON [Xref] ([MF_1995]);
