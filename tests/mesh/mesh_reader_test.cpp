// Tokenising and record extraction of temp.obj, and the refusal of malformed files.
#include "mesh/mesh_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_tables.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// Each test gets a fresh scratch folder; the reader fills the shared TokenList and Mesh() tables,
// and the helpers read that state right after a test's own Read.
class MeshReaderTest : public ::testing::Test {
 protected:
  Status Read(const std::string& content) {
    folder_.Write("temp.obj", content);
    // Zeroed before each read, so Tokens() shows only what this read left in TokenList.
    TokenList.tokenCount = 0;
    return ReadMeshFile(folder_.path());
  }
  std::vector<std::string> Tokens() const {
    std::vector<std::string> tokens;
    // Token slots are numbered from 1 up to tokenCount.
    for (int i = 1; i <= TokenList.tokenCount; ++i) tokens.emplace_back(TokenList.Slot(i));
    return tokens;
  }
  static std::vector<int> Vertex(int k) {
    // Vertex and face rows are numbered from 1, matching the vertex numbers in f lines.
    return {Mesh().VertexTable[k][kChannelX], Mesh().VertexTable[k][kChannelY]};
  }
  static std::vector<int> Face(int k) {
    const auto& row = Mesh().FaceTable[k];
    return {row[0], row[1], row[2]};
  }

  ScratchFolder folder_;
};

TEST_F(MeshReaderTest, VertexAndFaceLinesGiveTokensAndRecords) {
  // Vertices 2 and 3 follow the face that names them.
  ASSERT_TRUE(Read("v 12 34 5\nf 1 2 3\nv 0 0\nv 1 1\n").ok());
  // A space ends a token and stays in it, while an LF ends it and is dropped, so "5" and "3" carry
  // no trailing space; more tokens follow, hence the cut to 8.
  std::vector<std::string> tokens = Tokens();
  tokens.resize(8);
  EXPECT_EQ(tokens, (std::vector<std::string>{"v ", "12 ", "34 ", "5", "f ", "1 ", "2 ", "3"}));
  // All three vertex lines count, though two come after the face that names them.
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Mesh().faceCount, 1);
  EXPECT_EQ(Vertex(1), (std::vector<int>{12, 34}));
  EXPECT_EQ(Face(1), (std::vector<int>{1, 2, 3}));
}

TEST_F(MeshReaderTest, CrLfLineEndsLeaveCrInLastTokenAndGiveSameTables) {
  ASSERT_TRUE(Read("v 1 2 0\r\nv 3 4 0\r\nv 5 6 0\r\nf 1 2 3\r\n").ok());
  // CR is not a separator, so "0\r" is one token; its number still parses, as does the face corner
  // "3\r".
  EXPECT_EQ(Tokens()[3], "0\r");
  EXPECT_EQ(Tokens().back(), "3\r");
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Vertex(3), (std::vector<int>{5, 6}));
  EXPECT_EQ(Face(1), (std::vector<int>{1, 2, 3}));
}

TEST_F(MeshReaderTest, DoubleSpacesAndEmptyLinesMakeTokensOfTheirOwn) {
  ASSERT_TRUE(Read("a  b \n\nc").ok());
  // Trace: "a " ends at the first space, the second space alone makes " ", then "b ", the LF after
  // it ends an empty token, the second LF another, and "c" runs to the end of the file.
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"a ", " ", "b ", "", "", "c"}));
}

TEST_F(MeshReaderTest, MarkersCountWhereverTheyStandAndOnlyInLowerCase) {
  // A "v " token counts even inside the comment line, so vertex 1 is (7, 8); the upper-case "V"
  // line adds nothing, which leaves three vertices.
  ASSERT_TRUE(Read("# note v 7 8\nV 1 2 3\nv 1 1\nv 2 2\nf 3 1 2 4\n").ok());
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Vertex(1), (std::vector<int>{7, 8}));
  EXPECT_EQ(Vertex(2), (std::vector<int>{1, 1}));
  EXPECT_EQ(Mesh().faceCount, 1);
  EXPECT_EQ(Face(1), (std::vector<int>{3, 1, 2}));  // the fourth number is ignored
}

