#pragma once
// The shape of the text recogniser's classifier tree: 133 nodes, each a linear two-class model. An inner node
// sends a glyph to one of two children; a leaf accepts its character label or answers the reject mark. The
// trained values of every node and the class envelopes live in the model tables (OcrModelTables.h); this
// file fixes only which node is which.

#include <cstddef>

namespace corv {

struct TSvmNodeShape {
    const char* name;        // the node's name; children are named the same way
    const char* leftChild;   // null in a leaf
    const char* rightChild;  // null in a leaf
    bool positiveGoesLeft;   // inner nodes: a decision value above 0 selects the left child
    const char* label;       // leaves: the label the leaf returns ("1", "_A", "sd", "gs", ...)
};

constexpr int kSvmNodeCount = 133;
constexpr int kSvmInnerNodeCount = 66;
constexpr int kClassCount = 66;  // classes with an envelope; the sharp s has none

// The nodes, inner nodes first; the model tables hold one record per node in this order.
extern const TSvmNodeShape kSvmTreeShape[kSvmNodeCount];
// The root's name.
constexpr const char* kSvmRootName = "66";

// Index of a node in kSvmTreeShape by name; -1 when there is no such node.
int FindSvmNode(const char* name);
// Envelope row of a leaf label: the digits 1-9 (0-8), a-z (9-34), "_A".."_Y" (35-51), the punctuation codes
// "sa".."st" (52-65); -1 for the sharp s ("gs") and anything else.
int ClassIndexOfLabel(const char* label);

}  // namespace corv
