#pragma once

namespace tavro {

class SeedWriter;

// Rows every installation needs, demo or not: system options at their documented defaults,
// numbering kinds, the document-kind map, drop-down dictionaries and grid captions.
class BaseData {
public:
    static void install(const SeedWriter &writer);
};

} // namespace tavro
