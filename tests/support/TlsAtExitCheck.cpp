// Exits while threads hold thread-local blocks of a loaded module, as every
// window test does with the GL driver's and Qt's threads. Under the sanitizer
// pass the leak check then scans those blocks; it must finish and find
// nothing, whatever page offset the blocks landed at.
#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s module.so\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "TouchTlsBlock"));
    if (!touch) {
        std::fprintf(stderr, "no TouchTlsBlock in %s\n", argv[1]);
        return 2;
    }
    constexpr int kThreads = 16;
    std::mutex m;
    std::condition_variable cv;
    int touched = 0;
    for (int i = 0; i < kThreads; ++i)
        std::thread([&] {
            touch();
            {
                std::lock_guard lock(m);
                ++touched;
            }
            cv.notify_one();
            for (;;)
                pause();
        }).detach();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return touched == kThreads; });
    return 0;
}
