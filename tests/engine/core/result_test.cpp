/*
 * Pins down how Result acts as either a value or an Error: what its bool conversion says, how the
 * error text is put together, what converts into it, and that reading the absent side aborts. Half
 * supplies both outcomes, a value for even numbers and an error for odd ones.
 */
#include "engine/core/result.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

namespace {

using engine::Error;
using engine::Result;

Result<int> Half(int n) {
    if (n % 2 != 0)
        return Error{"Odd", "Half", std::to_string(n) + " is odd"};
    return n / 2;
}

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

TEST(ResultTest, HoldsTheValueOrTheError) {
    const Result<int> good = Half(8);
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value(), 4);

    const Result<int> bad = Half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, "Odd");
    EXPECT_EQ(bad.error().Text(), "Half: 3 is odd");
}

TEST(ResultTest, ErrorTextNamesThePlaceOnlyWhenThereIsOne) {
    EXPECT_EQ((Error{"", "level_3.json: $.pins[0].name", "expected a text"}.Text()),
              "level_3.json: $.pins[0].name: expected a text");
    // An empty place drops out together with its separator, and the code does not appear in the
    // text.
    EXPECT_EQ((Error{"BadKey", "", "the key is not 16 bytes"}.Text()), "the key is not 16 bytes");
}

TEST(ResultTest, TakesValuesThatConvertAndMovesThemOut) {
    const Result<std::string> text = "abc";
    EXPECT_EQ(text.value(), "abc");
    // The pointer is move-only, so value() on an rvalue has to give it away instead of copying it.
    Result<std::unique_ptr<Base>> owned = std::make_unique<Derived>();
    ASSERT_TRUE(owned);
    std::unique_ptr<Base> taken = std::move(owned).value();
    EXPECT_NE(dynamic_cast<Derived*>(taken.get()), nullptr);
}

TEST(ResultTest, VoidResultsCarryOnlyTheError) {
    // A default-constructed Result<void> means success.
    const Result<void> done;
    EXPECT_TRUE(done);
    const Result<void> failed = Error{"Full", "outbox.sqlite3", "the disk is full"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Text(), "outbox.sqlite3: the disk is full");
}

TEST(ResultDeathTest, ReadingTheWrongSideStopsTheProgram) {
    // EXPECT_EXIT runs the statement in a child process, so the abort does not end the test run.
    EXPECT_EXIT((void)Half(3).value(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT((void)Half(2).error(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT((void)Result<void>().error(), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
