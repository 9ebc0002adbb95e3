/*
 * Tests CMemFile and CDiskFile. It checks that a read of too few bytes is reported, that data
 * written to disk reads back, that a write to a read-only file leaves the file failed through
 * Close, that opening a missing file fails, and that a full device makes the write or the close
 * fail.
 */
#include "foundation/CFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(CMemFile, ShortReadIsDetected)
{
    CMemFile f;
    ASSERT_TRUE(f.Write("abcd", 4));
    f.Seek(0);
    char buf[8] = {};
    EXPECT_TRUE(f.ReadExact(buf, 3));
    EXPECT_FALSE(f.HadShortRead());
    // Only 1 of the 4 bytes is left, so reading 3 fails and sets the short-read flag; no bytes
    // remain afterwards.
    EXPECT_FALSE(f.ReadExact(buf, 3));
    EXPECT_TRUE(f.HadShortRead());
    EXPECT_EQ(f.Remaining(), 0u);
}

TEST(CDiskFile, WriteReadBackAndFailures)
{
    // mkdtemp replaces the XXXXXX with a unique name and creates the directory.
    char dir[] = "/tmp/orvex-cfile-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/f.bin";

    CDiskFile out;
    ASSERT_TRUE(out.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate));
    EXPECT_TRUE(out.Write("hello", 5));
    EXPECT_TRUE(out.Close());

    CDiskFile in;
    ASSERT_TRUE(in.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(in.GetLength(), 5u);
    char buf[6] = {};
    EXPECT_TRUE(in.ReadExact(buf, 5));
    EXPECT_STREQ(buf, "hello");
    // Writing to a file opened for reading fails and stays failed.
    EXPECT_FALSE(in.Write("x", 1));
    EXPECT_TRUE(in.HasFailed());
    EXPECT_FALSE(in.Close());

    CDiskFile missing;
    EXPECT_FALSE(missing.Open((std::string(dir) + "/none").c_str(), CFile::modeRead));

    // A full device: the write or the close reports it.
    CDiskFile full;
    // Runs only where /dev/full can be opened; elsewhere this case is skipped without failing.
    if (full.Open("/dev/full", CFile::modeWrite)) {
        std::string block(1 << 16, 'x');
        bool ok = full.Write(block.data(), unsigned(block.size()));
        ok = full.Close() && ok;
        EXPECT_FALSE(ok);
    }
    // Not reached if an ASSERT above stopped the test.
    unlink(path.c_str());
    rmdir(dir);
}
