/*
 * Builds the set of trained tables once, on first use, and computes a checksum over weights and
 * envelopes. TrainedModelTables hands out one shared object that points into the constant arrays
 * instead of copying them, while ComputeTablesChecksum reads whichever arrays its caller passes
 * in.
 */
#include "ocr/OcrModelTables.h"

#include <bit>
#include <cstring>

namespace corv {

namespace {

void HashBytes(std::uint64_t& hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
}

// The models point at this object's own coef, and tables at its models, so a copy would still
// refer to the original.
struct TTrainedTables {
    TSvmModel models[kSvmNodeCount];
    double coef[1] = {1.0};
    TOcrModelTables tables;

    TTrainedTables() {
        for (int i = 0; i < kSvmNodeCount; ++i) {
            TSvmModel& model = models[i];
            model.l = 1;
            model.label[0] = 1;
            model.label[1] = -1;
            model.nSV[0] = 1;
            model.nSV[1] = 0;
            model.sv = kTrainedNodeWeights[i];
            model.coef = coef;
            // The column after the last weight holds the node's rho.
            model.rho = kTrainedNodeWeights[i][kFeatureCount];
        }
        tables.models = models;
        tables.envelope = &kTrainedEnvelope[0][0];
        tables.range = kFeatureRange.data();
    }
};

}  // namespace

const TOcrModelTables& TrainedModelTables() {
    static const TTrainedTables trained;
    return trained.tables;
}

std::uint64_t ComputeTablesChecksum(const double (*weights)[kFeatureCount + 1], const int (*envelope)[kFeatureCount]) {
    static_assert(std::endian::native == std::endian::little, "the checksum reads little-endian bytes");
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < kSvmNodeCount; ++i)
        HashBytes(hash, weights[i], sizeof(weights[i]));
    for (int i = 0; i < 2 * kClassCount; ++i)
        HashBytes(hash, envelope[i], sizeof(envelope[i]));
    return hash;
}

}  // namespace corv
