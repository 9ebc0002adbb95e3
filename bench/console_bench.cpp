// Times the console taking tool output as the compile window gets it, in
// pieces of 255 bytes: one line without a break of 32 KB, 128 KB and 1 MB,
// and as many bytes in lines of 80. Prints the times and the ratio of each
// size to the first; the cost should grow linearly (a ratio near the size
// ratio: 4 and 32). An argument gives the first size in KB instead (the
// others are 4 and 32 times it, the largest kept within the console's
// limit).
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QtGlobal>

#include "editor/app/CConsoleDialog.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Seconds to hand bytes of output to a new console in 255-byte pieces,
// with a break every lineLength bytes (0: none).
double Feed(size_t bytes, size_t lineLength)
{
    CConsoleDialog console;
    console.Create(nullptr);
    console.show();
    std::string text(bytes, 'x');
    for (size_t i = lineLength; lineLength > 0 && i <= bytes; i += lineLength) text[i - 1] = '\n';
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < bytes; at += 255) {
        console.AppendText(text.substr(at, 255).c_str());
        // The window draws as it would between pieces.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double t = Seconds(start);
    if (console.Edit().TextLength() != int(bytes))
        std::printf("  (the console holds %d of %zu)\n", console.Edit().TextLength(), bytes);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const size_t base = argc > 1 ? size_t(std::atol(argv[1])) * 1024 : 32 * 1024;
    const size_t sizes[] = {base, 4 * base, std::min<size_t>(32 * base, CConsoleDialog::kTextLimit)};
    for (size_t lineLength : {size_t(0), size_t(80)}) {
        double first = 0;
        for (size_t bytes : sizes) {
            const double t = Feed(bytes, lineLength);
            if (first == 0) first = t;
            std::printf("%s %8zu bytes: %8.3f s  (x%.1f)\n", lineLength ? "lines of 80       " : "one line, no break",
                        bytes, t, t / first);
        }
    }
    return 0;
}
