// A program that loses 4 kB in a handler the event loop runs, as a fault of
// the program's own would: the leak checker must report it under the
// project's suppressions, which are meant to hide only Qt's own allocations.

#include <QApplication>
#include <QTimer>

#include <cstring>

namespace {

constexpr int PlantedBytes = 4096;

// The only pointer to the block, dropped once it is written: nothing holds the block after that.
char *volatile planted = nullptr;

}  // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] {
        planted = new char[PlantedBytes];
        std::memset(planted, 1, PlantedBytes);
        planted = nullptr;
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
