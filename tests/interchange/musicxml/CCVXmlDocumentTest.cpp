// The element tree: what it keeps of a file (order, text as the parser delivered it) and what it refuses,
// hostile files among them, with a message and without reading anything outside the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "interchange/musicxml/CCVXmlDocument.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// Hands the text over as bytes with an explicit length, so an empty string arrives as a file of
// zero bytes and no terminator is needed.
bool Parse(CCVXmlDocument& document, const std::string& text) {
    return ParseXmlFile(document, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(CCVXmlDocumentTest, KeepsOrderAndTextAsDelivered) {
    CCVXmlDocument document;
    ASSERT_TRUE(Parse(document, "<a x=\"1\" y=\"2\"><b/>text<c/></a>"));
    const CCVXmlElement* a = document.GetRoot();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "a");
    ASSERT_NE(a->GetFirstAttribute(), nullptr);
    EXPECT_EQ(a->GetFirstAttribute()->GetName(), "x");
    EXPECT_EQ(a->GetFirstAttribute()->GetNextAttribute()->GetName(), "y");
    // Only elements count as children. The text between them belongs to the parent and is read
    // with GetText.
    EXPECT_EQ(a->GetChildCount(), 2);
    EXPECT_EQ(a->GetText(), "text");
    const CCVXmlElement* b = a->GetFirstChild();
    const CCVXmlElement* c = b->GetNextSibling();
    EXPECT_EQ(b->GetName(), "b");
    EXPECT_EQ(c->GetName(), "c");
    EXPECT_EQ(b->GetPreviousSibling(), nullptr);
    EXPECT_EQ(c->GetPreviousSibling(), b);
    EXPECT_EQ(c->GetParent(), a);
    // The preset value shows that a missing attribute leaves the output argument alone, so a
    // caller may put a default there and rely on the return value.
    std::string value = "untouched";
    EXPECT_FALSE(b->GetAttribute("x", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(a->GetAttribute("y", value));
    EXPECT_EQ(value, "2");

    // Exactly one level of escaping is removed: an ampersand escaped twice in the file comes out
    // escaped once. A character reference to a carriage return, which XML itself would keep,
    // arrives as a line feed.
    const struct {
        const char* name;
        const char* xml;
        const char* text;       // of the root's first child, or the root when it has none
        const char* attribute;  // value of the root's attribute "v"
    } cases[] = {
        {"no trimming", "<a v=''><step> C </step></a>", " C ", ""},
        {"an escaped ampersand stays one un-escape deep", "<a v='&amp;amp;'><t>&amp;amp;</t></a>", "&amp;", "&amp;"},
        {"an escaped less-than stays as written", "<a v=''><t>&amp;lt;</t></a>", "&lt;", ""},
        {"a carriage return becomes a line feed", "<a v=''><t>x&#xd;y</t></a>", "x\ny", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CCVXmlDocument tree;
        ASSERT_TRUE(Parse(tree, row.xml));
        const CCVXmlElement* root = tree.GetRoot();
        const CCVXmlElement* first = root->GetFirstChild();
        if (first->GetName() != "b") {
            EXPECT_EQ(first->GetText(), row.text);
        }
        std::string v;
        EXPECT_TRUE(root->GetAttribute("v", v));
        EXPECT_EQ(v, row.attribute);
    }
    CCVXmlDocument spaced;
    // White space between children is kept and joined: the space before the child and the line
    // feed after it make up the parent's text.
    ASSERT_TRUE(Parse(spaced, "<a> <b/>\n</a>"));
    EXPECT_EQ(spaced.GetRoot()->GetText(), " \n");
}

TEST(CCVXmlDocumentTest, RefusesDamagedAndHostileFilesWithAMessage) {
    test::CTempFolder folder;
    const std::string secret = (folder / "secret.txt").string();
    // The file really exists with known content, so an external entity that was followed would
    // bring these words into the tree, where the loop below looks for them. The temporary stream
    // closes at the end of the statement, which puts the text on disk before any parsing.
    std::ofstream(secret) << "never read";
    // Each entity refers ten times to the one before it. lol2 stands for 10 copies of three
    // letters and lol9 for 100 million, about 300 MB from a text of under two kilobytes, so full
    // expansion has to be refused.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 3; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&lol" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    laughs += "]><lolz>&lol9;</lolz>";
    // Each start tag opens one level more, so a parser that recursed for every level without a
    // limit would need 100 000 levels of stack.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"empty file", ""},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"duplicate attribute", "<a x='1' x='2'/>"},
        {"unclosed element", "<a><b></a>"},
        {"billion laughs", laughs},
        {"external entity naming a local file",
         "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret + "\">]><a>&s;</a>"},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><a/>"},
        {"100 000 nested elements", nested},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps the error and the tree of one refusal from passing
        // for those of the next.
        CCVXmlDocument document;
        EXPECT_FALSE(Parse(document, c.xml));
        // A refusal has two parts, the false result and a message. The root may still be there
        // afterwards, which is why the loop below accepts both a null root and a partly built
        // tree.
        EXPECT_FALSE(document.GetError().empty());
        // Whatever was built before the refusal holds no byte of the local file.
        for (const CCVXmlElement* e = document.GetRoot(); e; e = e->GetFirstChild())
            EXPECT_EQ(e->GetText().find("never read"), std::string::npos);
    }
}

TEST(CCVXmlDocumentTest, RefusesAFilePastTheSizeCapBeforeReadingItAll) {
    test::CTempFolder folder;
    const std::string path = (folder / "huge.xml").string();
    // Only these three bytes are written; resize_file then extends the closed file with zeros to
    // one byte past the cap, the smallest size that must be refused.
    std::ofstream(path, std::ios::binary) << "<a>";
    // Sparse: the file takes no room on the disk.
    std::filesystem::resize_file(path, CCVXmlDocument::kMaxFileBytes + 1);
    CCVXmlDocument document;
    EXPECT_FALSE(ParseXmlFile(document, path));
    // The wording matters here: zeros after a start tag are not valid XML either, so a false
    // result alone would not show that the size check was the one that refused.
    EXPECT_NE(document.GetError().find("larger than"), std::string::npos) << document.GetError();
    // A file that cannot be opened is reported in the same way as a bad one, with false and a
    // message.
    CCVXmlDocument missing;
    EXPECT_FALSE(ParseXmlFile(missing, (folder / "none.xml").string()));
    EXPECT_FALSE(missing.GetError().empty());
}

}  // namespace
}  // namespace corv
