// The ".ovx" reader on arbitrary bytes, with the real games of the plug-in
// behind the game types (the file names its own; the seeds of each target
// are maps of one game). Whatever reads must also save again. Nothing may
// crash, hang, leak or touch memory it does not own.
#include <cstddef>
#include <cstdint>

#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "fuzz/FuzzHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COrvexDoc doc;
    CMemFile file(data, size);
    CString error;
    if (ReadOrvexMap(&file, &doc, &error)) {
        CMemFile out;
        WriteOrvexMap(&out, &doc);
    }
    return 0;
}
