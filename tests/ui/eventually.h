// SPDX-License-Identifier: MIT
// Waiting for the window under GoogleTest. QTest's QTRY_ macros report a
// failure to QTest's own log and return quietly, which GoogleTest counts as a
// pass: these wait the same way (events processed, up to five seconds) and
// report to GoogleTest.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#define ASSERT_EVENTUALLY(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << #cond
#define ASSERT_EVENTUALLY_EQ(a, b)                                 \
    do {                                                           \
        static_cast<void>(QTest::qWaitFor([&] { return (a) == (b); }, 5000)); \
        ASSERT_EQ(a, b);                                           \
    } while (false)
