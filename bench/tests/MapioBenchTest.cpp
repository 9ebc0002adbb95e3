// The map bench's edits: "--move X Y Z" in doubles and "--rotate DEG" with
// "--about X Y Z", any number of times, applied in the order given to the
// map it writes, and the centre of each turn said.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Folder {
    Folder()
    {
        char name[] = "/tmp/mapio_bench_test_XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Folder()
    {
        for (const char* f : {"/in.map", "/out.map", "/said.txt"})
            std::remove((path + f).c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

// Runs the bench with args; its standard output goes to said.
int RunBench(const std::vector<std::string>& args, const std::string& said)
{
    std::vector<char*> argv;
    std::string bench = MAPIO_BENCH;
    argv.push_back(bench.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, bench.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For each axis, the coordinates of the face lines that lie across it.
std::vector<std::set<std::string>> PlanesByAxis(const std::string& text)
{
    std::vector<std::set<std::string>> out(3);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("( ", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string p[3][3], open, close;
        for (auto& point : p)
            words >> open >> point[0] >> point[1] >> point[2] >> close;
        for (int a = 0; a < 3; ++a)
            if (p[0][a] == p[1][a] && p[1][a] == p[2][a])
                out[size_t(a)].insert(p[0][a]);
    }
    return out;
}

// A box from 0 to (64, 32, 16), its faces facing out.
std::string OneBrush()
{
    const int lo[3] = {0, 0, 0}, hi[3] = {64, 32, 16};
    std::ostringstream out;
    out << "{\n\"classname\" \"worldspawn\"\n{\n";
    for (int axis = 0; axis < 3; ++axis)
        for (int high = 0; high < 2; ++high) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            int base[3] = {lo[0], lo[1], lo[2]};
            base[axis] = high ? hi[axis] : lo[axis];
            int a[3] = {base[0], base[1], base[2]}, c[3] = {base[0], base[1], base[2]};
            (high ? a : c)[u] += 64;
            (high ? c : a)[v] += 64;
            out << "( " << a[0] << ' ' << a[1] << ' ' << a[2] << " ) ( " << base[0] << ' ' << base[1] << ' '
                << base[2] << " ) ( " << c[0] << ' ' << c[1] << ' ' << c[2] << " ) GROUND1_6 0 0 0 1 1\n";
        }
    out << "}\n}\n";
    return out.str();
}
}  // namespace

TEST(MapioBench, AppliesItsEditsInTheOrderGivenAndSaysTheCentre)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string in = folder.path + "/in.map", out = folder.path + "/out.map", said = folder.path + "/said.txt";
    std::ofstream(in, std::ios::binary) << OneBrush();
    struct Case {
        std::vector<std::string> edits;
        std::vector<std::set<std::string>> planes;
        const char* centre;
    } cases[] = {
        // Moved, turned a quarter about the world's origin, moved again.
        {{"--move", "0.5", "0.25", "-0.125", "--rotate", "90", "--about", "0", "0", "0", "--move", "0.1", "0", "0"},
         {{"-32.15", "-0.15"}, {"0.5", "64.5"}, {"-0.125", "15.875"}},
         "turned by 90 degrees about +z around 0 0 0"},
        // The same edits the other way round land elsewhere.
        {{"--move", "0.1", "0", "0", "--rotate", "90", "--about", "0", "0", "0", "--move", "0.5", "0.25", "-0.125"},
         {{"-31.5", "0.5"}, {"0.35", "64.35"}, {"-0.125", "15.875"}},
         "turned by 90 degrees about +z around 0 0 0"},
        // A third as a double; a turn about the map's own exact centre.
        {{"--move", "0.3333333333333333", "0", "0", "--rotate", "-90"},
         {{"16.33333333333333", "48.33333333333333"}, {"-16", "48"}, {"0", "16"}},
         "turned by -90 degrees about +z around 32.33333333333333 16 8"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {in, "Quake", out};
        args.insert(args.end(), c.edits.begin(), c.edits.end());
        ASSERT_EQ(RunBench(args, said), 0) << ReadAll(said);
        const auto planes = PlanesByAxis(ReadAll(out));
        EXPECT_EQ(planes, c.planes) << ReadAll(out);
        EXPECT_NE(ReadAll(said).find(c.centre), std::string::npos) << ReadAll(said);
    }
    // An edit without its numbers is refused.
    EXPECT_EQ(RunBench({in, "Quake", out, "--move", "1", "2"}, said), 2);
    EXPECT_EQ(RunBench({in, "Quake", out, "--rotate", "90", "--about", "1"}, said), 2);
}

namespace {
std::vector<double> NumbersOf(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        double v = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec == std::errc() && r.ptr == w.data() + w.size())
            out.push_back(v);
    }
    return out;
}
}  // namespace

// Turns about the exact centre, one after another, go about the centre of
// the first: it turned with the map, where the centre of the bounds of a
// wedge turned by 15 degrees lies elsewhere. 24 of them give the map back.
TEST(MapioBench, TurnsOneAfterAnotherGoAboutTheCentreThatTurnedWithTheMap)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string in = folder.path + "/in.map", out = folder.path + "/out.map", said = folder.path + "/said.txt";
    std::ofstream(in, std::ios::binary) << "{\n\"classname\" \"worldspawn\"\n{\n"
                                           "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) GROUND1_6 0 0 0 1 1\n"
                                           "( 64 0 16 ) ( 0 0 16 ) ( 0 64 16 ) GROUND1_6 0 0 0 1 1\n"
                                           "( 0 0 16 ) ( 0 0 0 ) ( 0 64 0 ) GROUND1_6 0 0 0 1 1\n"
                                           "( 64 0 0 ) ( 0 0 0 ) ( 0 0 16 ) GROUND1_6 0 0 0 1 1\n"
                                           "( 0 64 0 ) ( 64 0 0 ) ( 64 0 16 ) GROUND1_6 0 0 0 1 1\n"
                                           "}\n}\n";
    ASSERT_EQ(RunBench({in, "Quake", out}, said), 0) << ReadAll(said);
    const std::vector<double> before = NumbersOf(ReadAll(out));
    std::vector<std::string> args = {in, "Quake", out};
    for (int i = 0; i < 24; ++i)
        args.insert(args.end(), {"--rotate", "15"});
    ASSERT_EQ(RunBench(args, said), 0) << ReadAll(said);
    const std::vector<double> after = NumbersOf(ReadAll(out));
    ASSERT_EQ(before.size(), after.size()) << ReadAll(out);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(before[i], after[i], 1e-9) << ReadAll(out);
    std::istringstream lines(ReadAll(said));
    std::set<std::string> centres;
    for (std::string line; std::getline(lines, line);)
        if (line.find("turned by 15 degrees") != std::string::npos)
            centres.insert(line.substr(line.find("around")));
    EXPECT_EQ(centres.size(), 1u) << ReadAll(said);
}
