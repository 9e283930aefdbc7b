// The text emitter's bytes are the file format: each case builds a small document and compares every byte,
// line breaks (CR LF), tabs, escapes and number forms included.

#include "interchange/musicxml/CXmlTextWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Gives each build function a writer of its own, so nesting depth and open tags left by one case
// cannot reach the next. The text is returned by value because the writer dies with this call.
std::string Emit(const std::function<void(CXmlTextWriter&)>& build) {
    CXmlTextWriter xml;
    build(xml);
    return xml.GetText();
}

// Runs a table of cases, each a build function with the exact bytes it must produce. The checks
// are EXPECT, so one mismatch does not stop the remaining rows.
TEST(CXmlTextWriterTest, WritesEachCaseByteForByte) {
    const struct {
        const char* name;
        std::function<void(CXmlTextWriter&)> build;
        std::string bytes;
    } cases[] = {
        {"one-line element with two attributes",
         [](CXmlTextWriter& x) {
             // The second argument marks an element without content, the third one that attributes
             // follow. With attributes the start tag stays unfinished until CloseStartTag, so
             // WriteAttribute must come between the two calls.
             x.OpenElement("slur", false, true);
             x.WriteAttribute("type", "start");
             x.WriteAttribute("number", 1);
             x.CloseStartTag();
             x.CloseElement();
         },
         "\r\n<slur type=\"start\" number=\"1\"></slur>"},
        {"empty element",
         [](CXmlTextWriter& x) {
             // For an empty element CloseStartTag writes "/>" and the element is finished; no
             // CloseElement follows.
             x.OpenElement("slur", true, true);
             x.WriteAttribute("type", "start");
             x.WriteAttribute("number", 1);
             x.CloseStartTag();
         },
         "\r\n<slur type=\"start\" number=\"1\"/>"},
        {"nested elements indent by tabs, text stays on its line",
         [](CXmlTextWriter& x) {
             x.OpenElement("a", false, false);
             x.OpenElement("b", false, false);
             x.WriteTextElement("c", "x y");
             x.CloseElement();
             // An empty element without attributes is complete after this one call. The
             // CloseElement below therefore ends "a", not "d", and since "a" has child elements
             // its end tag gets a line of its own.
             x.OpenElement("d", true, false);
             x.CloseElement();
         },
         "\r\n<a>\r\n\t<b>\r\n\t\t<c>x y</c>\r\n\t</b>\r\n\t<d/>\r\n</a>"},
        {"the markup characters become entities", [](CXmlTextWriter& x) { x.WriteText("a<b & 'c' \"d\" >"); },
         "a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;"},
        {"a line feed is a character reference, CR and TAB stay",
         [](CXmlTextWriter& x) { x.WriteText("ab\ncd\r\nef\tg"); }, "ab&#10;cd\r&#10;ef\tg"},
        {"control characters other than TAB, LF and CR are left out",
         [](CXmlTextWriter& x) { x.WriteText(std::string("a\x01\x08\x0B\x0C\x1F", 6) + std::string(1, '\0') + "b"); },
         "ab"},
        {"U+00E9 is two bytes", [](CXmlTextWriter& x) { x.WriteText("\xC3\xA9"); }, "\xC3\xA9"},
        {"U+20AC is three bytes", [](CXmlTextWriter& x) { x.WriteText("\xE2\x82\xAC"); }, "\xE2\x82\xAC"},
        {"U+1F3B5 is four bytes", [](CXmlTextWriter& x) { x.WriteText("\xF0\x9F\x8E\xB5"); }, "\xF0\x9F\x8E\xB5"},
        {"invalid UTF-8 becomes U+FFFD, one per bad byte",
         [](CXmlTextWriter& x) {
             // The literal is cut after the escapes because a hex escape swallows every hex digit
             // that follows: "\xFFb" would not be a byte and a letter. Replacements are counted by
             // byte: one for FF, one for the lone C3, three for the encoded surrogate ED A0 80 and
             // two for the overlong C0 AF.
             x.WriteText(
                 "a\xFF"
                 "b\xC3"
                 "c\xED\xA0\x80"
                 "d\xC0\xAF");
         },
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "d\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a cut-off sequence at the end", [](CXmlTextWriter& x) { x.WriteText("a\xE2\x82"); },
         "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"attribute values are escaped like text",
         [](CXmlTextWriter& x) {
             x.OpenElement("w", true, true);
             // The line feed has to be written as a reference here, since an XML parser turns a
             // raw one in an attribute value into a space.
             x.WriteAttribute("font-family", "A&B \"C\"\n");
             x.CloseStartTag();
         },
         "\r\n<w font-family=\"A&amp;B &quot;C&quot;&#10;\"/>"},
        {"a floating-point attribute has four decimals",
         [](CXmlTextWriter& x) {
             x.OpenElement("w", true, true);
             x.WriteAttribute("relative-x", 1.5);
             // Rounding to four decimals leaves zero but keeps the sign, hence "-0.0000".
             x.WriteAttribute("default-y", -0.00001);
             x.CloseStartTag();
         },
         "\r\n<w relative-x=\"1.5000\" default-y=\"-0.0000\"/>"},
        {"a floating-point element has two decimals", [](CXmlTextWriter& x) { x.WriteDoubleElement("mm", 6); },
         "\r\n<mm>6.00</mm>"},
        {"an integer element", [](CXmlTextWriter& x) { x.WriteIntegerElement("tenths", -40); },
         "\r\n<tenths>-40</tenths>"},
        {"a colour: red in the lowest byte",
         [](CXmlTextWriter& x) {
             x.OpenElement("w", true, true);
             // 0x0080FF holds FF in the low byte, 80 in the middle and 00 on top, which is written
             // red first as #FF8000.
             x.WriteColorAttribute("color", 0x0080FF);
             x.CloseStartTag();
         },
         "\r\n<w color=\"#FF8000\"/>"},
        {"declaration and document type",
         [](CXmlTextWriter& x) {
             x.WriteDeclaration(false);
             x.WriteDoctype("score-partwise PUBLIC \"p\" \"s\"");
             // The document type already ends its line and an element starts with its own line
             // break, so a blank line stands between them.
             x.OpenElement("score-partwise", false, false);
             x.CloseElement();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<!DOCTYPE score-partwise PUBLIC \"p\" "
         "\"s\">\r\n\r\n<score-partwise></score-partwise>"},
        {"standalone yes", [](CXmlTextWriter& x) { x.WriteDeclaration(true); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"},
        {"separator comment follows the end tag directly",
         [](CXmlTextWriter& x) {
             x.WriteEmptyPair("a");
             // The comment brings its own line break at the end, and the next element adds
             // another, which gives the blank line before "b".
             x.WriteSeparatorComment();
             x.WriteEmptyPair("b");
         },
         "\r\n<a></a><!--\r\n" + std::string(59, '=') + "\r\n-->\r\n\r\n<b></b>"},
    };
    for (const auto& c : cases) {
        // Names the failing row, as all of them share one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Emit(c.build), c.bytes);
    }
}

// Mixes many short writes with one long one and compares the whole text, so a byte lost or doubled
// at a block boundary shows up. The 3000 elements make 37890 bytes, and the long run brings the
// total to 62890.
TEST(CXmlTextWriterTest, GrowsPastTheFirstBlockWithoutLosingBytes) {
    CXmlTextWriter xml;
    EXPECT_EQ(xml.GetCapacity(), CXmlTextWriter::kGrowthStep);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        xml.WriteIntegerElement("n", i);
        expected += "\r\n<n>" + std::to_string(i) + "</n>";
    }
    const std::string big(25000, 'x');
    xml.WriteText(big);
    expected += big;
    EXPECT_EQ(xml.GetText(), expected);
    // Guards the test itself: if the growth step were raised so far that this text fitted into two
    // blocks, the check would fail instead of quietly testing less.
    EXPECT_GT(xml.GetText().size(), 2 * CXmlTextWriter::kGrowthStep);
    EXPECT_GE(xml.GetCapacity(), xml.GetText().size());
}

TEST(CXmlTextWriterTest, SaveReplacesTheFileOnlyWhenTheWriteSucceeds) {
    test::CTempFolder folder;
    const fs::path path = folder / "song.xml";
    CXmlTextWriter xml;
    xml.WriteTextElement("a", "b");
    ASSERT_TRUE(xml.Save(path.string()));
    // Binary mode keeps CR LF from being translated before the comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "\r\n<a>b</a>");

    // A folder that does not exist, and a target that is a folder: false, and nothing else is touched.
    EXPECT_FALSE(xml.Save((folder / "missing" / "x.xml").string()));
    fs::create_directory(folder / "dir.xml");
    EXPECT_FALSE(xml.Save((folder / "dir.xml").string()));
    EXPECT_TRUE(fs::is_directory(folder / "dir.xml"));
    // A read-only earlier file stays as it was.
    fs::permissions(path, fs::perms::owner_read);
    CXmlTextWriter other;
    other.WriteTextElement("c", "d");
    // Root is not held back by permission bits, so the refusal can only be expected for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(other.Save(path.string()));
        std::ifstream again(path, std::ios::binary);
        std::stringstream kept;
        kept << again.rdbuf();
        EXPECT_EQ(kept.str(), "\r\n<a>b</a>");
    }
    // Only the file itself is left in the folder: no temporary file stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
        ++entries;
    // The two entries are song.xml and dir.xml; the failed save into "missing" must not have
    // created that folder.
    EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace corv
