// The registry as files: the text form, damaged and unreadable files, saves under the lock,
// batches, the read-only root, the default paths and the profile layer.

#include "platform/registry/registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_call.hpp"
#include "platform/files/whole_file.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq::registry;
using zeq::testing_support::callBounded;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::modeOf;
using zeq::testing_support::ScratchDir;
namespace fs = std::filesystem;

// Tests compare a saved file byte for byte, so this must match the first line that a save writes.
// Each key section that follows starts with an empty line, which is why the expected texts go on
// with "\n[Settings]".
const std::string kHeader = "; registry: [key] lines, then \"name\"=dword:XXXXXXXX or \"name\"=\"text\" values\n";

// Code page 437, bytes 0x80-0xFF, as UTF-8.
const char* const kCp437Upper[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  //
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  //
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  //
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  //
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  //
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  //
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  //
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\xC2\xA0",
};

// The tests compare the result of Store::get straight with the value built here, so type and
// number are both checked, and a missing value compares unequal.
Value dword(std::uint32_t v) {
  Value x;
  x.type = Type::Dword;
  x.dword = v;
  return x;
}

// Takes a std::string so that a text with NUL bytes can be passed with its length. A plain literal
// is converted with the C string rule and ends at its first NUL.
Value text(std::string s) {
  Value x;
  x.type = Type::String;
  x.text = std::move(s);
  return x;
}

using zeq::testing_support::readFile;
using zeq::testing_support::writeFile;

// lstat does not follow links, so even a link to nothing counts as existing. Any failure of the
// call counts as absent.
bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Files in `folder` whose names start with `prefix`.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  // The order of a directory iteration is unspecified, so callers count the result, take its only
  // entry or sort what they read from it.
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 can match only at the start of the name. The prefix "registry."
    // therefore finds the lock, temporary and set-aside files but not "registry" itself.
    if (name.rfind(prefix, 0) == 0) out.push_back(e.path().string());
  }
  return out;
}

// The framework builds a new fixture object for each test, so each one works in its own scratch
// folder.
class RegistryTest : public ::testing::Test {
 protected:
  // Only names the path. Nothing is created, so a test starts with no settings file until it
  // writes or saves one.
  std::string file() const { return dir / "registry"; }
  ScratchDir dir;
};

