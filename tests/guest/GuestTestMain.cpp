// Entry of the guest tests: unlike the other test programs these open real hidraw nodes (those
// of the virtual devices the kernel presents in the guest), so no guard forbids it.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::unsetenv("QUIVRA_NO_REAL_HID");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
