/*
 * Writes a zip file with minizip one entry at a time. It stops adding entries at the first one
 * that cannot be opened, but still closes the archive once it has been opened. The result is true
 * only when every open, write and close returned ZIP_OK.
 */
#include "plugin/tests/Pk3Fixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace fixtures {

bool WritePk3(const std::string& path, const std::vector<Pk3Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Pk3Entry& e : entries) {
        zip_fileinfo info{};
        // A claimed size switches the entry to raw mode with method 0, so the bytes are stored as
        // given and the header takes its size from claimedSize instead of from the data.
        const bool raw = e.claimedSize > 0;
        if (zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 raw ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0) != ZIP_OK) {
            ok = false;
            break;
        }
        ok = zipWriteInFileInZip(zip, e.data.data(), unsigned(e.data.size())) == ZIP_OK && ok;
        if (raw) {
            // The CRC is taken over the real bytes, so only the recorded size disagrees with the
            // content.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()));
            ok = zipCloseFileInZipRaw(zip, e.claimedSize, crc) == ZIP_OK && ok;
        } else {
            ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace fixtures