// The tokeniser reads many bytes at a time: on random text of the characters that matter, at
// every length and alignment, its tokens are those of the byte-by-byte rule, and it holds
// exactly as many tokens as TokenList has room for.
TEST_F(MeshReaderTest, TokensFollowTheByteByByteRuleOnAnyText) {
  // A fixed seed makes every round, and any failing content, repeatable.
  std::mt19937 random(5);
  // Space appears twice so it is drawn more often; "." and "x" give number-like and non-numeric
  // text.
  const std::string alphabet = "vf  \n\r1.x";
  for (int round = 0; round < 120; ++round) {
    std::string content(random() % 70, ' ');
    for (char& c : content) c = alphabet[random() % alphabet.size()];
    // One byte at a time: a space ends a token and stays in it, an LF ends it and is dropped.
    std::vector<std::string> expected;
    // An LF as the last byte ends the last token and adds no empty token after it, because the
    // loop stops at the end of the text.
    for (std::size_t pos = 0; pos < content.size();) {
      std::string token;
      while (pos < content.size()) {
        const char ch = content[pos++];
        if (ch == '\n') break;
        token += ch;
        if (ch == ' ') break;
      }
      expected.push_back(token);
    }
    // Random text is often malformed, so the status is ignored and only the tokens are checked.
    Read(content);
    ASSERT_EQ(Tokens(), expected) << "content \"" << content << "\"";
  }
  // kTokenCapacity lone spaces give exactly kTokenCapacity tokens of " ", filling the list; one
  // more space is refused in the malformed-file test.
  ASSERT_TRUE(Read(std::string(kTokenCapacity, ' ')).ok());
  EXPECT_EQ(TokenList.tokenCount, kTokenCapacity);
}

// A mesh as terra writes it, large enough for every path of the reader: the tables hold every
// record, whatever the lengths of its numbers.
TEST_F(MeshReaderTest, ALargeMeshIsReadWhole) {
  std::string content;
  // Coordinates and corner numbers run from one to four digits, so tokens of every length occur.
  for (int k = 0; k < 3000; ++k)
    content += "v " + std::to_string(k % 640) + " " + std::to_string(k * 7 % 480) + " " +
               std::to_string(k % 256) + "\n";
  for (int k = 0; k < 5900; ++k)
    content += "f " + std::to_string(k % 3000 + 1) + " " + std::to_string((k * 13) % 3000 + 1) +
               " " + std::to_string(3000 - k % 3000) + "\n";
  ASSERT_TRUE(Read(content).ok());
  ASSERT_EQ(Mesh().vertexCount, 3000);
  ASSERT_EQ(Mesh().faceCount, 5900);
  for (int k = 0; k < 3000; ++k)
    ASSERT_EQ(Vertex(k + 1), (std::vector<int>{k % 640, k * 7 % 480})) << k;
  for (int k = 0; k < 5900; ++k)
    ASSERT_EQ(Face(k + 1), (std::vector<int>{k % 3000 + 1, (k * 13) % 3000 + 1, 3000 - k % 3000}))
        << k;
}

TEST_F(MeshReaderTest, FacesMayComeBeforeTheirVerticesAndLastTokenMayEndAtEndOfFile) {
  // The file ends on "1" with no LF, so the last token is closed by the end of the file.
  ASSERT_TRUE(Read("f 1 2 3\nv 0 0\nv 1 0\nv 0 1").ok());
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Vertex(3), (std::vector<int>{0, 1}));
  EXPECT_EQ(Mesh().faceCount, 1);
}

TEST_F(MeshReaderTest, NumbersAreRoundedHalfToEvenWithin16Bits) {
  struct Case {
    const char* text;
    int expected;
  };
  // Ties go to the even neighbour: 12.5 to 12, 13.5 to 14, -3.5 to -4; -32768.5 ties to -32768,
  // still in range, while 32767.5 would tie to 32768 and is refused below.
  const Case cases[] = {{"12.5", 12}, {"13.5", 14},       {"2.5", 2},           {"-2.5", -2},
                        {"-3.5", -4}, {"0.49", 0},        {"0.5000001", 1},     {"+7", 7},
                        {"-0.4", 0},  {"32767.4", 32767}, {"-32768.5", -32768}, {".5", 0},
                        {"6.", 6},    {"007", 7}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(std::string("v ") + c.text + " 0\n").ok()) << c.text;
    EXPECT_EQ(Vertex(1)[0], c.expected) << c.text;
  }
}

TEST_F(MeshReaderTest, MissingFileReadsAsEmptyAndIsLeftBehindEmpty) {
  // A mesh and its tokens from an earlier read, then the file goes: nothing of them may stay.
  ASSERT_TRUE(Read("v 1 2\nv 3 4\nv 5 6\nf 1 2 3\n").ok());
  // Three vertex lines of three tokens and one face line of four make 13.
  ASSERT_EQ(TokenList.tokenCount, 13);
  ASSERT_TRUE(HasMesh());
  std::filesystem::remove(folder_ / "temp.obj");
  // A missing file is not an error: it is created empty and read as such, which clears the tokens
  // and faces.
  ASSERT_TRUE(ReadMeshFile(folder_.path()).ok());
  EXPECT_EQ(TokenList.tokenCount, 0);
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_TRUE(folder_.Exists("temp.obj"));
  EXPECT_EQ(folder_.Read("temp.obj"), "");
}

TEST_F(MeshReaderTest, VerticesWithoutFacesAreNoMesh) {
  ASSERT_TRUE(Read("v 1 2\nv 3 4\n").ok());
  EXPECT_EQ(Mesh().vertexCount, 2);
  // HasMesh needs at least one face; vertices alone do not count.
  EXPECT_FALSE(HasMesh());
}

