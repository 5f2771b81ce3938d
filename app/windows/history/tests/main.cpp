// The lists are Qt models; the texts are checked in American English.
#include <QCoreApplication>

#include <unicode/locid.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
