#include "base/DrumKeyMaps.h"

#include <algorithm>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

// The built-in layouts, one row per map (1 to 5 visible lines), slot 0 first. Each layout adds keys above and
// below the previous one, so a staff that gains lines keeps its instruments on the same positions.
constexpr std::uint8_t kBuiltInLayouts[kDrumMapCount][kDrumMapSlots] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 46, 44, 45, 69, 49, 51, 53, 74, 54, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 0, 0, 0, 0},
    {0, 0, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 0, 0},
    {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81},
};

constexpr int kMiddleSlot = 12;  // the middle line of a five-line staff, and the line of a one-line staff
constexpr int kFiveLineMap = kDrumMapCount - 1;

std::uint8_t* MapOf(TDrumKeyMaps& maps, int mapIndex) {
    return maps.data() + mapIndex * kDrumMapSlots;
}
const std::uint8_t* MapOf(const TDrumKeyMaps& maps, int mapIndex) {
    return maps.data() + mapIndex * kDrumMapSlots;
}

// Slots of map number (1..5) for the used keys in ascending order, by how many keys there are. The six-key
// row spreads the keys over the two-line staff's lines and spaces from just below the lower line upwards.
struct TArrangement {
    int mapNumber;
    int lineCount;
    std::vector<int> slots;
};

const TArrangement* ArrangementFor(std::size_t keyCount) {
    static const TArrangement kArrangements[] = {
        {1, 1, {12}},
        {2, 2, {10, 14}},
        {3, 3, {10, 12, 14}},
        {3, 3, {10, 11, 12, 14}},
        {3, 3, {10, 11, 12, 13, 14}},
        {2, 2, {9, 10, 11, 12, 13, 14}},
    };
    return keyCount >= 1 && keyCount <= std::size(kArrangements) ? &kArrangements[keyCount - 1] : nullptr;
}

// Seven or more keys: every key the five-line map lacks goes to the slot nearest the middle whose key is not
// in use, trying 12, 12, 13, 11, 14, 10, ... out to 23 and 1 (the outermost slots are never chosen).
void ArrangeOnFiveLineMap(TDrumKeyMaps& maps, const std::vector<int>& keys, const std::bitset<256>& used) {
    std::uint8_t* map = MapOf(maps, kFiveLineMap);
    for (int key : keys) {
        if (std::find(map, map + kDrumMapSlots, key) != map + kDrumMapSlots)
            continue;
        for (int j = 0; j < kMiddleSlot; ++j) {
            const int above = kMiddleSlot + j;
            const int below = kMiddleSlot - j;
            const int slot = !used[map[above]] ? above : !used[map[below]] ? below : -1;
            if (slot >= 0) {
                map[slot] = static_cast<std::uint8_t>(key);
                break;
            }
        }
    }
}

}  // namespace

void InitDrumKeyMaps(TDrumKeyMaps& maps) {
    for (int m = 0; m < kDrumMapCount; ++m) {
        for (int s = 0; s < kDrumMapSlots; ++s)
            maps[m * kDrumMapSlots + s] = kBuiltInLayouts[m][s];
    }
}

int DrumMapIndex(int lineCount) {
    return ((lineCount - 1) % kDrumMapCount + kDrumMapCount) % kDrumMapCount;
}

int DrumKeyAtStep(const TDrumKeyMaps& maps, int lineCount, int step) {
    if (step < kDrumFirstStep || step > kDrumLastStep)
        return 0;
    return MapOf(maps, DrumMapIndex(lineCount))[step - kDrumFirstStep];
}

int StepOfDrumKey(const TDrumKeyMaps& maps, int lineCount, int key) {
    const std::uint8_t* map = MapOf(maps, DrumMapIndex(lineCount));
    for (int s = 0; s < kDrumMapSlots; ++s) {
        if (map[s] == key)
            return kDrumFirstStep + s;
    }
    return -1;
}

bool SetDrumKeyAtStep(TDrumKeyMaps& maps, int lineCount, int step, int key) {
    if (step < kDrumFirstStep || step > kDrumLastStep)
        return false;
    MapOf(maps, DrumMapIndex(lineCount))[step - kDrumFirstStep] = static_cast<std::uint8_t>(key);
    return true;
}

bool MoveDrumKeyToSlot(TDrumKeyMaps& maps, int mapNumber, int slot, int key) {
    if (mapNumber < 1 || mapNumber > kDrumMapCount || slot < 0 || slot >= kDrumMapSlots)
        return false;
    std::uint8_t* map = MapOf(maps, mapNumber - 1);
    for (int s = 0; s < kDrumMapSlots; ++s) {
        if (map[s] == key) {
            map[s] = map[slot];
            break;
        }
    }
    map[slot] = static_cast<std::uint8_t>(key);
    return true;
}

int ArrangeDrumKeys(TDrumKeyMaps& maps, const std::bitset<256>& usedKeys) {
    std::vector<int> keys;
    for (int key = 1; key < 256; ++key) {
        if (usedKeys[key])
            keys.push_back(key);
    }
    if (keys.empty())
        return kDrumMapCount;  // nothing to place: the ordinary five-line staff
    if (const TArrangement* arrangement = ArrangementFor(keys.size())) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            MoveDrumKeyToSlot(maps, arrangement->mapNumber, arrangement->slots[i], keys[i]);
        return arrangement->lineCount;
    }
    std::bitset<256> used = usedKeys;
    used[0] = false;  // an empty slot may always take a key
    ArrangeOnFiveLineMap(maps, keys, used);
    return kDrumMapCount;
}

void WriteDrumKeyMaps(const TDrumKeyMaps& maps, CDizWriteStream& out) {
    for (std::uint8_t key : maps)
        out.WriteBE(key, 1);
}

bool ReadDrumKeyMaps(TDrumKeyMaps& maps, CDizReadStream& in) {
    TDrumKeyMaps read = maps;
    if (in.GetVersion() < kDrumAllMapsVersion)
        in.ReadBytes(MapOf(read, kFiveLineMap), kDrumMapSlots);
    else
        in.ReadBytes(read.data(), static_cast<int>(read.size()));
    if (in.IsDamaged())
        return false;
    maps = read;
    return true;
}

}  // namespace corv
