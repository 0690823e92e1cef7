/*
 * Runs a suite without widgets; the environment is applied first because setlocale and Qt read it.
 */
#include "BoundedConsole.h"
#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    ApplyTestEnvironment(argc, argv);
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallBoundedConsole();
    return RUN_ALL_TESTS();
}
