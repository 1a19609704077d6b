// The script language's text side: script or macro, lines and blocks with their limits, the
// command words and their matching, arguments, print words and the crop coordinates.
#include "automation/script_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixavue {
namespace {

using Kind = ScriptItem::Kind;

// Flattens parsed items into "line: text" strings, with block words in brackets, so a whole parse
// can be compared as one vector.
std::vector<std::string> Texts(const ParsedScript& script) {
  std::vector<std::string> out;
  for (const ScriptItem& item : script.items) {
    switch (item.kind) {
      case Kind::kCommand: out.push_back(std::to_string(item.line) + ": " + item.text); break;
      case Kind::kRunCommands: out.push_back(std::to_string(item.line) + ": <run>"); break;
      case Kind::kOpenBlock:
      case Kind::kBeginBlock: {
        std::string text = std::to_string(item.line) + (item.kind == Kind::kOpenBlock ? ": <open>" : ": <begin>");
        for (const std::string& w : item.words) text += " [" + w + "]";
        out.push_back(text);
        break;
      }
    }
  }
  return out;
}

TEST(ScriptKind, FirstWordDecides) {
  struct Case {
    const char* text;
    ScriptKind kind;
  } cases[] = {
      {"PixScript\ngrayscale", ScriptKind::kPixScript},
      {"  \n PixScriptV2 grayscale", ScriptKind::kPixScript},  // the word begins with it
      {"pixscript\n", ScriptKind::kNone},                      // case-sensitive
      {"PixScrip", ScriptKind::kNone},
      {"/* a macro */", ScriptKind::kRexx},
      {"/*macro*/ say 1", ScriptKind::kRexx},
      {"#define x_width 8", ScriptKind::kNone},
      {"", ScriptKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptKindOf(c.text), c.kind) << c.text;
}

TEST(ParseScript, LinesBlocksAndCase) {
  const ParsedScript script = ParseScript(
      "PixScript GRAYSCALE\r\n"
      "\n"
      "   \tSet_Filename My.GIF   \r\n"
      "open_start\n"
      "  /pics/*.gif   /more/A*.JPG\n"
      " x_OPEN_FINISH_y  Flip_H \n"
      "Begin\n"
      "  Save_File gif\n"
      "\n"
      "END\n"
      "run_commands\n"
      "Exit now\n"
      "this line would be refused: " + std::string(300, 'x') + "\n");
  EXPECT_TRUE(script.error.empty()) << script.error;
  EXPECT_EQ(Texts(script), (std::vector<std::string>{
                               "1: grayscale",
                               "3: set_filename My.GIF",
                               "4: <open> [/pics/*.gif] [/more/A*.JPG]",
                               "6: flip_h",
                               "7: <begin> [save_file gif]",
                               "11: <run>",
                               "12: exit now",
                           }));
}

TEST(ParseScript, EndsAfterALineWithStopOrExit) {
  const ParsedScript script =
      ParseScript("PixScript\nset_filename stopwatch.gif\ngrayscale\n");
  EXPECT_EQ(Texts(script), (std::vector<std::string>{"2: set_filename stopwatch.gif"}));
  EXPECT_TRUE(EndsScript("set_filename stopwatch.gif"));
  EXPECT_FALSE(ClosesProgram("set_filename stopwatch.gif"));
  EXPECT_TRUE(ClosesProgram("set_filename exit.gif"));
  EXPECT_FALSE(EndsScript("grayscale"));
}

// A file that ends inside a block closes the block with what it has. Since "end" ends a block only
// as the whole line, "end now" becomes a block line.
TEST(ParseScript, FileEndingInsideABlockEndsTheBlock) {
  EXPECT_EQ(Texts(ParseScript("PixScript\nopen_start\na.gif b.gif")),
            (std::vector<std::string>{"2: <open> [a.gif] [b.gif]"}));
  EXPECT_EQ(Texts(ParseScript("PixScript\nbegin\ngrayscale\nflip_v")),
            (std::vector<std::string>{"2: <begin> [grayscale] [flip_v]"}));
  // "end" only ends a block when it is the whole line.
  EXPECT_EQ(Texts(ParseScript("PixScript\nbegin\nend now\nend\ngrayscale")),
            (std::vector<std::string>{"2: <begin> [end now]", "5: grayscale"}));
}

// Exactly kScriptLineLimit characters pass and one more fails. Lines are counted with CRLF endings
// too, and a refused script keeps no items at all.
TEST(ParseScript, LimitsAreRefusedNamingTheLine) {
  const std::string ok(kScriptLineLimit, 'a');
  EXPECT_TRUE(ParseScript("PixScript\n" + ok + "\n").error.empty());

  const ParsedScript longLine =
      ParseScript("PixScript\r\ngrayscale\r\n" + ok + "b\r\nflip_v\r\n");
  EXPECT_EQ(longLine.errorLine, 3);
  EXPECT_EQ(longLine.error, "Line 3 is longer than 199 characters.");
  EXPECT_TRUE(longLine.items.empty());  // nothing of a refused script runs

  // A long line inside a block, and in a file list.
  EXPECT_EQ(ParseScript("PixScript\nbegin\ngrayscale\n" + ok + "x\nend\n").errorLine, 4);
  EXPECT_EQ(ParseScript("PixScript\nopen_start\n" + ok + "x\n").errorLine, 3);

  std::string block = "PixScript\ngrayscale\nbegin\n";
  for (size_t i = 0; i < kScriptBlockLimit; ++i) block += "flip_v\n";
  EXPECT_TRUE(ParseScript(block + "end\n").error.empty());
  const ParsedScript tooMany = ParseScript(block + "flip_h\nend\n");
  EXPECT_EQ(tooMany.errorLine, 3);
  EXPECT_EQ(tooMany.error, "The block that begins on line 3 holds more than 199 lines.");
}

// Some words match when contained in the given word, others only as the whole word. When several
// contained words match, the earliest in the table wins, so "flip_h_rotate_clock" is flip_h.
TEST(ScriptWords, ExactAndContainsMatching) {
  struct Case {
    const char* word;
    ScriptWord id;
  } cases[] = {
      {"rotate_clockwise", ScriptWord::kRotateClock},   // contains
      {"my_flip_vertical", ScriptWord::kFlipV},
      {"jpeg_quality", ScriptWord::kJpegQual},
      {"jpeg_quant", ScriptWord::kJpegQuant},
      {"set_filename_extension", ScriptWord::kSetFilenameExten},
      {"set_filename_directory", ScriptWord::kSetFilenameDirectory},  // exact
      {"set_filename_dir", ScriptWord::kUnknown},
      {"resize_customs", ScriptWord::kUnknown},          // exact words match only whole
      {"crop", ScriptWord::kCrop},
      {"crops", ScriptWord::kUnknown},
      {"jpeg_smooth", ScriptWord::kJpegSmooth},
      {"jpeg_smooth_on", ScriptWord::kJpegSmoothOn},
      {"priority_regular", ScriptWord::kPriorityReg},
      {"save_file_now", ScriptWord::kSaveFile},
      {"stopwatch", ScriptWord::kStop},
      {"exit_now", ScriptWord::kExit},
      {"open_finish", ScriptWord::kOpenFin},
      {"flip_h_rotate_clock", ScriptWord::kFlipH},       // the first in the list wins
      {"grayscale", ScriptWord::kGrayscale},
      {"Grayscale", ScriptWord::kUnknown},               // words arrive lower-cased
      {"", ScriptWord::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchScriptWord(c.word), c.id) << c.word;
  // No word is hidden behind an earlier one.
  for (const ScriptWordSpec& spec : ScriptWords())
    EXPECT_EQ(MatchScriptWord(spec.word), spec.id) << spec.word;
}

// The first word is the command and is skipped. Numbers are read like a scanf format: a sign is
// accepted and reading stops at a non-digit. After a failed read every later read gives 0, and an
// overflow is clamped to 2147483647.
TEST(ScriptArgs, ReadLikeAFormat) {
  ScriptArgs a("move_abs -5 +7 9");
  EXPECT_EQ(a.Int(), -5);
  EXPECT_EQ(a.Int(), 7);
  EXPECT_EQ(a.Int(), 9);
  EXPECT_EQ(a.Int(), 0);  // missing

  ScriptArgs b("crop 12abc 5");
  EXPECT_EQ(b.Int(), 12);
  EXPECT_EQ(b.Int(), 0);  // "abc" is no number, and everything after it fails too
  EXPECT_EQ(b.Int(), 0);

  ScriptArgs c("jpeg_qual 99999999999999");
  EXPECT_EQ(c.Int(), 2147483647);
  ScriptArgs d("quantize");
  EXPECT_EQ(d.Word(), "");
}

// Steps come in word order. A value word takes the following word as its text, _on and _off set
// checks, set_printer keeps the printer's case, and the unknown "bogus" adds nothing. The delay of
// 99 comes out as 30, print_it presses OK, and "top_margin 3" yields no step.
TEST(PrintWords, StepsInOrder) {
  using K = PrintStep::Kind;
  EXPECT_EQ(ParsePrintWords("print image_width 5.5 landscape_on fixed_top bogus set_printer HP "
                            "center delay 99 print_it top_margin 3"),
            (std::vector<PrintStep>{
                {K::kSetText, kPrintWidth, "5.5", false, 0},
                {K::kCheck, kPrintLandscape, "", true, 0},
                {K::kCheck, kPrintFixedTop, "", true, 0},
                {K::kSetPrinter, kPrintPrinterList, "HP", false, 0},
                {K::kPress, kPrintCenter, "", false, 0},
                {K::kDelay, 0, "", false, 30},
                {K::kPress, kPrintOk, "", false, 0},
            }));
  // Without "print_it" the dialog is cancelled; a word without its value is dropped.
  EXPECT_EQ(ParsePrintWords("print landscape_off base_margin"),
            (std::vector<PrintStep>{{K::kCheck, kPrintLandscape, "", false, 0},
                                    {K::kPress, kPrintCancel, "", false, 0}}));
}

// Coordinates are 1-based picture pixels mapped onto the view, and the cuts are left, right, top
// and bottom. In the second case x 2..5 of 100 cuts 1 and 100 - 5 = 95, and y 3..10 of 50 cuts 2
// and 40. At double size x 10..20 cuts 9 and 80.
TEST(ScriptSelection, CropsExactlyTheNamedPixels) {
  struct Case {
    ViewGeometry view;
    int x1, y1, x2, y2;
    CropCuts cuts;  // what the crop command then cuts from a 100 x 50 picture
  } cases[] = {
      // Shown at its own size in a client one pixel wider than even: centring as the display.
      {{100, 50, 201, 51}, 1, 1, 100, 50, {0, 0, 0, 0}},
      {{100, 50, 201, 51}, 2, 3, 5, 10, {1, 95, 2, 40}},
      // Shown twice as large.
      {{200, 100, 200, 100}, 10, 1, 20, 50, {9, 80, 0, 0}},
      // Out of range: kept inside the picture.
      {{100, 50, 100, 50}, -4, 0, 500, 900, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SelectionRect r = ScriptSelection(c.x1, c.y1, c.x2, c.y2, c.view, 100, 50);
    EXPECT_EQ(SelectionCuts(r, c.view, 100, 50), c.cuts) << c.x1 << " " << c.y1;
  }
  // A view with nothing shown gives an empty selection.
  EXPECT_TRUE(ScriptSelection(1, 1, 5, 5, {0, 0, 10, 10}, 100, 50).empty());
}

}  // namespace
}  // namespace pixavue
