/*
 * Checks how a picture is halved and how the chain of ever smaller levels is built from such
 * halvings. Grey and Channel let a test write one number per texel, which cannot show channels
 * mixed up, so one test uses unequal channels. The chain test then ties each further level to the
 * halving of the one before it.
 */
#include <gtest/gtest.h>

#include "gl/images.h"

namespace {

using engine::gl::HalfSize;
using engine::gl::Picture;

// A picture whose texel i has every channel set to values[i].
Picture Grey(int width, int height, std::vector<std::uint8_t> values) {
    Picture p{width, height, {}};
    for (std::uint8_t v : values)
        p.rgba.insert(p.rgba.end(), {v, v, v, v});
    return p;
}

std::vector<std::uint8_t> Channel(const Picture& p) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        out.push_back(p.rgba[i]);
    return out;
}

TEST(MipmapTest, EachLevelIsTheRoundedMeanOfTheTexelsUnderIt) {
    // In the first case the left block gives (0 + 4 + 8 + 4) / 4 = 4 and the right one 41 / 4 =
    // 10.25, so 10. With one row only pairs are averaged: 200 and 255 give 227.5, which rounds to
    // 228.
    struct Case {
        const char* what;
        Picture in;
        int width, height;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"4 x 2 to 2 x 1", Grey(4, 2, {0, 4, 10, 10, 8, 4, 10, 11}), 2, 1, {4, 10}},
        {"rounds half up", Grey(2, 2, {0, 0, 1, 1}), 1, 1, {1}},
        {"an odd side drops its last column", Grey(3, 1, {10, 20, 200}), 1, 1, {15}},
        {"one texel high stays one high", Grey(4, 1, {0, 100, 200, 255}), 2, 1, {50, 228}},
        {"1 x 1 stays", Grey(1, 1, {77}), 1, 1, {77}},
    };
    for (const Case& c : cases) {
        const Picture half = HalfSize(c.in);
        EXPECT_EQ(half.width, c.width) << c.what;
        EXPECT_EQ(half.height, c.height) << c.what;
        EXPECT_EQ(Channel(half), c.out) << c.what;
    }
}

TEST(MipmapTest, ChannelsAreAveragedApart) {
    // Red and blue each average 255 and 0 to 127.5, rounded up to 128.
    Picture p{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    EXPECT_EQ(HalfSize(p).rgba, (std::vector<std::uint8_t>{128, 0, 128, 255}));
}

TEST(MipmapTest, AChainRunsFromThePictureDownToOneTexel) {
    const Picture picture = Grey(5, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    const std::vector<Picture> chain = engine::gl::MipChain(picture);
    std::vector<std::pair<int, int>> sizes;
    for (const Picture& level : chain)
        sizes.emplace_back(level.width, level.height);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{5, 2}, {2, 1}, {1, 1}}));
    EXPECT_EQ(chain.front().rgba, picture.rgba);
    EXPECT_EQ(chain[1].rgba, HalfSize(picture).rgba);
    EXPECT_EQ(chain[2].rgba, HalfSize(chain[1]).rgba);
    EXPECT_EQ(engine::gl::MipChain(Grey(1, 1, {9})).size(), 1u);
}

}  // namespace