TEST_F(RegistryTest, GoldenTextAndRoundTrip) {
  std::string all;
  // The counter is an int because an 8-bit type could not reach 256 and the loop would never end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The expected escapes are worked out here apart from the Store, so an error in its writer
  // cannot hide in the expected text as well.
  std::string allEscaped;
  for (int b = 0; b < 256; ++b) {
    char buf[8];
    // Control bytes have no readable form and are written as \x with two upper-case digits: 0x0A
    // becomes \x0A. That takes four characters and the closing NUL, which fit the buffer of eight.
    if (b < 0x20 || b == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      allEscaped += buf;
    } else if (b == '"') {
      allEscaped += "\\\"";
    } else if (b == '\\') {
      allEscaped += "\\\\";
    } else if (b >= 0x80) {
      // The table starts at byte 0x80, so 0x82 gives index 2, which is "é", two bytes of UTF-8 in
      // the file for one byte in memory.
      allEscaped += kCp437Upper[b - 0x80];
    } else {
      allEscaped.push_back(static_cast<char>(b));
    }
  }

  struct Entry {
    std::string key, name;
    Value value;
  };
  // The entries are not in the order of the file: the "Caf\x82" key comes last here and first in
  // the expected text. That shows the order comes from the Store and not from the calls.
  const std::vector<Entry> entries = {
      {"Settings", "All bytes", text(all)},
      {"Settings", "Empty", text("")},
      {"Settings", "Quotes", text("say \"hi\"")},
      {"Settings", "Backslashes", text("C:\\Temp\\\\")},
      {"Settings", "Line ends", text("a\r\nb\nc\r")},
      {"Settings", "Zero", dword(0)},
      {"Settings", "One", dword(1)},
      {"Settings", "FFFF", dword(0xFFFF)},
      {"Settings", "Max", dword(0xFFFFFFFF)},
      {"Settings\\Project", "ProjectSFFlags", dword(0x12AB)},
      {"Settings\\Project", "", text("default value")},
      {std::string("Caf\x82"), std::string("Na\"me\x01\x82\\"), text("\x7F")},
  };
  {
    Store s(file(), true);
    // Without the batch each of the twelve set calls would save the file. Here the only save is
    // the one endBatch makes, and its result is checked below.
    s.beginBatch();
    for (const auto& e : entries) ASSERT_EQ(s.set(e.key, e.name, e.value), kOk);
    ASSERT_EQ(s.endBatch(), kOk);
  }

  // Keys are sorted, and so are the names within a key. Quotes and backslashes are escaped in
  // names as well as in texts, line ends become \x0D and \x0A so that a value stays on one line,
  // and a dword has eight upper-case digits.
  const std::string expected = kHeader +
                               "\n[Café]\n"
                               "\"Na\\\"me\\x01é\\\\\"=\"\\x7F\"\n"
                               "\n[Settings]\n"
                               "\"All bytes\"=\"" + allEscaped + "\"\n"
                               "\"Backslashes\"=\"C:\\\\Temp\\\\\\\\\"\n"
                               "\"Empty\"=\"\"\n"
                               "\"FFFF\"=dword:0000FFFF\n"
                               "\"Line ends\"=\"a\\x0D\\x0Ab\\x0Ac\\x0D\"\n"
                               "\"Max\"=dword:FFFFFFFF\n"
                               "\"One\"=dword:00000001\n"
                               "\"Quotes\"=\"say \\\"hi\\\"\"\n"
                               "\"Zero\"=dword:00000000\n"
                               "\n[Settings\\Project]\n"
                               "\"\"=\"default value\"\n"
                               "\"ProjectSFFlags\"=dword:000012AB\n";
  EXPECT_EQ(readFile(file()), expected);

  // A second Store starts with nothing in memory, so what it returns can only come from the file.
  // The false makes it read-only.
  Store back(file(), false);
  std::string message;
  ASSERT_EQ(back.load(message), kOk);
  EXPECT_EQ(message, "");
  for (const auto& e : entries) {
    auto v = back.get(e.key, e.name);
    ASSERT_TRUE(v.has_value()) << e.name;
    EXPECT_EQ(*v, e.value) << e.name;
  }
  // Nine entries were set under "Settings" itself. The two under "Settings\Project" are not
  // counted, because a key's values do not include those of the keys below it.
  EXPECT_EQ(back.values("Settings").size(), 9u);
}

// Hand-written files the reader takes: comments, empty lines, lower-case hex, any byte as
// \xNN, UTF-8 code page 437 characters in keys, no LF at the end.
TEST_F(RegistryTest, ReadsHandWrittenForms) {
  // The literal is split before "e]" because a C++ hex escape takes in every hex digit that
  // follows, so "\xA9e" would be read as one escape.
  writeFile(file(),
            "; edited by hand\n"
            "\n"
            "[Settings]\n"
            "; a comment inside a key\n"
            "\"Lower\"=dword:0000ffff\n"
            "\"Escaped\"=\"\\x41\\x62\\xff\\x00\"\n"
            "\n"
            "[Installation Folders\\Ann\xC3\xA9" "e]\n"
            "\"Word\"=\"D:\\\\Out\"");
  Store s(file(), true);
  std::string message;
  ASSERT_EQ(s.load(message), kOk);
  EXPECT_EQ(s.get("Settings", "Lower"), dword(0xFFFF));
  // The length 4 keeps the final NUL. The escape \xff gives the byte 0xFF directly, with no
  // conversion from UTF-8.
  EXPECT_EQ(s.get("Settings", "Escaped"), text(std::string("Ab\xFF\0", 4)));
  EXPECT_EQ(s.get("Installation Folders\\Ann\x82" "e", "Word"), text("D:\\Out"));

  // The Store exists before its file does, so the contents must be read by load and not by the
  // constructor. An empty file is valid and differs from a damaged one: the result is kOk with no
  // keys.
  Store empty(dir / "empty", true);
  writeFile(dir / "empty", "");
  EXPECT_EQ(empty.load(message), kOk);
  EXPECT_FALSE(empty.hasKey("Settings"));
}

