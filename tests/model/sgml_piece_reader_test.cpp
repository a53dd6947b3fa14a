// The tokenizer's sources: pieces of at most N characters up to a newline, the newline
// as one character, CR LF read as LF, from a buffer and from a file alike.

#include "model/sgml_piece_reader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/whole_file.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using Pieces = std::vector<std::string>;

// The buffer is read in place: it must outlive the reader.
std::unique_ptr<SgmlPieceReader> bufferReader(InPlaceBuffer bytes) {
  return std::make_unique<BufferPieceReader>(bytes);
}

// MemoryFile is given its own copy of the bytes, so unlike bufferReader this one may be called
// with a temporary string. The start value is a byte offset into that copy.
std::unique_ptr<SgmlPieceReader> fileReader(const std::string& bytes, std::uint64_t start = 0) {
  return std::make_unique<FilePieceReader>(
      std::make_unique<files::MemoryFile>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), start);
}

// Reads as the tokenizer does: a piece, and one character where a piece is empty.
// Newlines show as "\n"; the end as "<end>", an error as "<error>".
Pieces readAll(SgmlPieceReader& r, std::size_t max) {
  Pieces out;
  // The guard turns a reader that never reports its end into a test failure instead of a hang.
  for (int guard = 0; guard < 1000000; ++guard) {
    std::string piece;
    PieceStatus s = r.readPiece(max, piece);
    // Read with an empty piece means no text stands before the next newline, so that character has
    // to be fetched with readChar. With "abcd\r\n" and max 4 the pieces are "abcd", then an empty
    // one because the CR is dropped, then the newline.
    if (s == PieceStatus::Read && piece.empty()) {
      char c = 0;
      s = r.readChar(c);
      if (s == PieceStatus::Read) piece.push_back(c);
    }
    // The end can be reported by readPiece or by the readChar after an empty piece. Both land
    // here, and atEnd must agree with the status.
    if (s == PieceStatus::Exhausted) {
      EXPECT_TRUE(r.atEnd());
      out.push_back("<end>");
      return out;
    }
    if (s == PieceStatus::ReadError) {
      out.push_back("<error>");
      return out;
    }
    out.push_back(piece);
  }
  ADD_FAILURE() << "the reader does not end";
  return out;
}

struct Case {
  const char* what;
  std::string input;
  std::size_t max;
  Pieces pieces;
};

// GoogleTest finds this overload by argument lookup and prints the case's description where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PieceReaders : public ::testing::TestWithParam<Case> {};

