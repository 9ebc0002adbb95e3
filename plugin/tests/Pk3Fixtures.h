#pragma once
// pk3 (zip) archives made in the test with minizip, for the Quake 3 tests
// and the pk3 benchmark.
#include <string>
#include <vector>

namespace fixtures {

struct Pk3Entry {
    std::string name;
    std::string data;
    // Above zero: stored raw and closed claiming this uncompressed size.
    unsigned long claimedSize = 0;
};

// Writes the archive to path; false when minizip cannot.
bool WritePk3(const std::string& path, const std::vector<Pk3Entry>& entries);

}  // namespace fixtures
