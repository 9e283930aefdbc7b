/*
 * Holds the classifier tree as a flat table whose rows refer to their children by name, and turns
 * names and labels into indices. A path through the tree leads from the root's row to the row of
 * the chosen child, which FindSvmNode locates, until a row has null children; that row's label is
 * what ClassIndexOfLabel understands. Node and class indices are separate numberings: the leaf
 * "_A" is node 75 but class 35.
 */
#include "ocr/SvmTreeShape.h"

#include <cstring>

namespace corv {

// Moving a row would pair its node with another node's trained record. An index cannot be worked
// out from the name: "40" is not used, so "41" sits at index 39, the root "66" at 64 and the first
// leaf, "1", at 66. A child may stand later than its parent, as "67" does after "34". The flag is
// read row by row: at the root it is false, so a decision value of 0.5 leads right to "65"; there
// it is true, and 0.5 leads left to "63".
const TSvmNodeShape kSvmTreeShape[kSvmNodeCount] = {
    {"01", "1", "_I", true, nullptr},     {"02", "_H", "n", false, nullptr},    {"03", "01", "l", true, nullptr},
    {"04", "17", "h", true, nullptr},     {"05", "03", "i", true, nullptr},     {"06", "02", "u", true, nullptr},
    {"07", "05", "j", true, nullptr},     {"08", "07", "t", true, nullptr},     {"09", "_B", "_R", true, nullptr},
    {"10", "08", "se", true, nullptr},    {"11", "sh", "sn", true, nullptr},    {"12", "10", "_J", true, nullptr},
    {"13", "_M", "w", false, nullptr},    {"14", "12", "ss", true, nullptr},    {"15", "_F", "p", false, nullptr},
    {"16", "14", "sr", true, nullptr},    {"17", "b", "sf", true, nullptr},     {"18", "06", "09", true, nullptr},
    {"19", "15", "r", true, nullptr},     {"20", "13", "18", false, nullptr},   {"21", "19", "_E", true, nullptr},
    {"22", "16", "sj", true, nullptr},    {"23", "20", "_D", true, nullptr},    {"24", "22", "sl", true, nullptr},
    {"25", "2", "z", true, nullptr},      {"26", "_Y", "v", false, nullptr},    {"27", "23", "6", false, nullptr},
    {"28", "7", "_T", true, nullptr},     {"29", "21", "27", false, nullptr},   {"30", "28", "29", false, nullptr},
    {"31", "11", "24", false, nullptr},   {"32", "f", "y", true, nullptr},      {"33", "04", "30", false, nullptr},
    {"34", "32", "67", false, nullptr},   {"35", "8", "s", true, nullptr},      {"36", "_G", "_Q", true, nullptr},
    {"37", "34", "k", true, nullptr},     {"38", "35", "5", false, nullptr},    {"39", "d", "q", true, nullptr},
    {"41", "31", "37", true, nullptr},    {"42", "38", "41", false, nullptr},   {"43", "42", "g", true, nullptr},
    {"44", "36", "o", false, nullptr},    {"45", "43", "c", true, nullptr},     {"46", "44", "45", false, nullptr},
    {"47", "46", "m", true, nullptr},     {"48", "47", "9", true, nullptr},     {"49", "_K", "x", false, nullptr},
    {"50", "48", "a", true, nullptr},     {"51", "50", "e", true, nullptr},     {"52", "51", "sa", true, nullptr},
    {"53", "26", "52", false, nullptr},   {"54", "53", "_N", true, nullptr},    {"55", "3", "54", false, nullptr},
    {"56", "49", "55", false, nullptr},   {"57", "56", "si", true, nullptr},    {"58", "39", "_A", true, nullptr},
    {"59", "57", "58", true, nullptr},    {"60", "59", "sq", true, nullptr},    {"61", "25", "60", false, nullptr},
    {"62", "61", "_L", true, nullptr},    {"63", "4", "62", false, nullptr},    {"64", "sm", "st", true, nullptr},
    {"65", "63", "sd", true, nullptr},    {"66", "64", "65", false, nullptr},   {"67", "33", "gs", true, nullptr},
    {"1", nullptr, nullptr, true, "1"},   {"2", nullptr, nullptr, true, "2"},   {"3", nullptr, nullptr, true, "3"},
    {"4", nullptr, nullptr, true, "4"},   {"5", nullptr, nullptr, true, "5"},   {"6", nullptr, nullptr, true, "6"},
    {"7", nullptr, nullptr, true, "7"},   {"8", nullptr, nullptr, true, "8"},   {"9", nullptr, nullptr, true, "9"},
    {"_A", nullptr, nullptr, true, "_A"}, {"_B", nullptr, nullptr, true, "_B"}, {"_D", nullptr, nullptr, true, "_D"},
    {"_E", nullptr, nullptr, true, "_E"}, {"_F", nullptr, nullptr, true, "_F"}, {"_G", nullptr, nullptr, true, "_G"},
    {"_H", nullptr, nullptr, true, "_H"}, {"_I", nullptr, nullptr, true, "_I"}, {"_J", nullptr, nullptr, true, "_J"},
    {"_K", nullptr, nullptr, true, "_K"}, {"_L", nullptr, nullptr, true, "_L"}, {"_M", nullptr, nullptr, true, "_M"},
    {"_N", nullptr, nullptr, true, "_N"}, {"_Q", nullptr, nullptr, true, "_Q"}, {"_R", nullptr, nullptr, true, "_R"},
    {"_T", nullptr, nullptr, true, "_T"}, {"_Y", nullptr, nullptr, true, "_Y"}, {"a", nullptr, nullptr, true, "a"},
    {"b", nullptr, nullptr, true, "b"},   {"c", nullptr, nullptr, true, "c"},   {"d", nullptr, nullptr, true, "d"},
    {"e", nullptr, nullptr, true, "e"},   {"f", nullptr, nullptr, true, "f"},   {"g", nullptr, nullptr, true, "g"},
    {"gs", nullptr, nullptr, true, "gs"}, {"h", nullptr, nullptr, true, "h"},   {"i", nullptr, nullptr, true, "i"},
    {"j", nullptr, nullptr, true, "j"},   {"k", nullptr, nullptr, true, "k"},   {"l", nullptr, nullptr, true, "l"},
    {"m", nullptr, nullptr, true, "m"},   {"n", nullptr, nullptr, true, "n"},   {"o", nullptr, nullptr, true, "o"},
    {"p", nullptr, nullptr, true, "p"},   {"q", nullptr, nullptr, true, "q"},   {"r", nullptr, nullptr, true, "r"},
    {"s", nullptr, nullptr, true, "s"},   {"sa", nullptr, nullptr, true, "sa"}, {"sd", nullptr, nullptr, true, "sd"},
    {"se", nullptr, nullptr, true, "se"}, {"sf", nullptr, nullptr, true, "sf"}, {"sh", nullptr, nullptr, true, "sh"},
    {"si", nullptr, nullptr, true, "si"}, {"sj", nullptr, nullptr, true, "sj"}, {"sl", nullptr, nullptr, true, "sl"},
    {"sm", nullptr, nullptr, true, "sm"}, {"sn", nullptr, nullptr, true, "sn"}, {"sq", nullptr, nullptr, true, "sq"},
    {"sr", nullptr, nullptr, true, "sr"}, {"ss", nullptr, nullptr, true, "ss"}, {"st", nullptr, nullptr, true, "st"},
    {"t", nullptr, nullptr, true, "t"},   {"u", nullptr, nullptr, true, "u"},   {"v", nullptr, nullptr, true, "v"},
    {"w", nullptr, nullptr, true, "w"},   {"x", nullptr, nullptr, true, "x"},   {"y", nullptr, nullptr, true, "y"},
    {"z", nullptr, nullptr, true, "z"},
};

// Scans from the first row and compares whole names, so the leaf "1" is not mistaken for the inner
// node "01". The name must not be null, because strcmp reads through it; a leaf's child pointers
// therefore cannot be passed in.
int FindSvmNode(const char* name) {
    for (int i = 0; i < kSvmNodeCount; ++i)
        if (std::strcmp(kSvmTreeShape[i].name, name) == 0)
            return i;
    return -1;
}

// The four ranges join without gaps: 9 digits, 26 letters, 17 capitals and 14 punctuation codes
// make up the 66 of kClassCount. The length keeps similar labels apart: "s" is a letter with index
// 9 + 18 = 27, while "sa" is a punctuation code with index 52.
int ClassIndexOfLabel(const char* label) {
    // A character's place in these two strings is its offset within its range, so inserting or
    // reordering characters would shift the indices that follow and detach classes from their
    // envelope rows.
    static constexpr const char* kCapitals = "ABDEFGHIJKLMNQRTY";
    static constexpr const char* kPunctuation = "adefhijlmnqrst";
    const std::size_t length = std::strlen(label);
    // "7" gives 6; "0" is no class and ends at -1.
    if (length == 1 && label[0] >= '1' && label[0] <= '9')
        return label[0] - '1';
    if (length == 1 && label[0] >= 'a' && label[0] <= 'z')
        return 9 + (label[0] - 'a');
    if (length == 2 && label[0] == '_') {
        // D is the third character of the string, so "_D" gives 35 + 2 = 37; C does not occur in
        // it, so "_C" gives -1.
        const char* p = std::strchr(kCapitals, label[1]);
        return p != nullptr && label[1] != 0 ? 35 + static_cast<int>(p - kCapitals) : -1;
    }
    if (length == 2 && label[0] == 's') {
        const char* p = std::strchr(kPunctuation, label[1]);
        return p != nullptr && label[1] != 0 ? 52 + static_cast<int>(p - kPunctuation) : -1;
    }
    // "gs" arrives here because it starts with neither an underscore nor an s; so do the empty
    // label and labels of three or more characters.
    return -1;
}

}  // namespace corv