TEST_P(PieceReaders, BufferAndFileGiveTheSamePieces) {
  const Case& c = GetParam();
  // The input lives in the test parameter, which outlasts the reader that reads it in place.
  auto buffer = bufferReader(c.input);
  EXPECT_EQ(readAll(*buffer, c.max), c.pieces);
  auto file = fileReader(c.input);
  EXPECT_EQ(readAll(*file, c.max), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PieceReaders,
    ::testing::Values(
        Case{"empty input", "", 79, {"<end>"}},
        Case{"lines and an empty line", "abc\ndef\n\nlast", 79, {"abc", "\n", "def", "\n", "\n", "last", "<end>"}},
        Case{"CR LF is read as LF",
             "abc\r\ndef\r\n\r\nlast\r\n",
             79,
             {"abc", "\n", "def", "\n", "\n", "last", "\n", "<end>"}},
        Case{"a CR elsewhere stays", "a\rb\r\r\n", 79, {"a\rb\r", "\n", "<end>"}},
        Case{"a CR at the end of the input is dropped", "abc\r", 79, {"abc", "<end>"}},
        Case{"a long line comes in pieces", "abcdefghij\nxy", 4, {"abcd", "efgh", "ij", "\n", "xy", "<end>"}},
        Case{"a CR ending a cut piece is dropped", "abc\r\ndefg\r\n", 4, {"abc", "\n", "defg", "\n", "<end>"}},
        Case{"a CR cut off from its LF", "abcd\r\n", 4, {"abcd", "\n", "<end>"}},
        Case{"NUL bytes are text",
             std::string("a\0b\n\0", 5),
             79,
             {std::string("a\0b", 3), "\n", std::string(1, '\0'), "<end>"}}));

TEST(PieceReaderFile, LongLinesNeverFail) {
  std::string line(100000, 'x');
  // Every seventh character differs from its neighbours, so that a piece lost, repeated or swapped
  // shows when the pieces are joined again.
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = static_cast<char>('a' + i % 26);
  auto r = fileReader(line + "\r\nend");
  const Pieces pieces = readAll(*r, 79);
  std::string joined;
  std::size_t k = 0;
  for (; k < pieces.size() && pieces[k] != "\n"; ++k) {
    ASSERT_LE(pieces[k].size(), 79u);
    joined += pieces[k];
  }
  EXPECT_EQ(joined, line);
  // The line gives 1266 pieces: 1265 of 79 characters and one of 65, whose CR is dropped. After
  // these k pieces come the newline, "end" and the end mark, hence k + 3.
  EXPECT_EQ(pieces.size(), k + 3);
  EXPECT_EQ(pieces[k + 1], "end");
}

TEST(PieceReaderFile, ReadsAndHeadsFromItsStartOffset) {
  // Offset 8 is the first byte after "skip me\n", so reading starts at "keep".
  auto r = fileReader("skip me\nkeep\n", 8);
  std::string head;
  EXPECT_EQ(r->readHead(3, head), 0);
  EXPECT_EQ(head, "kee");
  EXPECT_EQ(readAll(*r, 79), (Pieces{"keep", "\n", "<end>"}));
  EXPECT_EQ(r->readHead(100, head), 0);
  EXPECT_EQ(head, "keep\n") << "a head read is not bounded by the read position";
  // A start offset beyond the end is no error: the head comes back empty with code 0 and the first
  // read reports the end.
  auto past = fileReader("abc", 10);
  EXPECT_EQ(past->readHead(100, head), 0);
  EXPECT_EQ(head, "");
  EXPECT_EQ(readAll(*past, 79), (Pieces{"<end>"}));
}

TEST(PieceReaderFile, HeadReadsLeaveThePositionAlone) {
  auto b = bufferReader("one\ntwo");
  std::string piece;
  ASSERT_EQ(b->readPiece(79, piece), PieceStatus::Read);
  std::string head;
  // The read position stands after "one" here, yet the head starts at the first byte again. The
  // next piece read then goes on with the newline.
  EXPECT_EQ(b->readHead(5, head), 0);
  EXPECT_EQ(head, "one\nt");
  EXPECT_EQ(readAll(*b, 79), (Pieces{"\n", "two", "<end>"}));
}

TEST(PieceReaderFile, AFailingFileIsAReadErrorNotAnEnd) {
  auto memory = std::make_unique<files::MemoryFile>(std::vector<std::uint8_t>{'a', 'b', '\n'});
  // The failure has to be switched on before the move, because the reader owns the file
  // afterwards.
  memory->failReads(true);
  FilePieceReader r(std::move(memory), 0);
  std::string piece;
  EXPECT_EQ(r.readPiece(79, piece), PieceStatus::ReadError);
  // A failed read must not look like the end, or a damaged file would pass for a short one.
  EXPECT_FALSE(r.atEnd());
  char c = 0;
  EXPECT_EQ(r.readChar(c), PieceStatus::ReadError);
  std::string head;
  EXPECT_NE(r.readHead(2, head), 0);
}

TEST(PieceReaderFile, OnlyRegularFilesAreOpened) {
  const testing_support::ScratchDir scratch("zeq-piece-test");
  const fs::path dir = scratch.path();
  testing_support::writeFile(dir / "a.sgm", "<zeq>\n");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. An open that
  // waited would hang the test at the FIFO check below.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::unique_ptr<files::File> f;
  EXPECT_EQ(openSgmlSourceFile((dir / "a.sgm").string(), f), 0);
  ASSERT_TRUE(f);
  FilePieceReader r(std::move(f), 0);
  EXPECT_EQ(readAll(r, 79), (Pieces{"<zeq>", "\n", "<end>"}));
  EXPECT_EQ(openSgmlSourceFile((dir / "missing").string(), f), files::kNoSuchFile);
  EXPECT_EQ(openSgmlSourceFile(dir.string(), f), files::kOpenFailed);
  EXPECT_EQ(openSgmlSourceFile((dir / "fifo").string(), f), files::kOpenFailed) << "and it did not block";
  // A file larger than any master is refused before it is read, saying both sizes.
  const std::string big = (dir / "big.sgm").string();
  std::ofstream(big).close();
  // Truncating upwards sets the length without the test writing that much data. One byte over the
  // limit is the first size to be refused.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(files::kMasterInput.limit + 1)), 0);
  std::string why;
  EXPECT_EQ(openSgmlSourceFile(big, f, &why), files::kTooLarge);
  EXPECT_EQ(why, big + " is " + std::to_string(files::kMasterInput.limit + 1) + " bytes, more than the " +
                     std::to_string(files::kMasterInput.limit) + " bytes a structured master may have");
}

}  // namespace
}  // namespace zeq