TEST_F(RegistryTest, NamesAndKeysMatchWithoutCaseAndKeepTheirFirstCase) {
  Store s(file(), true);
  // A set works without a load before it, also when there is no file yet.
  ASSERT_EQ(s.set("Settings", "WindowPos", text("1,2")), kOk);
  EXPECT_EQ(s.get("SETTINGS", "windowpos"), text("1,2"));
  EXPECT_TRUE(s.hasKey("settings"));
  // This must find the value set above and replace only its contents. The file checked below still
  // has "Settings" and "WindowPos" as they were first spelled.
  ASSERT_EQ(s.set("settings", "WINDOWPOS", text("3,4")), kOk);
  ASSERT_EQ(s.set("sEtTiNgS", "Other", dword(5)), kOk);

  auto values = s.values("SETTINGS");
  ASSERT_EQ(values.size(), 2u);
  // Values come back sorted by name, so "Other" is first although it was set last.
  EXPECT_EQ(values[0].first, "Other");
  EXPECT_EQ(values[1].first, "WindowPos");
  EXPECT_EQ(values[1].second, text("3,4"));
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n\"Other\"=dword:00000005\n\"WindowPos\"=\"3,4\"\n");

  // Bytes above 0x7F are not folded: only ASCII letters match without case.
  ASSERT_EQ(s.set("Settings", std::string("\x82"), dword(1)), kOk);
  // In the table above 0x82 is "é" and 0x90 is "É". A reader that folded case over the whole code
  // page would wrongly find the value here.
  EXPECT_FALSE(s.get("Settings", std::string("\x90")).has_value());
}

TEST_F(RegistryTest, RemoveDeletesTheValueAndKeepsTheKey) {
  Store s(file(), true);
  ASSERT_EQ(s.set("Settings", "A", dword(1)), kOk);
  ASSERT_EQ(s.set("Settings", "B", dword(2)), kOk);
  ASSERT_EQ(s.remove("settings", "a"), kOk);
  EXPECT_FALSE(s.get("Settings", "A").has_value());
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n\"B\"=dword:00000002\n");
  // Removing the last value leaves an empty section behind, and the reload below shows that such a
  // key is still found.
  ASSERT_EQ(s.remove("Settings", "B"), kOk);
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n");
  // Removing something that is not there counts as success, even when the key itself is missing.
  EXPECT_EQ(s.remove("Nowhere", "X"), kOk);

  Store back(file(), true);
  std::string message;
  ASSERT_EQ(back.load(message), kOk);
  EXPECT_TRUE(back.hasKey("Settings"));
  EXPECT_TRUE(back.values("Settings").empty());
}

struct DamagedCase {
  const char* what;
  // A std::string and not a char pointer, because one case holds a NUL byte that would cut a C
  // string short.
  std::string bytes;
};

// One fault is enough to make the whole file damaged; the reader does not skip bad lines. It is
// strict about small things too: one space after a value, CR LF line ends and a byte order mark
// are all refused, and names or keys that differ only in case are duplicates. The case with a raw
// NUL gives its length, 14, so that the bytes after the NUL are kept.
const std::vector<DamagedCase> kDamagedFiles = {
    {"value before any key", "\"A\"=dword:00000001\n"},
    {"unknown escape", "[K]\n\"A\"=\"\\q\"\n"},
    {"escape at the end", "[K]\n\"A\"=\"x\\"},
    {"bad hex digit", "[K]\n\"A\"=\"\\x4G\"\n"},
    {"one hex digit", "[K]\n\"A\"=\"\\x4\"\n"},
    {"short dword", "[K]\n\"A\"=dword:0000FFF\n"},
    {"long dword", "[K]\n\"A\"=dword:000000001\n"},
    {"dword not hex", "[K]\n\"A\"=dword:0000FFFG\n"},
    {"unknown type", "[K]\n\"A\"=hex:00\n"},
    {"text not closed", "[K]\n\"A\"=\"abc\n\"\n"},
    {"name not closed", "[K]\n\"A\n"},
    {"no equals sign", "[K]\n\"A\"\"x\"\n"},
    {"text after the value", "[K]\n\"A\"=\"x\" \n"},
    {"duplicate name", "[K]\n\"Name\"=dword:00000001\n\"NAME\"=dword:00000002\n"},
    {"duplicate key", "[Key]\n\"A\"=dword:00000001\n[KEY]\n"},
    {"raw tab in a text", "[K]\n\"A\"=\"a\tb\"\n"},
    {"raw NUL in a text", std::string("[K]\n\"A\"=\"a\0b\"\n", 14)},
    {"UTF-8 outside code page 437", "[K]\n\"A\"=\"\xC3\xA3\"\n"},
    {"euro sign", "[K]\n\"A\"=\"\xE2\x82\xAC\"\n"},
    {"Latin-1 byte", "[K]\n\"A\"=\"caf\xE9\"\n"},
    {"cut UTF-8", "[K]\n\"A\"=\"\xC3\"\n"},
    {"byte order mark", "\xEF\xBB\xBF[K]\n"},
    {"CR LF line ends", "[K]\r\n\"A\"=dword:00000001\r\n"},
    {"empty key", "[]\n"},
    {"key not closed", "[K\n"},
    {"control byte in a key", "[K\x01]\n"},
    {"stray line", "[K]\nhello\n"},
};

