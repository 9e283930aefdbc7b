// The score header writes the instrument templates, the text styles and the drum track list one after the other
// without lengths between them: each block must read exactly the bytes it wrote, or every later field shifts.

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/TableTestSupport.h"

namespace corv {
namespace {

TEST(HeaderBlocksTest, BlocksInARowReadBackAndSaveAgainByteForByte) {
    CInstrumentTemplateTable templates;
    templates.AddTemplate();
    templates.SetName(0, "Cl\xC3\xA4rinet in B");
    templates.AddTemplate();
    templates.GetAt(1).percussion = 1;
    CETextStyleMgr styles;
    styles.AddRecognitionStyle(30, false);
    CDrumTrackList drums;
    drums.Clear();
    drums.InsertRange("Bossa", 2, 17);

    const auto write = [](const CInstrumentTemplateTable& t, const CETextStyleMgr& s, const CDrumTrackList& d) {
        CDizWriteStream out;
        t.Write(out);
        s.Write(out);
        d.Write(out);
        out.WriteBE(0x0102, 2);  // the field after the blocks
        return test::BytesOf(out);
    };
    const auto first = write(templates, styles, drums);

    CDizReadStream in(first);
    in.SetVersion(kDizVersion);
    CInstrumentTemplateTable templatesRead;
    CETextStyleMgr stylesRead;
    CDrumTrackList drumsRead;
    ASSERT_TRUE(templatesRead.Read(in));
    ASSERT_TRUE(stylesRead.Read(in));
    ASSERT_TRUE(drumsRead.Read(in));
    EXPECT_EQ(in.ReadBE(2), 0x0102u);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_EQ(write(templatesRead, stylesRead, drumsRead), first);
}

}  // namespace
}  // namespace corv