TEST_F(MeshReaderTest, ShorterSecondReadLeavesEarlierRowsAboveTheCounts) {
  std::string twenty, ten;
  for (int k = 1; k <= 20; ++k)
    twenty += "v " + std::to_string(k) + " " + std::to_string(100 + k) + "\n";
  for (int k = 1; k <= 10; ++k) ten += "v 0 " + std::to_string(k) + "\n";
  ASSERT_TRUE(Read(twenty + "f 1 2 3\nf 4 5 6\n").ok());
  ASSERT_TRUE(Read(ten + "f 1 2 3\n").ok());
  EXPECT_EQ(Mesh().vertexCount, 10);
  EXPECT_EQ(Mesh().faceCount, 1);
  EXPECT_EQ(Vertex(10), (std::vector<int>{0, 10}));
  // Rows past the new counts are not cleared: vertex 11 and face 2 still hold the first read's
  // values, so readers of the tables must go by vertexCount and faceCount.
  EXPECT_EQ(Vertex(11), (std::vector<int>{11, 111}));
  EXPECT_EQ(Face(2), (std::vector<int>{4, 5, 6}));
}

TEST_F(MeshReaderTest, MalformedFilesAreRefusedWholeWithTheRecordNamed) {
  std::string tooManyVertices, tooManyFaces = "v 0 0\n";
  for (int k = 0; k <= kMaxVertices; ++k) tooManyVertices += "v 0 0\n";
  for (int k = 0; k <= kMaxFaces; ++k) tooManyFaces += "f 1 1 1\n";
  // What the mesher writes for a target of 99999: more tokens than the list holds, and the
  // vertices are what to name.
  std::string farTooManyVertices;
  // With the limits the messages name, 30000 and 100000, this is 60000 vertex lines and 300000
  // face lines of four tokens each: 240000 + 1200000 = 1440000 tokens, past the 1048576 the list
  // holds.
  for (int k = 0; k < 2 * kMaxVertices; ++k) farTooManyVertices += "v 1 2 3\n";
  for (int k = 0; k < 3 * kMaxFaces; ++k) farTooManyVertices += "f 1 2 3\n";
  struct Case {
    std::string content;
    std::string message;
  };
  // Token numbers in the messages are those of the record's "v " or "f " marker, counted from 1,
  // while corners are counted from 0; number text is quoted with its trailing space, as in "1e3 ".
  const Case cases[] = {
      {"v  1 2\n", "vertex 1 (token 1): x is empty"},
      {"v 1 2\nv 3 abc\n", "vertex 2 (token 4): y \"abc\" is not a number"},
      {"v 1 2.5.1\n", "y \"2.5.1\" is not a number"},
      {"v 1e3 2\n", "x \"1e3 \" is not a number"},
      {"v 32767.5 0\n", "x \"32767.5 \" does not fit in 16 bits"},
      {"v 0 -99999999999999999999\n", "does not fit in 16 bits"},
      {"v 1 2\nf 1 1\n", "face 1 (token 4): corner 2 is missing at the end of the file"},
      {"v 1 2\nv 1 2\nf 1 2 3\n", "face 1: corner 2 names vertex 3, but the file has 2 vertices"},
      {"v 1 2\nf 0 1 1\n", "face 1: corner 0 names vertex 0"},
      {tooManyVertices, "more than 30000 vertices"},
      {farTooManyVertices, "more than 30000 vertices"},
      {tooManyFaces, "more than 100000 faces"},
      {std::string(kTokenCapacity + 1, ' '), "more than 1048576 tokens"},
  };
  for (const Case& c : cases) {
    // A valid mesh is read first, so zero counts afterwards show that the refusal cleared the
    // tables rather than keeping the earlier mesh.
    ASSERT_TRUE(Read("v 1 1\nv 2 2\nv 3 3\nf 1 2 3\n").ok());
    Status status = Read(c.content);
    ASSERT_FALSE(status.ok()) << c.message;
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
    // Every refusal also names the file temp.obj.
    EXPECT_NE(status.message().find("temp.obj"), std::string::npos) << status.message();
    EXPECT_EQ(Mesh().vertexCount, 0) << c.message;
    EXPECT_EQ(Mesh().faceCount, 0) << c.message;
  }
}

TEST_F(MeshReaderTest, FullTablesAreRead) {
  std::string content;
  for (int k = 0; k < kMaxVertices; ++k) content += "v 1 2 3\n";
  for (int k = 0; k < kMaxFaces; ++k) content += "f 1 2 3\n";
  // Exactly kMaxVertices and kMaxFaces records are accepted; the refusal test shows that one more
  // of either is not.
  ASSERT_TRUE(Read(content).ok());
  EXPECT_EQ(Mesh().vertexCount, kMaxVertices);
  EXPECT_EQ(Mesh().faceCount, kMaxFaces);
}

}  // namespace
}  // namespace skyloom