TEST_F(RegistryTest, DamagedFileIsSetAsideOnceAndTheNextSaveWritesAFreshOne) {
  for (const auto& c : kDamagedFiles) {
    SCOPED_TRACE(c.what);
    // A folder for each case, since the files set aside would otherwise pile up and the check for
    // exactly one would fail from the second case on.
    ScratchDir d;
    const std::string path = d / "registry";
    writeFile(path, c.bytes);

    Store s(path, true);
    std::string message;
    EXPECT_EQ(s.load(message), kDamaged);
    // Several cases have a good key line or value before the fault. None of it may stay in memory,
    // so the result is the defaults and never half a file.
    EXPECT_FALSE(s.hasKey("K"));
    EXPECT_FALSE(exists(path));
    const auto aside = filesStartingWith(d.path(), "registry.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The bytes set aside must equal the input exactly, so the user can still recover settings
    // from them by hand.
    EXPECT_EQ(readFile(aside[0]), c.bytes);
    // The message must name both the original path and the place where the file went, and do so on
    // one line.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(aside[0]), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;

    // The damaged file is already out of the way, so this save meets an absent file and starts
    // from the header. The load has reported the damage, so lastError stays empty.
    ASSERT_EQ(s.set("Settings", "A", dword(7)), kOk);
    EXPECT_EQ(readFile(path), kHeader + "\n[Settings]\n\"A\"=dword:00000007\n");
    EXPECT_EQ(s.lastError(), "");
  }
}

TEST_F(RegistryTest, ASecondDamagedFileDoesNotReplaceTheFirstOneSetAside) {
  writeFile(file(), "first damage\n");
  Store a(file(), true);
  std::string message;
  ASSERT_EQ(a.load(message), kDamaged);
  // The first load emptied the path, so this creates a new file there. The second load must then
  // choose a different name for it, or the first damaged file would be lost.
  writeFile(file(), "second damage\n");
  Store b(file(), true);
  ASSERT_EQ(b.load(message), kDamaged);

  auto aside = filesStartingWith(dir.path(), "registry.damaged-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
  // Sorting the contents makes the comparison independent of the folder order and of how the
  // set-aside names sort.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damage\n", "second damage\n"}));
}

TEST_F(RegistryTest, DamagedReadOnlyFileIsIgnoredAndLeftInPlace) {
  const std::string bytes = "[K]\n\"A\"=\"\\q\"\n";
  writeFile(file(), bytes);
  Store s(file(), false);
  std::string message;
  EXPECT_EQ(s.load(message), kDamaged);
  EXPECT_NE(message.find(file()), std::string::npos);
  EXPECT_FALSE(s.hasKey("K"));
  EXPECT_EQ(readFile(file()), bytes);
  EXPECT_TRUE(filesStartingWith(dir.path(), "registry.").empty());  // no aside, no lock file
}

// A file damaged by someone else after this store loaded: the save sets it aside, writes
// this process's changes to a fresh file and leaves a notice.
TEST_F(RegistryTest, SaveSetsAsideAFileDamagedSinceTheLoad) {
  Store s(file(), true);
  ASSERT_EQ(s.set("Settings", "A", dword(1)), kOk);
  writeFile(file(), "garbage\n");
  ASSERT_EQ(s.set("Settings", "B", dword(2)), kOk);
  // Only B is in the new file. A was saved by the earlier call and is no longer a pending change,
  // so it is not written again and survives only in memory or nowhere.
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n\"B\"=dword:00000002\n");
  ASSERT_EQ(filesStartingWith(dir.path(), "registry.damaged-").size(), 1u);
  // The set above returned kOk, so a text in lastError does not by itself mean that a save failed.
  // Here it tells where the damaged file went.
  EXPECT_NE(s.lastError().find("registry.damaged-"), std::string::npos);
}

TEST_F(RegistryTest, FolderInPlaceOfTheFileIsUnreadableAndNotReplaced) {
  // A folder cannot be read as a file by any user, so the test also holds when it runs as root,
  // where permission bits would not stop the read.
  ASSERT_EQ(::mkdir(file().c_str(), 0700), 0);
  for (bool writable : {true, false}) {
    Store s(file(), writable);
    std::string message;
    EXPECT_EQ(s.load(message), kUnreadable);
    EXPECT_NE(message.find(file()), std::string::npos);
    EXPECT_FALSE(s.hasKey("Settings"));
  }
  Store s(file(), true);
  std::string message;
  s.load(message);
  // Unlike a damaged file, an unreadable one is not set aside to make room. The save fails, the
  // folder stays and no temporary file is left.
  EXPECT_EQ(s.set("Settings", "A", dword(1)), kWriteFailed);
  EXPECT_NE(s.lastError(), "");
  struct stat st{};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(filesStartingWith(dir.path(), "registry.tmp").empty());
}

// Neither a FIFO in the file's place nor a file larger than any settings file is read:
// the load says why, leaves the file where it is and goes on with the defaults.
TEST_F(RegistryTest, AFifoOrAnOversizedFileIsUnreadableAndLeftInPlace) {
  struct Case {
    const char* what;
    bool fifo;
    std::string reason;
  };
  const Case cases[] = {
      {"FIFO", true, "it is not a regular file"},
      {"oversized", false,
       "it is " + std::to_string(zeq::files::kSettingsInput.limit + 1) + " bytes, more than the " +
           std::to_string(zeq::files::kSettingsInput.limit) + " bytes a settings file may have"},
  };
  for (const Case& c : cases) {
    for (bool writable : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (writable ? " writable" : " read-only"));
      ::unlink(file().c_str());
      if (c.fifo) {
        // mkfifo fails if the path exists, so the unlink above has to clear what the previous pass
        // left. On the first pass it finds nothing, and its result is ignored.
        ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
      } else {
        writeFile(file(), "");
        // Growing an empty file with truncate gives it the size without writing the bytes.
        ASSERT_EQ(::truncate(file().c_str(), static_cast<off_t>(zeq::files::kSettingsInput.limit + 1)), 0);
      }
      // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
      // does here. The bounded call turns such a wait into an empty result, so the test fails
      // instead of hanging.
      const std::optional<int> rc = callBounded([&] {
        Store s(file(), writable);
        std::string message;
        return s.load(message);
      });
      ASSERT_TRUE(rc.has_value()) << "the load blocked";
      EXPECT_EQ(*rc, kUnreadable);
      // The bounded call hands back only the code, so the message needs a second load. It comes
      // after the assertion above, when the load is known to return.
      Store s(file(), writable);
      std::string message;
      EXPECT_EQ(s.load(message), kUnreadable);
      EXPECT_EQ(message, "The settings file " + file() + " cannot be read (" + c.reason + ").");
      EXPECT_FALSE(s.hasKey("Settings"));
      EXPECT_TRUE(filesStartingWith(dir.path(), "registry.damaged-").empty());
      struct stat st{};
      ASSERT_EQ(::stat(file().c_str(), &st), 0);
      EXPECT_EQ(S_ISFIFO(st.st_mode), c.fifo);
    }
  }
}

TEST_F(RegistryTest, AbsentFileOrFolderLoadsEmptyAndSilently) {
  for (const std::string& path : {file(), dir / "no/such/folder/registry"}) {
    Store s(path, true);
    // Starts with a text so that the check below shows load clearing the message, not just leaving
    // it alone.
    std::string message = "stale";
    EXPECT_EQ(s.load(message), kOk);
    EXPECT_EQ(message, "");
    EXPECT_FALSE(s.hasKey("Settings"));
  }
  // Loading creates nothing: no folders on the way to the file and no lock file.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(RegistryTest, SaveCreatesPrivateFoldersAndFile) {
  const std::string path = dir / "a/b/c/registry";
  Store s(path, true);
  ASSERT_EQ(s.set("Settings", "A", dword(1)), kOk);
  EXPECT_EQ(modeOf(path), 0600u);
  // Every folder that the save had to create is private, not just the innermost one.
  for (const char* folder : {"a", "a/b", "a/b/c"}) EXPECT_EQ(modeOf(dir / folder), 0700u) << folder;
  // The lock file stays after the save, while the temporary file must be gone.
  EXPECT_TRUE(exists(path + ".lock"));
  EXPECT_TRUE(filesStartingWith(dir / "a/b/c", "registry.tmp").empty());
}

TEST_F(RegistryTest, SaveThatChangesNothingLeavesTheFileUntouched) {
  // A file edited by hand: a save that changes no value keeps its comment too.
  const std::string bytes = "; mine\n[Settings]\n\"A\"=dword:00000001\n\"S\"=\"x\"\n";
  writeFile(file(), bytes);
  // The inode and the time of change are kept to compare later. A file replaced by a new one would
  // get another inode, and one rewritten in place would get a new time.
  struct stat before{};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);

  Store s(file(), true);
  std::string message;
  ASSERT_EQ(s.load(message), kOk);
  EXPECT_EQ(s.set("settings", "a", dword(1)), kOk);
  EXPECT_EQ(s.set("Settings", "S", text("x")), kOk);
  EXPECT_EQ(s.remove("Settings", "Absent"), kOk);
  // The changes in this batch cancel out: A goes from 1 to 2 and back, and New is added and
  // removed. The end of the batch must compare the result with the file, not just note that
  // something was called.
  s.beginBatch();
  s.set("Settings", "A", dword(2));
  s.set("Settings", "New", dword(2));
  s.remove("Settings", "New");
  s.set("Settings", "A", dword(1));
  EXPECT_EQ(s.endBatch(), kOk);
  EXPECT_EQ(s.save(), kOk);

  struct stat after{};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(file()), bytes);

  // No file at all, and nothing to store: none is created.
  Store none(dir / "other", true);
  EXPECT_EQ(none.remove("Settings", "A"), kOk);
  EXPECT_FALSE(exists(dir / "other"));
}

TEST_F(RegistryTest, BatchesNestAndSaveOnceAtTheOutermostEnd) {
  Store s(file(), true);
  s.beginBatch();
  ASSERT_EQ(s.set("Settings", "A", dword(1)), kOk);
  s.beginBatch();
  ASSERT_EQ(s.set("Settings", "B", dword(2)), kOk);
  ASSERT_EQ(s.remove("Settings", "A"), kOk);
  // Only the outer batch may save, so this call returns kOk with no file written yet.
  ASSERT_EQ(s.endBatch(), kOk);
  EXPECT_FALSE(exists(file()));
  EXPECT_EQ(s.get("Settings", "B"), dword(2));  // memory has the changes already
  ASSERT_EQ(s.endBatch(), kOk);
  // A was set and removed inside the batch, so it never reaches the file.
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n\"B\"=dword:00000002\n");

  // Outside the batch again, a write saves at once.
  ASSERT_EQ(s.set("Settings", "C", dword(3)), kOk);
  Store other(file(), false);
  std::string message;
  ASSERT_EQ(other.load(message), kOk);
  EXPECT_EQ(other.get("Settings", "C"), dword(3));
}

// Two stores of one file: each save re-reads, so neither loses the other's values, and the
// saving store sees what the other wrote.
TEST_F(RegistryTest, SaveMergesWithWhatAnotherStoreSavedMeanwhile) {
  // Both stores load while there is no file, so each starts empty and knows nothing of the other.
  Store a(file(), true), b(file(), true);
  std::string message;
  ASSERT_EQ(a.load(message), kOk);
  ASSERT_EQ(b.load(message), kOk);
  ASSERT_EQ(a.set("Settings", "A", dword(1)), kOk);
  ASSERT_EQ(a.set("Settings", "Shared", text("from a")), kOk);
  ASSERT_EQ(b.set("Settings", "B", dword(2)), kOk);
  // b loaded before A existed and has not loaded again, so it can only have A from the re-read
  // during its own save.
  EXPECT_EQ(b.get("Settings", "A"), dword(1));
  ASSERT_EQ(b.remove("Settings", "Shared"), kOk);  // b's own change is applied over a's

  Store check(file(), false);
  ASSERT_EQ(check.load(message), kOk);
  EXPECT_EQ(check.get("Settings", "A"), dword(1));
  EXPECT_EQ(check.get("Settings", "B"), dword(2));
  EXPECT_FALSE(check.get("Settings", "Shared").has_value());
}

TEST_F(RegistryTest, TwoProcessesSavingDifferentValuesBothSurvive) {
  // Each set outside a batch is a full save, so the two children make 50 saves that compete for
  // the same file.
  constexpr int kValues = 25;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has to close its own copy of the write end. The read below returns only when no
    // write end is open anywhere, so with this one left open the child would wait for itself.
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)!::read(go[0], &c, 1);  // both start together when the parent closes the pipe
      Store s(file(), true);
      std::string message;
      // An assertion that fails in the child would be recorded only in the child's memory, so
      // failures are counted and passed on as the exit status. The count is at most 26, one load
      // and 25 saves, which fits the eight bits of a status. _exit ends the child here, before it
      // can run the rest of the test or the clean-up that belongs to the parent.
      int failures = s.load(message) == kOk ? 0 : 1;
      for (int i = 0; i < kValues; ++i)
        if (s.set("Settings", "P" + std::to_string(child) + "-" + std::to_string(i),
                  dword(static_cast<std::uint32_t>(child * 100 + i))) != kOk)
          ++failures;
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  // Both children have to finish before the file is checked. A child killed by a signal has no
  // exit status, so WIFEXITED is asserted before the status is used.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  Store s(file(), false);
  std::string message;
  ASSERT_EQ(s.load(message), kOk);
  // The names and numbers must be built as in the children: child 1 with i = 3 stored 103 as
  // "P1-3".
  for (int child = 0; child < 2; ++child)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(s.get("Settings", "P" + std::to_string(child) + "-" + std::to_string(i)),
                dword(static_cast<std::uint32_t>(child * 100 + i)));
}

TEST_F(RegistryTest, ReadOnlyRootIsNeverWritten) {
  const std::string absent = dir / "xdg/VXO/App/registry";
  Store s(absent, false);
  std::string message;
  EXPECT_EQ(s.load(message), kOk);
  EXPECT_EQ(s.set("Settings", "A", dword(1)), kWriteFailed);
  EXPECT_EQ(s.remove("Settings", "A"), kWriteFailed);
  EXPECT_EQ(s.save(), kWriteFailed);
  // A batch with no changes has nothing to save, so it ends with kOk even on a read-only store,
  // while an explicit save is refused.
  s.beginBatch();
  EXPECT_EQ(s.endBatch(), kOk);
  // A refused set must not stay in memory either, or the program would go on with a value that is
  // in no file.
  EXPECT_FALSE(s.get("Settings", "A").has_value());
  EXPECT_FALSE(exists(dir / "xdg"));

  const std::string bytes = "[Settings]\n\"A\"=dword:00000005\n";
  writeFile(file(), bytes);
  Store present(file(), false);
  ASSERT_EQ(present.load(message), kOk);
  EXPECT_EQ(present.get("Settings", "A"), dword(5));
  EXPECT_EQ(present.set("Settings", "A", dword(6)), kWriteFailed);
  EXPECT_NE(present.lastError(), "");
  EXPECT_EQ(present.get("Settings", "A"), dword(5));
  EXPECT_EQ(readFile(file()), bytes);
  EXPECT_TRUE(filesStartingWith(dir.path(), "registry.").empty());
}

TEST_F(RegistryTest, KeysMustNotBeEmptyNorHoldControlBytes) {
  Store s(file(), true);
  EXPECT_EQ(s.set("", "A", dword(1)), kWriteFailed);
  // A line feed would split the key line in two, and the reader treats a key that is not closed as
  // damage. Refusing it here keeps a save from writing a file that the next load would set aside.
  EXPECT_EQ(s.set("Set\ntings", "A", dword(1)), kWriteFailed);
  EXPECT_FALSE(exists(file()));
}

TEST(RegistryPaths, FollowTheBaseFolderVariables) {
  // The environment belongs to the whole process, so all three variables that the loop changes are
  // listed here.
  EnvGuard env{"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"};
  struct Case {
    const char* what;
    const char* configHome;  // null: unset
    const char* configDirs;
    std::string user, machine;
  };
  const std::string below = "/VXO/Spec App/registry";
  // An empty variable counts as unset, relative folders are ignored and a trailing slash is
  // dropped. Of the machine folders the first absolute one is used: "rel:/b:/c" gives "/b". When
  // none is left the fixed default applies.
  const std::vector<Case> cases = {
      {"both set", "/x/cfg", "/a:/b", "/x/cfg" + below, "/a" + below},
      {"neither set", nullptr, nullptr, "/home/u/.config" + below, "/etc/xdg" + below},
      {"empty", "", "", "/home/u/.config" + below, "/etc/xdg" + below},
      {"relative ones ignored", "cfg", "rel:/b:/c", "/home/u/.config" + below, "/b" + below},
      {"only relative dirs", nullptr, "rel", "/home/u/.config" + below, "/etc/xdg" + below},
      {"trailing slashes", "/x/cfg/", "/a/:/b", "/x/cfg" + below, "/a" + below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("HOME", "/home/u", 1);
    // A null must unset the variable, because setenv needs a text and a value from the previous
    // case would otherwise still be there.
    if (c.configHome)
      ::setenv("XDG_CONFIG_HOME", c.configHome, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    if (c.configDirs)
      ::setenv("XDG_CONFIG_DIRS", c.configDirs, 1);
    else
      ::unsetenv("XDG_CONFIG_DIRS");
    Paths p = defaultPaths("VXO", "Spec App");
    EXPECT_EQ(p.user, c.user);
    EXPECT_EQ(p.machine, c.machine);
  }
}

TEST_F(RegistryTest, ProfileReadsOtherTypesAsTheFallbackAndWritesAsTheFrameworkDid) {
  Store s(file(), true);
  Profile p(s);
  EXPECT_EQ(p.getInt("Settings", "N", 0xFFFF), 0xFFFFu);
  EXPECT_EQ(p.getString("Settings", "T", "ZZZUNKNOWNSTRING"), "ZZZUNKNOWNSTRING");

  EXPECT_EQ(p.writeInt("Settings", "N", 0), 1);
  const std::string t = "text";
  EXPECT_EQ(p.writeString("Settings", "T", &t), 1);
  // A stored 0 must come back as 0 and not as the fallback, so the profile has to tell a missing
  // value from a zero one.
  EXPECT_EQ(p.getInt("settings", "n", 0xFFFF), 0u);
  EXPECT_EQ(p.getString("settings", "t", "ZZZUNKNOWNSTRING"), "text");
  EXPECT_EQ(p.getInt("Settings", "T", 0xFFFF), 0xFFFFu);  // a string is not an integer
  EXPECT_EQ(p.getString("Settings", "N", "fallback"), "fallback");

  const std::string before = readFile(file());
  // A null text changes nothing but still returns 1: value and file stay as they were.
  EXPECT_EQ(p.writeString("Settings", "T", nullptr), 1);
  EXPECT_EQ(s.get("Settings", "T"), text("text"));
  EXPECT_EQ(readFile(file()), before);

  const std::string empty;
  // An empty text removes the value. The Store itself can hold an empty text, so this rule belongs
  // to the profile layer alone.
  EXPECT_EQ(p.writeString("Settings", "T", &empty), 1);
  EXPECT_FALSE(s.get("Settings", "T").has_value());
  EXPECT_EQ(readFile(file()), kHeader + "\n[Settings]\n\"N\"=dword:00000000\n");

  Store readOnly(dir / "ro", false);
  Profile q(readOnly);
  // The profile reports a failed write as 0, against 1 for success, and does not pass on the
  // Store's own codes.
  EXPECT_EQ(q.writeInt("Settings", "N", 1), 0);
  EXPECT_EQ(q.writeString("Settings", "T", &t), 0);
}

}  // namespace
